// SPDX-License-Identifier: MIT
// The code pages of the Win32 national-language services: the ANSI and the
// OEM code page of the system, display names, the enumeration and the
// validity test.
#include "platform/platform.h"

#include <windows.h>

#include <cstring>

namespace idna::platform {

namespace {

// EnumSystemCodePagesA hands its callback only the number, so the caller's
// callback waits here for the trampoline. The system calls back on the
// enumerating thread.
thread_local codepage_callback enum_callback = nullptr;

BOOL CALLBACK enum_trampoline(LPSTR number) {
    return enum_callback(number) != 0;
}

} // namespace

uint32_t ansi_codepage() {
    return GetACP();
}

uint32_t oem_codepage() {
    return GetOEMCP();
}

bool codepage_name(uint32_t code_page, char (&name)[codepage_name_size]) {
    CPINFOEXA info;
    if (!GetCPInfoExA(code_page, 0, &info)) {
        return false;
    }
    static_assert(sizeof info.CodePageName <= codepage_name_size);
    std::memcpy(name, info.CodePageName, sizeof info.CodePageName);
    name[sizeof info.CodePageName - 1] = '\0';
    return true;
}

bool enum_installed_codepages(codepage_callback callback) {
    const codepage_callback outer = enum_callback;
    enum_callback = callback;
    const bool listed = EnumSystemCodePagesA(enum_trampoline, CP_INSTALLED) != 0;
    enum_callback = outer;
    return listed;
}

bool is_valid_codepage(uint32_t code_page) {
    return IsValidCodePage(code_page) != 0;
}

} // namespace idna::platform
