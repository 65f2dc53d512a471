/* SPDX-License-Identifier: MIT */
/*
 * The markers of the public declarations of idna.h and punycode.h:
 * IDNA_API on the functions, IDNA_DATA on the variables.
 *
 * A program defines nothing, whether it links the shared library or the
 * static one. On Windows the variables are declared imported
 * (dllimport): the import library of idna.dll provides the pointers
 * "__imp_<name>" through which such a declaration reaches them, and the
 * static library provides the same pointers to its own variables. The
 * functions carry no marker there and link against either library. Built
 * as an ELF shared library, the library exports only what carries a
 * marker.
 *
 * IDNA_BUILD_SHARED and IDNA_BUILD_STATIC are the library's own, set while
 * it is compiled.
 */
#ifndef IDNA_API_H
#define IDNA_API_H

#if defined(_WIN32)
#if defined(IDNA_BUILD_SHARED)
#define IDNA_API __declspec(dllexport)
#define IDNA_DATA __declspec(dllexport)
#elif defined(IDNA_BUILD_STATIC)
#define IDNA_API
#define IDNA_DATA
#else
#define IDNA_API
#define IDNA_DATA __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define IDNA_API __attribute__((visibility("default")))
#define IDNA_DATA IDNA_API
#else
#define IDNA_API
#define IDNA_DATA
#endif

#endif
