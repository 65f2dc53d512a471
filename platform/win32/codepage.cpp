// SPDX-License-Identifier: MIT
// Code pages on the Win32 national-language services.
#include "platform/platform.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// EnumSystemCodePagesA hands its callback only the number, so the caller's
// callback waits here for the trampoline. The system calls back on the
// enumerating thread.
thread_local platform_codepage_callback enum_callback = nullptr;

BOOL CALLBACK enum_trampoline(LPSTR number) {
    return enum_callback(number) != 0;
}

// The installed, valid code pages, one bit each, listed once for the
// whole process by the first thread that asks.
uint32_t installed_bits[65536 / 32];
std::atomic<int> installed_listed{0}; // 0: not yet, 1: being listed, 2: listed

BOOL CALLBACK note_installed(LPSTR number) {
    const unsigned long value = std::strtoul(number, nullptr, 10);
    if (value < 65536 && IsValidCodePage(static_cast<UINT>(value))) {
        installed_bits[value / 32] |= 1u << (value % 32);
    }
    return TRUE;
}

bool is_surrogate_pair(const wchar_t *units) {
    return units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 && units[1] <= 0xDFFF;
}

uint32_t code_point_of(const wchar_t *units, int count) {
    return count == 2 ? 0x10000u + ((static_cast<uint32_t>(units[0]) - 0xD800u) << 10) +
                            (static_cast<uint32_t>(units[1]) - 0xDC00u)
                      : static_cast<uint32_t>(units[0]);
}

// A code point as UTF-16: one unit, or a surrogate pair; U+FFFD for a code
// point beyond Unicode. Returns the number of units.
int units_of(uint32_t code_point, wchar_t *units) {
    if (code_point > 0x10FFFF) {
        units[0] = 0xFFFD;
        return 1;
    }
    if (code_point > 0xFFFF) {
        units[0] = static_cast<wchar_t>(0xD800 + ((code_point - 0x10000) >> 10));
        units[1] = static_cast<wchar_t>(0xDC00 + (code_point & 0x3FF));
        return 2;
    }
    units[0] = static_cast<wchar_t>(code_point);
    return 1;
}

// The code pages that take no flags: ISO 2022, ISCII, UTF-7, Symbol.
bool takes_no_flags(uint32_t code_page) {
    return code_page == 42 || code_page == 65000 || (code_page >= 50220 && code_page <= 50229) ||
           (code_page >= 57002 && code_page <= 57011);
}

// Code pages whose converters keep state between characters (those and
// HZ): a whole label converts otherwise than its characters one by one, so
// they go one at a time.
bool one_at_a_time(uint32_t code_page) {
    return takes_no_flags(code_page) || code_page == 52936;
}

// No "best fit": a character the code page lacks becomes its default
// character rather than a similar letter, so that a name shown from ACE
// never reads as another plain name. UTF-8 and GB18030 lack no character
// and take no such flag.
DWORD to_code_page_flags(uint32_t code_page) {
    return code_page == 65001 || code_page == 54936 || takes_no_flags(code_page)
               ? 0
               : WC_NO_BEST_FIT_CHARS;
}

// The first character of bytes[0..length): the shortest run of bytes that
// the system turns into one character. Returns the run's length, 0 when
// there is none.
std::size_t decode_character(uint32_t code_page, const char *bytes, std::size_t length,
                             wchar_t (&units)[4], int &count) {
    // A run of up to 4 bytes gives at most 4 code units, even as
    // replacement characters, so the room never decides the answer.
    const std::size_t longest = length < 4 ? length : 4;
    for (std::size_t run = 1; run <= longest; ++run) {
        count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(run),
                                    units, 4);
        if (count == 1 || (count == 2 && is_surrogate_pair(units))) {
            return run;
        }
    }
    return 0;
}

