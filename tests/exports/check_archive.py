#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Fails when the static library defines an external name that is neither
public nor the library's own.

A program that links libidna.a shares one name space with it, so each
external symbol of the archive must be one of these:

- a name that the public headers declare (IDNA_API, IDNA_DATA);
- a C++ name in namespace idna (idna::platform, idna::detail, idna::core
  and the others), whatever kind of symbol the compiler makes of it: a
  function, a variable, its guard variable, its thread-local wrappers;
- on Windows, the pointers __imp_<variable> through which programs reach
  the public variables (idna/data_imports.cpp), and what the toolchain
  adds for any name: the .refptr.<name> pointer of a variable that the
  64-bit compiler reaches indirectly, and the emulated thread-local
  control blocks __emutls_v.<name> and __emutls_t.<name>; each judged by
  the name it stands for;
- with AddressSanitizer, its ODR indicator of a variable (GCC's
  __odr_asan.<name>, clang's __odr_asan_gen_<name>), judged by that
  variable;
- what the standard library's headers define inline in namespace std (and
  __gnu_cxx) and each object that uses it carries, such as the function
  objects of std::ranges or a template instantiated there: no program can
  have a name of its own there;
- on Windows, the runtime's inline printf functions: mingw-w64's stdio.h
  defines printf, snprintf and their kin as C++ inline functions, which
  each object that calls them carries.

Anything else, such as a global C++ function or a variable outside the
namespace, is a fault.
"""

import argparse
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from check_exports import public_names, run  # noqa: E402

# An Itanium-mangled name within namespace idna: a nested name (N, with
# the qualifiers of a member function) whose first part is idna, also as
# a local name's enclosing function (Z), with the special prefixes of its
# guard variable (GV), reference temporary (GR), thread-local init and
# wrapper functions (TH, TW), vtable, VTT and type information (TV, TT, TI,
# TS).
SPECIAL = r"_Z(?:GV|GR|TH|TW|TV|TT|TI|TS)?Z?"
NAMESPACED = re.compile(SPECIAL + r"N[rVKRO]*4idna")
# The same in namespace std (St, or one of its abbreviations: std::allocator,
# std::basic_string, std::string, std::istream, std::ostream, std::iostream)
# or __gnu_cxx.
STANDARD = re.compile(SPECIAL + r"(?:N[rVKRO]*)?(?:S[tabsiod]|9__gnu_cxx)")
STDIO_INLINES = re.compile(r"v?(?:f|s|sn)?(?:printf|scanf)")
WRAPPERS = ("__imp_", ".refptr.", "__emutls_v.", "__emutls_t.", "__odr_asan.", "__odr_asan_gen_")


def symbols(nm, archive):
    """The archive's defined external symbols as (name, demangled), from
    two listings in the symbol tables' own order, line for line."""
    listing = ["-g", "--defined-only", "--no-sort", archive]
    raw = run(nm, *listing).splitlines()
    shown = run(nm, "--demangle", *listing).splitlines()
    if len(raw) != len(shown):
        sys.exit(f"{nm} listed {len(raw)} and {len(shown)} lines")
    pairs = set()
    for name, demangled in zip(raw, shown):
        if len(name.split()) == 3:
            pairs.add((name.split()[2], demangled.split(maxsplit=2)[2]))
    return sorted(pairs)


def judge(name, public, prefix, pe):
    """What a symbol is: "public", "namespace" or "toolchain"; None for a
    name outside both the public names and the namespace."""
    for wrapper in WRAPPERS:
        # The wrapper may come with the user label prefix or without it,
        # and the name it stands for with it (a C or C++ name) or not.
        for start in {wrapper, prefix + wrapper}:
            if name.startswith(start):
                inner = name[len(start):]
                ours = judge(inner, public, prefix, pe) or judge(prefix + inner, public, prefix, pe)
                return "toolchain" if ours else None
    if prefix:
        if not name.startswith(prefix):
            return None
        name = name[len(prefix):]
    if name in public:
        return "public"
    if NAMESPACED.match(name):
        return "namespace"
    if STANDARD.match(name):
        return "toolchain"
    # A global C++ function of the runtime's headers: _Z, the length of its
    # name, the name, its parameters.
    mangled = re.match(r"_Z(\d+)(\w+)", name)
    if pe and mangled and STDIO_INLINES.fullmatch(mangled[2][:int(mangled[1])]):
        return "toolchain"
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--header", action="append", required=True)
    parser.add_argument("--archive", required=True, help="the static library")
    parser.add_argument("--nm", required=True)
    parser.add_argument("--objdump", required=True)
    options = parser.parse_args()

    public = set().union(*(public_names(h) for h in options.header))
    form = run(options.objdump, "-f", options.archive)
    pe = "pe-" in form
    # 32-bit Windows puts an underscore before each name.
    prefix = "_" if "pe-i386" in form else ""
    kinds = {"public": [], "namespace": [], "toolchain": []}
    faults = []
    for name, demangled in symbols(options.nm, options.archive):
        kind = judge(name, public, prefix, pe)
        (kinds[kind] if kind else faults).append(demangled)
    for kind, names in kinds.items():
        print(f"{kind} ({len(names)}):")
        for name in names:
            print("    " + name)
    if not kinds["public"]:
        faults.append("(no public name at all: is this the library?)")
    for fault in faults:
        print("FAULT: outside the public names and namespace idna: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
