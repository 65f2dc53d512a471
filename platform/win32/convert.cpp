// SPDX-License-Identifier: MIT
// Conversions between the code pages and Unicode on the Win32
// national-language services. Each code page is set up once, on first
// need: whether the system lists it as installed, and then, for those of
// one or two bytes per character, what each byte alone is, from the
// system's answers with the differences of codepages.h applied.
#include "platform/equivalents.h"
#include "platform/platform.h"
#include "platform/unicode_units.h"

#include "codepages.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <span>

namespace idna::platform {

namespace {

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

// ---- Set-up -----------------------------------------------------------------

// A code page as the label conversions take it: for those of one or two
// bytes per character that take the flags, what each byte alone is, built
// from the system's answers with the differences applied, so that a
// character of one byte never needs the system.
enum : uint8_t { byte_none, byte_character, byte_lead };

struct codepage_setup {
    std::atomic<uint8_t> stage{0}; // 0: free, 1: being set up, 2: ready
    uint32_t number = 0;
    const codepage_differences *differences = nullptr;
    bool table = false;    // the two tables below are in force
    bool one_byte = false; // and every character is one byte
    bool ascii = false;    // every byte below 0x80 is the ASCII character of its number
    uint8_t kind[256] = {};
    uint16_t unit[256] = {};
};

// The slots of the code pages set up, found from their number on; a code
// page that finds none free converts without tables.
constexpr std::size_t setup_slots = 64;
codepage_setup setups[setup_slots];

bool is_lead_byte(const CPINFO &info, unsigned byte) {
    for (std::size_t at = 0; at + 1 < MAX_LEADBYTES && info.LeadByte[at] != 0; at += 2) {
        if (byte >= info.LeadByte[at] && byte <= info.LeadByte[at + 1]) {
            return true;
        }
    }
    return false;
}

// Whether the character of bytes[0..size) is code_point as this library
// takes it: never a character below 0x80 made of a high byte, nor one the
// differences refuse.
bool acceptable(const codepage_differences *differences, const char *bytes, std::size_t size,
                uint32_t code_point) {
    if (code_point < 0x80) {
        return std::none_of(bytes, bytes + size,
                            [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
    }
    return differences == nullptr || !is_refused(*differences, code_point);
}

void set_up(codepage_setup &setup, uint32_t number) {
    setup.number = number;
    setup.differences = find_differences(number);
    setup.ascii = number == 65001;
    CPINFO info;
    if (!GetCPInfo(number, &info) || info.MaxCharSize > 2 || one_at_a_time(number) ||
        to_code_page_flags(number) == 0) {
        return;
    }
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        wchar_t unit = 0;
        const uint32_t remapped =
            setup.differences != nullptr
                ? remapped_code_point_of(*setup.differences, static_cast<uint8_t>(byte))
                : 0;
        if (info.MaxCharSize == 2 && is_lead_byte(info, byte)) {
            setup.kind[byte] = byte_lead;
        } else if (remapped != 0) {
            setup.kind[byte] = byte_character;
            setup.unit[byte] = static_cast<uint16_t>(remapped);
        } else if (MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, &in, 1, &unit, 1) == 1 &&
                   (unit < 0xD800 || unit > 0xDFFF) &&
                   acceptable(setup.differences, &in, 1, unit)) {
            setup.kind[byte] = byte_character;
            setup.unit[byte] = unit;
        }
    }
    setup.table = true;
    setup.one_byte = info.MaxCharSize == 1;
    setup.ascii = true;
    for (unsigned byte = 1; byte < 0x80; ++byte) {
        setup.ascii = setup.ascii && setup.kind[byte] == byte_character && setup.unit[byte] == byte;
    }
}

// The set-up of an installed code page, made on first use; null when all
// slots are taken.
const codepage_setup *setup_of(uint32_t number) {
    for (std::size_t probe = 0; probe < setup_slots; ++probe) {
        codepage_setup &setup = setups[(number + probe) % setup_slots];
        uint8_t stage = setup.stage.load(std::memory_order_acquire);
        if (stage == 0) {
            if (setup.stage.compare_exchange_strong(stage, 1, std::memory_order_acquire)) {
                set_up(setup, number);
                setup.stage.store(2, std::memory_order_release);
                return &setup;
            }
        }
        while (stage == 1) {
            Sleep(0);
            stage = setup.stage.load(std::memory_order_acquire);
        }
        if (setup.number == number) {
            return &setup;
        }
    }
    return nullptr;
}

// What the conversions of one call know of their code page.
struct converter {
    uint32_t number;
    const codepage_setup *setup; // null: none
    const codepage_differences *differences;
    std::span<const equivalent> equivalents;
    std::span<const written_pair> pairs; // of this code page
};

std::span<const written_pair> written_pairs_of(uint32_t number) {
    const auto [first, last] =
        std::ranges::equal_range(written_pairs, number, {}, &written_pair::number);
    return {first, last};
}

converter converter_of(const codepage &code_page) {
    const auto *setup = static_cast<const codepage_setup *>(code_page.detail);
    return {code_page.number, setup,
            setup != nullptr ? setup->differences : find_differences(code_page.number),
            equivalents_of(code_page.number), written_pairs_of(code_page.number)};
}

converter converter_of(uint32_t number) {
    codepage code_page;
    codepage_get(number, code_page);
    return converter_of(code_page);
}

// ---- One character ------------------------------------------------------------

// The first character of bytes[0..length) as this library takes it; the
// bytes it took, 0 for none (the last error then set).
std::size_t decode_one(const converter &with, const char *bytes, std::size_t length,
                       uint32_t &code_point) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    std::size_t size = 0;
    if (with.setup != nullptr && with.setup->table) {
        if (with.setup->kind[first] == byte_character) {
            code_point = with.setup->unit[first];
            return 1;
        }
        wchar_t units[2];
        const int count =
            with.setup->kind[first] == byte_lead && length >= 2
                ? MultiByteToWideChar(with.number, MB_ERR_INVALID_CHARS, bytes, 2, units, 2)
                : 0;
        if (count == 1 || (count == 2 && is_surrogate_pair(units))) {
            code_point = code_point_of(units, count);
            size = 2;
        }
    } else {
        const uint32_t remapped =
            with.differences != nullptr ? remapped_code_point_of(*with.differences, first) : 0;
        if (remapped != 0) {
            code_point = remapped;
            return 1;
        }
        wchar_t units[4];
        int count = 0;
        size = decode_character(with.number, bytes, length, units, count);
        if (size == 0) {
            return 0; // the system's reason
        }
        code_point = code_point_of(units, count);
    }
    if (size != 0 && acceptable(with.differences, bytes, size, code_point)) {
        return size;
    }
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
}

// The bytes that this library writes for a code point in place of the
// system's answer, into out (room for max_character_size): its canonical
// equivalent, or iconv's form of a character of two forms. Their number, 0
// for none.
std::size_t own_bytes(const converter &with, uint32_t code_point, char *out) {
    if (const equivalent *found = find_equivalent(with.equivalents, code_point)) {
        std::copy_n(found->bytes, found->size, out);
        return found->size;
    }
    for (const written_pair &pair : with.pairs) {
        if (pair.code_point == code_point) {
            out[0] = static_cast<char>(pair.bytes >> 8);
            out[1] = static_cast<char>(pair.bytes & 0xFF);
            return 2;
        }
    }
    return 0;
}

// Whether bytes[0..size) read back as code_point alone.
bool reads_back(const converter &with, const char *bytes, std::size_t size, uint32_t code_point) {
    uint32_t back = 0;
    return decode_one(with, bytes, size, back) == size && back == code_point;
}

// One character, a code unit or a surrogate pair (count 1 or 2), into
// bytes[0..capacity), as from_code_points writes it: a character
// the code page lacks becomes its default character, and so does one that
// the system writes as bytes that do not read back as it (Windows writes
// some private-use code points as bytes that it does not read). The number
// of bytes, 0 on failure.
int encode_one(const converter &with, const wchar_t *units, int count, char *bytes,
               std::size_t capacity) {
    const uint32_t code_point =
        count == 2 && is_surrogate_pair(units) ? code_point_of(units, 2) : units[0];
    if (with.differences != nullptr) {
        const int remapped = remapped_byte_of(*with.differences, code_point);
        if (remapped >= 0 || is_refused(*with.differences, code_point)) {
            // The default character of the code pages with differences,
            // one for each unit, as the system writes it.
            const auto size = static_cast<std::size_t>(remapped >= 0 ? 1 : count);
            if (size > capacity) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            std::fill_n(bytes, size, remapped >= 0 ? static_cast<char>(remapped) : '?');
            return static_cast<int>(size);
        }
    }
    char own[max_character_size];
    if (const std::size_t size = own_bytes(with, code_point, own)) {
        if (size > capacity) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::copy_n(own, size, bytes);
        return static_cast<int>(size);
    }
    const int size = encode_units(with.number, units, count, bytes, capacity);
    // UTF-8 writes every scalar value as itself, and a surrogate as U+FFFD.
    if (size <= 0 || with.number == 65001 || !is_scalar_value(code_point) ||
        reads_back(with, bytes, static_cast<std::size_t>(size), code_point)) {
        return size;
    }
    if (static_cast<std::size_t>(count) > capacity) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::fill_n(bytes, count, '?');
    return count;
}

// One code point into bytes (room for max_character_size) as
// itself: bytes that decode_one turns back into it alone, or those of its
// canonical equivalent. The number of bytes, 0 when there are none (the
// last error then set).
std::size_t encode_exact_one(const converter &with, uint32_t code_point, char *bytes) {
    if (!is_scalar_value(code_point)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (with.differences != nullptr) {
        const int remapped = remapped_byte_of(*with.differences, code_point);
        if (remapped >= 0) {
            bytes[0] = static_cast<char>(remapped);
            return 1;
        }
        if (is_refused(*with.differences, code_point)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    }
    if (const std::size_t size = own_bytes(with, code_point, bytes)) {
        return size;
    }
    wchar_t units[2];
    const int unit_count = units_of(code_point, units);
    const DWORD flags = to_code_page_flags(with.number);
    BOOL used_default = FALSE;
    const int size = WideCharToMultiByte(with.number, flags, units, unit_count, bytes,
                                         static_cast<int>(max_character_size), nullptr,
                                         flags != 0 ? &used_default : nullptr);
    if (size <= 0) {
        return 0; // the system's reason
    }
    uint32_t back = 0;
    if (!used_default &&
        decode_one(with, bytes, static_cast<std::size_t>(size), back) ==
            static_cast<std::size_t>(size) &&
        back == code_point) {
        return static_cast<std::size_t>(size);
    }
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
}

} // namespace

bool codepage_get(uint32_t number, codepage &code_page) {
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
    if (number >= 65536 || (installed_bits[number / 32] >> (number % 32) & 1u) == 0) {
        return false;
    }
    code_page.detail = setup_of(number);
    return true;
}

bool codepage_is_ascii(const codepage &code_page) {
    const auto *setup = static_cast<const codepage_setup *>(code_page.detail);
    return setup != nullptr && setup->ascii;
}

// ---- Whole labels ---------------------------------------------------------

namespace {

// The most bytes that go to the system in one call, and the most code
// points: a whole name of the conversions that take one.
constexpr std::size_t whole_bytes = 1024;
constexpr uint32_t whole_code_points = 256;

// The characters of bytes[0..length) in a code page of one or two bytes per
// character, from the whole text's code units: the code point of each
// character, walking its bytes by the table. False when the units do not
// line up with the bytes so, or a character is none this library takes;
// the characters one by one then tell which.
bool walk_units(const converter &with, const char *bytes, std::size_t length, const wchar_t *wide,
                int count, uint32_t *code_points, uint32_t &points) {
    const codepage_setup &setup = *with.setup;
    int unit = 0;
    points = 0;
    for (std::size_t at = 0; at < length; ++points) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (setup.kind[byte] == byte_character) {
            code_points[points] = setup.unit[byte];
            ++at;
            ++unit;
            continue;
        }
        if (setup.kind[byte] != byte_lead || at + 1 >= length || unit >= count) {
            return false;
        }
        const int pair = unit + 1 < count && is_surrogate_pair(wide + unit) ? 2 : 1;
        const uint32_t code_point = code_point_of(wide + unit, pair);
        if (code_point < 0x80 || (code_point >= 0xD800 && code_point <= 0xDFFF) ||
            !acceptable(with.differences, bytes + at, 2, code_point)) {
            return false;
        }
        code_points[points] = code_point;
        at += 2;
        unit += pair;
    }
    return unit == count;
}

uint32_t decode_whole(const converter &with, const char *bytes, std::size_t length,
                      uint32_t *code_points, uint8_t *sizes, std::size_t &used) {
    used = 0;
    if (length == 0) {
        return 0;
    }
    uint32_t count = 0;
    if (with.setup != nullptr && with.setup->one_byte) {
        // Every character one byte, known from the table.
        for (; used < length; ++used) {
            const auto byte = static_cast<unsigned char>(bytes[used]);
            if (with.setup->kind[byte] != byte_character) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                break;
            }
            code_points[used] = with.setup->unit[byte];
        }
        if (sizes != nullptr) {
            std::fill_n(sizes, used, uint8_t{1});
        }
        return static_cast<uint32_t>(used);
    }
    // The whole text in one call; one of which some character does not
    // convert, or whose characters' sizes are asked for, one at a time. A
    // character below 0x80 of a high byte or one the differences refuse
    // needs the table to be found in the whole text; without one, UTF-8 and
    // GB18030 make neither and the other code pages go one at a time.
    const bool whole = sizes == nullptr && !one_at_a_time(with.number) && length <= whole_bytes;
    const bool with_table = with.setup != nullptr && with.setup->table;
    const bool either = with.number == 65001 || with.number == 54936;
    if (whole && (with_table || either)) {
        wchar_t wide[whole_bytes];
        const int units = MultiByteToWideChar(with.number, MB_ERR_INVALID_CHARS, bytes,
                                              static_cast<int>(length), wide, whole_bytes);
        if (units > 0 && with_table) {
            if (walk_units(with, bytes, length, wide, units, code_points, count)) {
                used = length;
                return count;
            }
        } else if (units > 0) {
            for (int at = 0; at < units; ++at) {
                const int pair = at + 1 < units && is_surrogate_pair(wide + at) ? 2 : 1;
                code_points[count++] = code_point_of(wide + at, pair);
                at += pair - 1;
            }
            used = length;
            return count;
        }
    }
    count = 0;
    while (used < length) {
        const std::size_t size = decode_one(with, bytes + used, length - used, code_points[count]);
        if (size == 0) {
            break;
        }
        if (sizes != nullptr) {
            sizes[count] = static_cast<uint8_t>(size);
        }
        ++count;
        used += size;
    }
    return count;
}

// Whether the code points from at on, up to whole_code_points of them, may
// go to the system in one call: no surrogate code points (a pair of them
// would join), none beyond Unicode when exact, none that the differences
// touch or that this library writes in place of the system. Sets end past
// them.
bool whole_run(const converter &with, const uint32_t *code_points, uint32_t count, uint32_t at,
               uint32_t &end, bool exact) {
    end = std::min(count, at + whole_code_points);
    char own[max_character_size];
    return std::none_of(code_points + at, code_points + end, [&](uint32_t c) {
        return (c >= 0xD800 && c <= 0xDFFF) || (exact && c > 0x10FFFF) ||
               touches(with.differences, c) ||
               ((!with.equivalents.empty() || !with.pairs.empty()) && own_bytes(with, c, own) != 0);
    });
}

// Whether bytes[0..size), as written for code_points[0..count), read back
// as them (UTF-8 writes every scalar value as itself).
bool run_reads_back(const converter &with, const char *bytes, std::size_t size,
                    const uint32_t *code_points, uint32_t count) {
    if (with.number == 65001) {
        return true;
    }
    uint32_t back[whole_code_points * max_character_size];
    std::size_t used = 0;
    const uint32_t back_count = decode_whole(with, bytes, size, back, nullptr, used);
    return used == size && back_count == count && std::equal(back, back + count, code_points);
}

} // namespace