int encode_units(uint32_t code_page, const wchar_t *units, int count, char *bytes,
                 std::size_t capacity) {
    const int room = capacity < INT_MAX ? static_cast<int>(capacity) : INT_MAX;
    return WideCharToMultiByte(code_page, to_code_page_flags(code_page), units, count, bytes, room,
                               nullptr, nullptr);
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

bool platform_codepage_get(uint32_t number, platform_codepage &code_page) {
    code_page = {number, nullptr};
    if (installed_listed.load(std::memory_order_acquire) != 2) {
        int expected = 0;
        if (installed_listed.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
            EnumSystemCodePagesA(note_installed, CP_INSTALLED);
            installed_listed.store(2, std::memory_order_release);
        } else {
            while (installed_listed.load(std::memory_order_acquire) != 2) {
                Sleep(0);
            }
        }
    }
    return number < 65536 && (installed_bits[number / 32] >> (number % 32) & 1u) != 0;
}

// ---- Whole labels ---------------------------------------------------------

uint32_t platform_to_code_points(const platform_codepage &code_page, const char *bytes,
                                 std::size_t length, uint32_t *code_points, uint8_t *sizes,
                                 std::size_t &used) {
    used = 0;
    if (length == 0) {
        return 0;
    }
    // The whole label in one call; a label of which some character does not
    // convert, or whose characters' sizes are asked for, one at a time.
    if (sizes == nullptr && !one_at_a_time(code_page.number) && length <= 256) {
        wchar_t wide[256];
        const int count = MultiByteToWideChar(code_page.number, MB_ERR_INVALID_CHARS, bytes,
                                              static_cast<int>(length), wide, 256);
        if (count > 0) {
            uint32_t points = 0;
            for (int at = 0; at < count; ++at) {
                const int pair = at + 1 < count && is_surrogate_pair(wide + at) ? 2 : 1;
                code_points[points++] = code_point_of(wide + at, pair);
                at += pair - 1;
            }
            used = length;
            return points;
        }
    }
    uint32_t count = 0;
    while (used < length) {
        wchar_t units[4];
        int unit_count = 0;
        const std::size_t size =
            decode_character(code_page.number, bytes + used, length - used, units, unit_count);
        if (size == 0) {
            break;
        }
        code_points[count] = code_point_of(units, unit_count);
        if (sizes != nullptr) {
            sizes[count] = static_cast<uint8_t>(size);
        }
        ++count;
        used += size;
    }
    return count;
}

uint32_t platform_from_code_points(const platform_codepage &code_page, const uint32_t *code_points,
                                   uint32_t count, char *out, std::size_t limit, uint8_t *sizes,
                                   std::size_t &written) {
    written = 0;
    const std::size_t room = limit + platform_max_character_size - 1;
    // The whole label in one call when that cannot differ from the
    // characters one by one: no surrogate code points (a pair of them would
    // join), and all of it within the limit.
    if (sizes == nullptr && !one_at_a_time(code_page.number) && count <= 256 && count > 0 &&
        std::none_of(code_points, code_points + count,
                     [](uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; })) {
        wchar_t wide[512];
        int units = 0;
        for (uint32_t at = 0; at < count; ++at) {
            units += units_of(code_points[at], wide + units);
        }
        const int bytes = encode_units(code_page.number, wide, units, out, room);
        if (bytes > 0 && static_cast<std::size_t>(bytes) <= limit) {
            written = static_cast<std::size_t>(bytes);
            return count;
        }
    }
    uint32_t done = 0;
    for (; done < count && written < limit; ++done) {
        wchar_t wide[2];
        const int units = units_of(code_points[done], wide);
        const int bytes =
            encode_units(code_page.number, wide, units, out + written, platform_max_character_size);
        if (bytes <= 0) {
            break;
        }
        if (sizes != nullptr) {
            sizes[done] = static_cast<uint8_t>(bytes);
        }
        written += static_cast<std::size_t>(bytes);
    }
    return done;
}

// ---- Single characters ------------------------------------------------------

std::size_t platform_mb_to_utf16(uint32_t code_page, const char *bytes, std::size_t length,
                                 uint16_t (&units)[2], int &units_written) {
    if (length == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    wchar_t wide[4];
    int count = 0;
    const std::size_t used = decode_character(code_page, bytes, length, wide, count);
    if (used != 0) {
        std::copy_n(wide, count, units);
        units_written = count;
    }
    return used;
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
    const int written = encode_units(code_page, wide, count, bytes, capacity);
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}
