// SPDX-License-Identifier: MIT
// What the POSIX files share: the code pages this build knows, each with its
// iconv character set and the way its characters are converted, and the
// per-thread last error.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

// ON: every code page goes through iconv, so that the whole suite can run
// against that route too.
#ifndef IDNA_POSIX_ICONV_ONLY
#define IDNA_POSIX_ICONV_ONLY 0
#endif

namespace idna::platform {

enum class codepage_route : uint8_t {
    byte_table,  // one byte per character, through tables built from iconv
    double_byte, // one or two bytes per character, through tables built from iconv
    utf8,        // our own UTF-8 decoder and encoder
    iconv,       // iconv itself: characters of up to four bytes, or state
};

struct codepage_entry {
    uint16_t number;
    codepage_route route;
    const char *charset; // the iconv name
    const char *name;    // the display name
};

inline constexpr codepage_entry codepages[] = {
    {437, codepage_route::byte_table, "IBM437", "437 (OEM United States)"},
    {737, codepage_route::byte_table, "CP737", "737 (OEM Greek)"},
    {775, codepage_route::byte_table, "IBM775", "775 (OEM Baltic)"},
    {850, codepage_route::byte_table, "IBM850", "850 (OEM Multilingual Latin 1)"},
    {852, codepage_route::byte_table, "IBM852", "852 (OEM Latin 2)"},
    {855, codepage_route::byte_table, "IBM855", "855 (OEM Cyrillic)"},
    {857, codepage_route::byte_table, "IBM857", "857 (OEM Turkish)"},
    {860, codepage_route::byte_table, "IBM860", "860 (OEM Portuguese)"},
    {861, codepage_route::byte_table, "IBM861", "861 (OEM Icelandic)"},
    {862, codepage_route::byte_table, "IBM862", "862 (OEM Hebrew)"},
    {863, codepage_route::byte_table, "IBM863", "863 (OEM Canadian French)"},
    {864, codepage_route::byte_table, "IBM864", "864 (OEM Arabic)"},
    {865, codepage_route::byte_table, "IBM865", "865 (OEM Nordic)"},
    {866, codepage_route::byte_table, "IBM866", "866 (OEM Russian)"},
    {869, codepage_route::byte_table, "IBM869", "869 (OEM Modern Greek)"},
    {874, codepage_route::byte_table, "WINDOWS-874", "874 (Windows Thai)"},
    {932, codepage_route::double_byte, "CP932", "932 (Japanese Shift-JIS)"},
    {936, codepage_route::double_byte, "GBK", "936 (Simplified Chinese GBK)"},
    {949, codepage_route::double_byte, "UHC", "949 (Korean Unified Hangul)"},
    {950, codepage_route::double_byte, "BIG5", "950 (Traditional Chinese Big5)"},
    {1250, codepage_route::byte_table, "CP1250", "1250 (Windows Central European)"},
    {1251, codepage_route::byte_table, "CP1251", "1251 (Windows Cyrillic)"},
    {1252, codepage_route::byte_table, "CP1252", "1252 (Windows Latin 1)"},
    {1253, codepage_route::byte_table, "CP1253", "1253 (Windows Greek)"},
    {1254, codepage_route::byte_table, "CP1254", "1254 (Windows Turkish)"},
    // iconv combines and splits accents in these two, which takes state.
    {1255, codepage_route::iconv, "CP1255", "1255 (Windows Hebrew)"},
    {1256, codepage_route::byte_table, "CP1256", "1256 (Windows Arabic)"},
    {1257, codepage_route::byte_table, "CP1257", "1257 (Windows Baltic)"},
    {1258, codepage_route::iconv, "CP1258", "1258 (Windows Vietnamese)"},
    {20127, codepage_route::byte_table, "US-ASCII", "20127 (US-ASCII)"},
    {20866, codepage_route::byte_table, "KOI8-R", "20866 (Russian KOI8-R)"},
    {21866, codepage_route::byte_table, "KOI8-U", "21866 (Ukrainian KOI8-U)"},
    {28591, codepage_route::byte_table, "ISO-8859-1", "28591 (ISO 8859-1 Latin 1)"},
    {28592, codepage_route::byte_table, "ISO-8859-2", "28592 (ISO 8859-2 Latin 2)"},
    {28593, codepage_route::byte_table, "ISO-8859-3", "28593 (ISO 8859-3 Latin 3)"},
    {28594, codepage_route::byte_table, "ISO-8859-4", "28594 (ISO 8859-4 Baltic)"},
    {28595, codepage_route::byte_table, "ISO-8859-5", "28595 (ISO 8859-5 Cyrillic)"},
    {28596, codepage_route::byte_table, "ISO-8859-6", "28596 (ISO 8859-6 Arabic)"},
    {28597, codepage_route::byte_table, "ISO-8859-7", "28597 (ISO 8859-7 Greek)"},
    {28598, codepage_route::byte_table, "ISO-8859-8", "28598 (ISO 8859-8 Hebrew)"},
    {28599, codepage_route::byte_table, "ISO-8859-9", "28599 (ISO 8859-9 Turkish)"},
    {28600, codepage_route::byte_table, "ISO-8859-10", "28600 (ISO 8859-10 Nordic)"},
    {28601, codepage_route::byte_table, "ISO-8859-11", "28601 (ISO 8859-11 Thai)"},
    {28603, codepage_route::byte_table, "ISO-8859-13", "28603 (ISO 8859-13 Baltic Rim)"},
    {28604, codepage_route::byte_table, "ISO-8859-14", "28604 (ISO 8859-14 Celtic)"},
    {28605, codepage_route::byte_table, "ISO-8859-15", "28605 (ISO 8859-15 Latin 9)"},
    {28606, codepage_route::byte_table, "ISO-8859-16", "28606 (ISO 8859-16 Latin 10)"},
    {54936, codepage_route::iconv, "GB18030", "54936 (Chinese GB18030)"},
    {65001, codepage_route::utf8, "UTF-8", "65001 (UTF-8)"},
};

// The enumeration lists the table in its order.
static_assert(std::ranges::adjacent_find(codepages, std::ranges::greater_equal{},
                                         &codepage_entry::number) == std::end(codepages));

// The entries by their number modulo codepage_slots, which no two numbers
// of the table share: -1 for a slot without one.
inline constexpr uint32_t codepage_slots = 206;
inline constexpr auto codepage_slot_table = [] {
    std::array<int8_t, codepage_slots> slots{};
    std::ranges::fill(slots, int8_t{-1});
    for (std::size_t i = 0; i < std::size(codepages); ++i) {
        slots[codepages[i].number % codepage_slots] = static_cast<int8_t>(i);
    }
    return slots;
}();
static_assert(std::ranges::count_if(codepage_slot_table, [](int8_t i) { return i >= 0; }) ==
              std::size(codepages));

// The index in the table of a code page number, or -1.
inline int find_codepage_index(uint32_t number) {
    const int8_t index = codepage_slot_table[number % codepage_slots];
    return index >= 0 && codepages[index].number == number ? index : -1;
}

// The table's entry for a code page number, or null.
inline const codepage_entry *find_codepage(uint32_t number) {
    const int index = find_codepage_index(number);
    return index >= 0 ? &codepages[index] : nullptr;
}

// The entry of an installed code page (one that iconv converts to and from
// UTF-16), or null with the last error set.
const codepage_entry *installed_codepage(uint32_t number);

// ---- Errors ---------------------------------------------------------------

// The numbers Windows uses for the same situations.
inline constexpr uint32_t error_invalid_parameter = 87;
inline constexpr uint32_t error_insufficient_buffer = 122;
inline constexpr uint32_t error_no_unicode_translation = 1113;

void set_last_error(uint32_t error);

} // namespace idna::platform
