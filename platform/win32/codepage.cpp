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
// callback and context wait here for the trampoline: the system calls back
// on the enumerating thread. An enumeration within a callback has its own
// and puts the outer one back when it ends.
struct enumeration {
    codepage_callback callback;
    void *context;
};
thread_local const enumeration *current_enumeration = nullptr;

BOOL CALLBACK enum_trampoline(LPSTR number) {
    return current_enumeration->callback(current_enumeration->context, number) != 0;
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

bool enum_installed_codepages(codepage_callback callback, void *context) {
    const enumeration *const outer = current_enumeration;
    const enumeration this_one{callback, context};
    current_enumeration = &this_one;
    const bool listed = EnumSystemCodePagesA(enum_trampoline, CP_INSTALLED) != 0;
    current_enumeration = outer;
    return listed;
}

bool is_valid_codepage(uint32_t code_page) {
    return IsValidCodePage(code_page) != 0;
}

} // namespace idna::platform
