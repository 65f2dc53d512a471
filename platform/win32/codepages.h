// SPDX-License-Identifier: MIT
// What this build knows of the code pages beyond the system's own tables
// (platform/posix/codepages.h is what the POSIX build knows of its own).
// The Windows tables of some code pages and iconv's, from which the POSIX
// build takes its tables, tell different characters: there are bytes that
// Windows takes and iconv leaves undefined (most of them as the control
// character of the byte's number, the rest as a private-use character or
// one that iconv does not know), and bytes of which the two tell different
// characters. In both the library holds to iconv's answer, so that both
// builds take and write the same characters. The lists were made by
// setting every byte, pair of bytes and code point of the first plane of
// the code pages that both builds know through both of them (Windows as
// Wine 8 has its tables).
#pragma once

#include <cstdint>

namespace idna::platform {

struct codepage_differences {
    uint16_t number;
    // Bit n: U+0080 + n is no character of this code page.
    uint32_t refused_controls;
    // Code points first to last that are none either (0 to 0: no range).
    uint16_t refused_first;
    uint16_t refused_last;
    // Bytes that stand for another character than the one Windows tells
    // (system; 0 where Windows leaves the byte undefined).
    struct remapped_byte {
        uint8_t byte;
        uint16_t code_point;
        uint16_t system;
    };
    remapped_byte remapped[5];
    uint8_t remapped_count;
};

inline constexpr codepage_differences codepage_differences_list[] = {
    // 0x9B, 0x9C, 0x9F; and "%" that iconv takes for the Arabic percent sign.
    {864, 0x98000000u, 0, 0, {{0x25, 0x066A, 0x0025}}, 1},
    {869, 0x001800BFu, 0, 0, {}, 0},           // 0x80-0x85, 0x87, 0x93, 0x94
    {874, 0xFF01FFDEu, 0, 0, {}, 0},           // 0x81-0x84, 0x86-0x90, 0x98-0x9F
    {932, 0x00000001u, 0, 0, {}, 0},           // 0x80
    {936, 0, 0xE000, 0xF8FF, {}, 0},           // the user-defined rows
    {949, 0x00000001u, 0xE000, 0xF8FF, {}, 0}, // 0x80 and the user-defined rows
    {950, 0, 0xE000, 0xF6B0, {}, 0},           // the user-defined rows 0x81-0xA0 and 0xFA-0xFE
    {1250, 0x0101010Au, 0, 0, {}, 0},          // 0x81, 0x83, 0x88, 0x90, 0x98
    {1251, 0x01000000u, 0, 0, {}, 0},          // 0x98
    {1252, 0x2001A002u, 0, 0, {}, 0},          // 0x81, 0x8D, 0x8F, 0x90, 0x9D
    {1253, 0xF501F502u, 0, 0, {}, 0},          // 0x81, 0x88, 0x8A, 0x8C-0x90, 0x98, 0x9A, 0x9C-0x9F
    {1254, 0x6001E002u, 0, 0, {}, 0},          // 0x81, 0x8D-0x90, 0x9D, 0x9E
    {1255, 0xF401F402u, 0x05BA, 0x05BA, {}, 0}, // 0x81, 0x8A, 0x8C-0x90, 0x9A, 0x9C-0x9F; 0xCA
    {1257, 0x9501150Au, 0, 0, {}, 0}, // 0x81, 0x83, 0x88, 0x8A, 0x8C, 0x90, 0x98, 0x9A, 0x9C, 0x9F
    {1258, 0x6401E402u, 0, 0, {}, 0}, // 0x81, 0x8A, 0x8D-0x90, 0x9A, 0x9D, 0x9E
    // KOI8-U with box drawing where Windows has the Belarusian short U.
    {21866, 0, 0, 0, {{0xAE, 0x255D, 0x045E}, {0xBE, 0x256C, 0x040E}}, 2},
    // ISO 8859-7 as of 2003: quotation marks, the euro, the drachma sign and
    // the ypogegrammeni.
    {28597,
     0,
     0,
     0,
     {{0xA1, 0x2018, 0x02BD},
      {0xA2, 0x2019, 0x02BC},
      {0xA4, 0x20AC, 0},
      {0xA5, 0x20AF, 0},
      {0xAA, 0x037A, 0}},
     5},
    // ISO 8859-8: the macron, and the two direction marks.
    {28598, 0, 0, 0, {{0xAF, 0x00AF, 0x203E}, {0xFD, 0x200E, 0}, {0xFE, 0x200F, 0}}, 3},
};

// Characters that both builds read from two forms of bytes, of which
// Windows writes the other one than iconv: 950's double box drawing, which
// Windows writes as the ETEN extension's bytes and iconv as Big5's own,
// which every Big5 reader knows. The library writes iconv's. In order of
// code page and code point.
struct written_pair {
    uint16_t number;
    uint16_t code_point;
    uint16_t bytes; // lead << 8 | trail
};

inline constexpr written_pair written_pairs[] = {
    {950, 0x2550, 0xA2A4},
    {950, 0x255E, 0xA2A5},
    {950, 0x2561, 0xA2A7},
    {950, 0x256A, 0xA2A6},
};

// The differences of a code page, or null.
inline const codepage_differences *find_differences(uint32_t number) {
    for (const codepage_differences &entry : codepage_differences_list) {
        if (entry.number == number) {
            return &entry;
        }
    }
    return nullptr;
}

// Whether the code page has no character code_point, which Windows says it
// has (or makes of a byte that iconv takes for another).
inline bool is_refused(const codepage_differences &differences, uint32_t code_point) {
    if (code_point - 0x80u < 32u) {
        return (differences.refused_controls >> (code_point - 0x80u) & 1u) != 0;
    }
    if (code_point >= differences.refused_first && code_point <= differences.refused_last &&
        differences.refused_first != 0) {
        return true;
    }
    for (uint8_t i = 0; i < differences.remapped_count; ++i) {
        if (differences.remapped[i].system == code_point && code_point != 0) {
            return true;
        }
    }
    return false;
}

// The byte that stands for code_point in place of Windows' answer, -1 for
// none.
inline int remapped_byte_of(const codepage_differences &differences, uint32_t code_point) {
    for (uint8_t i = 0; i < differences.remapped_count; ++i) {
        if (differences.remapped[i].code_point == code_point) {
            return differences.remapped[i].byte;
        }
    }
    return -1;
}

// The character that a byte stands for in place of Windows' answer, or 0.
inline uint32_t remapped_code_point_of(const codepage_differences &differences, uint8_t byte) {
    for (uint8_t i = 0; i < differences.remapped_count; ++i) {
        if (differences.remapped[i].byte == byte) {
            return differences.remapped[i].code_point;
        }
    }
    return 0;
}

// Whether code_point needs the differences when it is written: refused, or
// written as a remapped byte.
inline bool touches(const codepage_differences *differences, uint32_t code_point) {
    return differences != nullptr && (is_refused(*differences, code_point) ||
                                      remapped_byte_of(*differences, code_point) >= 0);
}

} // namespace idna::platform
