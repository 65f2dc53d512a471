#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Fails when the library needs more than the C library and its threads.

A C program links libidna.so, libidna.a or idna.dll without the C++
runtime, so neither library may need it:

- neither the shared nor the static library refers to a name that it does
  not define itself and that belongs to the C++ runtime or the unwinder
  beneath it: a mangled C++ name (operator new, std::__throw_out_of_range,
  a guard), __cxa_* other than the C library's own __cxa_atexit,
  __cxa_finalize and __cxa_thread_atexit_impl, __gxx_personality_*,
  _Unwind_*, __dynamic_cast;
- an ELF shared library needs (NEEDED) only the C library, its threads
  library and the dynamic loader, and each of its undefined dynamic symbols
  is weak or carries a version of the C library (GLIBC_*);
- a DLL imports only DLLs of the system (no libstdc++, libgcc_s or
  libwinpthread).

With --sanitizer the sanitizers' runtimes may be needed too, and the
undefined symbols go unversioned: the sanitizers take the C library's
names for their interceptors. The first rule holds all the same.
"""

import argparse
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from check_exports import run  # noqa: E402

CXX_RUNTIME = re.compile(r"_Z|__cxa_|__gxx_personality|_Unwind_|__dynamic_cast")
C_LIBRARY_CXA = {"__cxa_atexit", "__cxa_finalize", "__cxa_thread_atexit_impl"}
# The loader is named after the machine: ld-linux-x86-64.so.2, ld64.so.1 on
# s390x and 64-bit PowerPC.
ELF_NEEDED = re.compile(r"(libc|libpthread)\.so\.\d+|ld-linux[\w.-]*\.so\.\d+|ld64\.so\.\d+")
SANITIZER_NEEDED = re.compile(r"lib(asan|ubsan|tsan|lsan)\.so\.\d+")
# What every Windows system has, in whatever case the linker wrote it.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "ws2_32.dll", "ntdll.dll", "advapi32.dll",
               "user32.dll", "ucrtbase.dll"}


def cxx_runtime_names(names, prefix):
    """Those of the names (as nm lists them) that belong to the C++ runtime."""
    found = []
    for listed in names:
        name = listed.split("@", 1)[0]
        for start in ("__imp_", prefix):
            if start and name.startswith(start):
                name = name[len(start):]
        if CXX_RUNTIME.match(name) and name not in C_LIBRARY_CXA:
            found.append(listed)
    return sorted(set(found))


def archive_undefined(nm, archive):
    """The names the archive's members refer to and no member defines."""
    undefined, defined = set(), set()
    for line in run(nm, "--undefined-only", archive).splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] == "U":
            undefined.add(parts[1])
    for line in run(nm, "--defined-only", archive).splitlines():
        parts = line.split()
        if len(parts) == 3:
            defined.add(parts[2])
    return undefined - defined


def elf_faults(nm, objdump, library, sanitizer):
    faults = []
    headers = run(objdump, "-p", library)
    needed = re.findall(r"^\s*NEEDED\s+(\S+)", headers, flags=re.M)
    if not needed:
        faults.append(f"{library}: no NEEDED entry found")
    for entry in needed:
        if not (ELF_NEEDED.fullmatch(entry) or (sanitizer and SANITIZER_NEEDED.fullmatch(entry))):
            faults.append(f"{library} needs {entry}")
    undefined = []
    for line in run(nm, "-D", "--undefined-only", library).splitlines():
        parts = line.split()
        if len(parts) == 2:
            undefined.append((parts[0], parts[1]))
    if not undefined:
        faults.append(f"{library}: no undefined symbol found")
    names = [name for _, name in undefined]
    for name in cxx_runtime_names(names, ""):
        faults.append(f"{library} refers to the C++ runtime: {name}")
    if not sanitizer:
        for kind, name in undefined:
            version = name.partition("@")[2].lstrip("@")
            if kind not in ("w", "v") and not version.startswith("GLIBC_"):
                faults.append(f"{library} needs {name} from outside the C library")
    return faults


def pe_faults(objdump, library):
    faults = []
    imported = re.findall(r"DLL Name:\s*(\S+)", run(objdump, "-p", library))
    if not imported:
        faults.append(f"{library}: no imported DLL found")
    for dll in imported:
        if dll.lower() not in SYSTEM_DLLS and not dll.lower().startswith("api-ms-win-"):
            faults.append(f"{library} imports {dll}, which is no DLL of the system")
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--archive", required=True, help="the static library")
    parser.add_argument("--shared", required=True, help="the shared library (.so or .dll)")
    parser.add_argument("--nm", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--sanitizer", action="store_true",
                        help="the libraries are built with a sanitizer")
    options = parser.parse_args()

    pe = options.shared.lower().endswith(".dll")
    # 32-bit Windows puts an underscore before each C name.
    prefix = "_" if pe and "i386" in run(options.objdump, "-f", options.archive) else ""
    faults = []
    undefined = archive_undefined(options.nm, options.archive)
    if not undefined:
        faults.append(f"{options.archive}: no undefined symbol found")
    for name in cxx_runtime_names(undefined, prefix):
        faults.append(f"{options.archive} refers to the C++ runtime: {name}")
    if pe:
        faults += pe_faults(options.objdump, options.shared)
    else:
        faults += elf_faults(options.nm, options.objdump, options.shared, options.sanitizer)
    print(f"{options.archive}: {len(undefined)} names from elsewhere")
    for fault in faults:
        print("FAULT: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
