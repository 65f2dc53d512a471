// SPDX-License-Identifier: MIT
// Code page 65001: a strict UTF-8 decoder and encoder, one character at a
// time, inline in the loops over whole labels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace idna::platform {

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