uint32_t to_code_points(const codepage &code_page, const char *bytes, std::size_t length,
                        uint32_t *code_points, uint8_t *sizes, std::size_t &used) {
    return decode_whole(converter_of(code_page), bytes, length, code_points, sizes, used);
}

uint32_t from_code_points(const codepage &code_page, const uint32_t *code_points, uint32_t count,
                          char *out, std::size_t limit, uint8_t *sizes, std::size_t &written) {
    const converter with = converter_of(code_page);
    written = 0;
    uint32_t done = 0;
    // Runs of code points in one call each when that cannot differ from the
    // characters one by one, and all of it within the limit.
    uint32_t end = 0;
    while (sizes == nullptr && !one_at_a_time(with.number) && done < count &&
           whole_run(with, code_points, count, done, end, false)) {
        wchar_t wide[2 * whole_code_points];
        int units = 0;
        for (uint32_t at = done; at < end; ++at) {
            units += units_of(code_points[at], wide + units);
        }
        const int bytes = encode_units(with.number, wide, units, out + written,
                                       limit - written + max_character_size - 1);
        // A character written as another (its default character, or bytes
        // that do not read back) goes character by character.
        if (bytes <= 0 || static_cast<std::size_t>(bytes) > limit - written ||
            !run_reads_back(with, out + written, static_cast<std::size_t>(bytes),
                            code_points + done, end - done)) {
            break;
        }
        written += static_cast<std::size_t>(bytes);
        done = end;
    }
    for (; done < count && written < limit; ++done) {
        wchar_t wide[2];
        const int units = units_of(code_points[done], wide);
        const int bytes = encode_one(with, wide, units, out + written, max_character_size);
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

uint32_t from_code_points_exact(const codepage &code_page, const uint32_t *code_points,
                                uint32_t count, char *out, std::size_t limit, uint8_t *sizes,
                                std::size_t &written) {
    const converter with = converter_of(code_page);
    written = 0;
    uint32_t done = 0;
    // Runs of code points in one call each, as above, taken when the system
    // used no default character and the bytes decode back into the same
    // code points (UTF-8 writes every scalar value as itself).
    const DWORD flags = to_code_page_flags(with.number);
    uint32_t end = 0;
    while (sizes == nullptr && !one_at_a_time(with.number) && done < count &&
           whole_run(with, code_points, count, done, end, true)) {
        wchar_t wide[2 * whole_code_points];
        int units = 0;
        for (uint32_t at = done; at < end; ++at) {
            units += units_of(code_points[at], wide + units);
        }
        const std::size_t room = limit - written + max_character_size - 1;
        BOOL used_default = FALSE;
        const int bytes = WideCharToMultiByte(with.number, flags, wide, units, out + written,
                                              room < INT_MAX ? static_cast<int>(room) : INT_MAX,
                                              nullptr, flags != 0 ? &used_default : nullptr);
        if (bytes <= 0 || used_default || static_cast<std::size_t>(bytes) > limit - written) {
            break;
        }
        if (!run_reads_back(with, out + written, static_cast<std::size_t>(bytes),
                            code_points + done, end - done)) {
            break;
        }
        written += static_cast<std::size_t>(bytes);
        done = end;
    }
    for (; done < count && written < limit; ++done) {
        const std::size_t size = encode_exact_one(with, code_points[done], out + written);
        if (size == 0) {
            break;
        }
        if (sizes != nullptr) {
            sizes[done] = static_cast<uint8_t>(size);
        }
        written += size;
    }
    return done;
}

// ---- Single characters ------------------------------------------------------

std::size_t mb_to_utf16(uint32_t code_page, const char *bytes, std::size_t length,
                        uint16_t (&units)[2], int &units_written) {
    if (length == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    uint32_t code_point = 0;
    const std::size_t used = decode_one(converter_of(code_page), bytes, length, code_point);
    if (used != 0) {
        wchar_t wide[2];
        units_written = units_of(code_point, wide);
        std::copy_n(wide, units_written, units);
    }
    return used;
}

std::size_t utf16_to_mb(uint32_t code_page, const uint16_t *units, int count, char *bytes,
                        std::size_t capacity) {
    // With no room the system would only measure the result, and with any
    // other count it would convert more than one character.
    if (count < 1 || count > 2 || capacity == 0) {
        SetLastError(capacity == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
        return 0;
    }
    wchar_t wide[2];
    std::copy_n(units, count, wide);
    const converter with = converter_of(code_page);
    if (count == 1 || is_surrogate_pair(wide)) {
        const int written = encode_one(with, wide, count, bytes, capacity);
        return written > 0 ? static_cast<std::size_t>(written) : 0;
    }
    // Two units that make no pair are two characters; with no room left
    // for the second the system would only measure it.
    const int first = encode_one(with, wide, 1, bytes, capacity);
    if (first > 0 && static_cast<std::size_t>(first) == capacity) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const int second = first > 0 ? encode_one(with, wide + 1, 1, bytes + first,
                                              capacity - static_cast<std::size_t>(first))
                                 : 0;
    return second > 0 ? static_cast<std::size_t>(first + second) : 0;
}

} // namespace idna::platform
