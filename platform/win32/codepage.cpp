// Code pages on the Win32 national-language services.
#include "platform/platform.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// EnumSystemCodePagesA hands its callback only the number, so the caller's
// callback waits here for the trampoline. The system calls back on the
// enumerating thread.
thread_local platform_codepage_callback enum_callback = nullptr;

BOOL CALLBACK enum_trampoline(LPSTR number) {
    return enum_callback(number) != 0;
}

bool is_surrogate_pair(const wchar_t *units) {
    return units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 && units[1] <= 0xDFFF;
}

} // namespace

uint32_t platform_ansi_codepage() {
    return GetACP();
}

uint32_t platform_oem_codepage() {
    return GetOEMCP();
}

bool platform_codepage_name(uint32_t code_page, char (&name)[platform_codepage_name_size]) {
    CPINFOEXA info;
    if (!GetCPInfoExA(code_page, 0, &info)) {
        return false;
    }
    static_assert(sizeof info.CodePageName <= platform_codepage_name_size);
    std::memcpy(name, info.CodePageName, sizeof info.CodePageName);
    name[sizeof info.CodePageName - 1] = '\0';
    return true;
}

bool platform_enum_installed_codepages(platform_codepage_callback callback) {
    const platform_codepage_callback outer = enum_callback;
    enum_callback = callback;
    const bool listed = EnumSystemCodePagesA(enum_trampoline, CP_INSTALLED) != 0;
    enum_callback = outer;
    return listed;
}

bool platform_is_valid_codepage(uint32_t code_page) {
    return IsValidCodePage(code_page) != 0;
}

std::size_t platform_mb_to_utf16(uint32_t code_page, const char *bytes, std::size_t length,
                                 uint16_t (&units)[2], int &units_written) {
    if (length == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A run of up to 4 bytes gives at most 4 code units, even as
    // replacement characters, so the room never decides the answer.
    wchar_t wide[4];
    const std::size_t longest = length < 4 ? length : 4;
    for (std::size_t run = 1; run <= longest; ++run) {
        const int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes,
                                              static_cast<int>(run), wide, 4);
        if (count == 1 || (count == 2 && is_surrogate_pair(wide))) {
            std::copy_n(wide, count, units);
            units_written = count;
            return run;
        }
    }
    return 0;
}

std::size_t platform_utf16_to_mb(uint32_t code_page, const uint16_t *units, int count, char *bytes,
                                 std::size_t capacity) {
    // With no room the system would only measure the result, and with any
    // other count it would convert more than one character.
    if (count < 1 || count > 2 || capacity == 0) {
        SetLastError(capacity == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
        return 0;
    }
    wchar_t wide[2];
    std::copy_n(units, count, wide);
    const int room = capacity < INT_MAX ? static_cast<int>(capacity) : INT_MAX;
    const int written =
        WideCharToMultiByte(code_page, 0, wide, count, bytes, room, nullptr, nullptr);
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}
