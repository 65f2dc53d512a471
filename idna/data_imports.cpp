// SPDX-License-Identifier: MIT
// The static library's pointers to its public variables under the names
// that the import library of idna.dll gives them, "__imp_" and the
// variable's symbol: idna.h declares the variables imported on Windows, so
// that a program reaches them through these pointers whichever library it
// links, and needs no definition of its own to choose.
#include "idna.h"

#define IDNA_TO_TEXT(x) #x
#define IDNA_PREFIX_TEXT(x) IDNA_TO_TEXT(x)
#define IDNA_IMPORT_NAME(name) "__imp_" IDNA_PREFIX_TEXT(__USER_LABEL_PREFIX__) #name

extern "C" {
extern int32_t *const idna_import_debug_level __asm__(IDNA_IMPORT_NAME(idna_debug_level));
extern idna_trace_hook_t *const idna_import_trace_hook __asm__(IDNA_IMPORT_NAME(idna_trace_hook));
extern int32_t *const idna_import_last_error __asm__(IDNA_IMPORT_NAME(idna_last_error));

int32_t *const idna_import_debug_level = &idna_debug_level;
idna_trace_hook_t *const idna_import_trace_hook = &idna_trace_hook;
int32_t *const idna_import_last_error = &idna_last_error;
}
