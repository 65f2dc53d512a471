// SPDX-License-Identifier: MIT
// Code points as UTF-16 code units and as UTF-8 bytes, for the code page
// conversions of both builds: the Win32 converters speak UTF-16 (wchar_t),
// iconv here too (uint16_t), and code page 65001 on POSIX is this UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

namespace idna::platform {

// ---- UTF-16 ---------------------------------------------------------------

constexpr bool is_high_surrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool is_low_surrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether code_point is a scalar value: no surrogate, not beyond U+10FFFF.
constexpr bool is_scalar_value(uint32_t code_point) {
    return code_point <= 0x10FFFF && (code_point < 0xD800 || code_point > 0xDFFF);
}

// Whether units[0] and units[1] are a high and a low surrogate.
template <typename Unit> constexpr bool is_surrogate_pair(const Unit *units) {
    return is_high_surrogate(units[0]) && is_low_surrogate(units[1]);
}

// The code point of count units: one, or a surrogate pair.
template <typename Unit> constexpr uint32_t code_point_of(const Unit *units, int count) {
    return count == 2 ? 0x10000u + ((static_cast<uint32_t>(units[0]) - 0xD800u) << 10) +
                            (static_cast<uint32_t>(units[1]) - 0xDC00u)
                      : static_cast<uint32_t>(units[0]);
}

// A code point as UTF-16 into units (room for 2): one unit, or a surrogate
// pair; U+FFFD for a code point beyond Unicode. Returns the number of units.
template <typename Unit> constexpr int units_of(uint32_t code_point, Unit *units) {
    if (code_point > 0x10FFFF) {
        units[0] = static_cast<Unit>(0xFFFD);
        return 1;
    }
    if (code_point > 0xFFFF) {
        units[0] = static_cast<Unit>(0xD800 + ((code_point - 0x10000) >> 10));
        units[1] = static_cast<Unit>(0xDC00 + (code_point & 0x3FF));
        return 2;
    }
    units[0] = static_cast<Unit>(code_point);
    return 1;
}

// ---- UTF-8 ----------------------------------------------------------------

// The first character of bytes[0..length) as its code point; the bytes it
// took, or 0 when they do not start with a whole, well-formed character.
inline std::size_t utf8_decode(const char *bytes, std::size_t length, uint32_t &code_point) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    std::size_t size = 0;
    uint32_t value = 0;
    uint32_t smallest = 0; // below this the sequence is overlong
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        value = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        value = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        value = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (size > length) {
        return 0;
    }
    for (std::size_t at = 1; at < size; ++at) {
        const auto next = static_cast<unsigned char>(bytes[at]);
        if ((next & 0xC0u) != 0x80u) {
            return 0;
        }
        value = value << 6 | (next & 0x3Fu);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    code_point = value;
    return size;
}

// One code point into out (room for 4 bytes); a surrogate or a code point
// beyond U+10FFFF becomes U+FFFD. Returns the bytes written.
inline std::size_t utf8_encode(uint32_t code_point, char *out) {
    if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        code_point = 0xFFFD;
    }
    auto byte = [](uint32_t bits) { return static_cast<char>(static_cast<unsigned char>(bits)); };
    if (code_point < 0x80) {
        out[0] = byte(code_point);
        return 1;
    }
    if (code_point < 0x800) {
        out[0] = byte(0xC0 | code_point >> 6);
        out[1] = byte(0x80 | (code_point & 0x3F));
        return 2;
    }
    if (code_point < 0x10000) {
        out[0] = byte(0xE0 | code_point >> 12);
        out[1] = byte(0x80 | (code_point >> 6 & 0x3F));
        out[2] = byte(0x80 | (code_point & 0x3F));
        return 3;
    }
    out[0] = byte(0xF0 | code_point >> 18);
    out[1] = byte(0x80 | (code_point >> 12 & 0x3F));
    out[2] = byte(0x80 | (code_point >> 6 & 0x3F));
    out[3] = byte(0x80 | (code_point & 0x3F));
    return 4;
}

} // namespace idna::platform
