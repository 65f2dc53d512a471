// SPDX-License-Identifier: MIT
// The URL Standard's domain parser, when it is not strict: what
// IDNA_UTS46_URL gives on the way to ACE. An ASCII name stands as it is,
// in lower case, whatever UTS #46's ToASCII says of its "xn--" labels, as
// the web has it; any other name goes through ToASCII with the bits of
// IDNA_UTS46_URL. The result must not be empty and must hold no forbidden
// domain code point.
#pragma once

#include "idna.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace idna::url {

// Exactly the bits of IDNA_UTS46_URL, IDNA_EXACT beside them or not.
constexpr bool is_domain_parser(uint32_t options) {
    return (options & ~IDNA_EXACT) == IDNA_UTS46_URL;
}

// The forbidden domain code points of ASCII: the C0 controls, space, # % /
// : < > ? @ [ \ ] ^ | and DEL.
constexpr auto forbidden = [] {
    std::array<bool, 128> table{};
    for (unsigned c = 0; c < 0x20; ++c) {
        table[c] = true;
    }
    for (const char c : std::string_view(" #%/:<>?@[\\]^|\x7F")) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}();

// The index of the first forbidden domain code point of text, size for
// none.
template <typename Code> std::size_t first_forbidden(const Code *text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Code>>(text[i]));
        if (c < 0x80 && forbidden[c]) {
            return i;
        }
    }
    return size;
}

// The domain parser's checks of a result, made on what ToASCII writes it
// from (the processed name, whose ASCII characters the result keeps, or
// the ASCII name itself): IDNA_ERR_EMPTY_LABEL for an empty one,
// IDNA_ERR_DISALLOWED for one with a forbidden domain code point.
template <typename Code> int32_t check_domain(const Code *text, std::size_t size) {
    if (size == 0) {
        return IDNA_ERR_EMPTY_LABEL;
    }
    return first_forbidden(text, size) != size ? IDNA_ERR_DISALLOWED : IDNA_ERR_OK;
}

// The domain parser on an ASCII name (size bytes): in lower case into out
// (capacity bytes), NUL-terminated, the length without the NUL in length.
// name may be out itself. A control character fails it, as it fails every
// conversion, then the checks of the result, then the room
// (IDNA_ERR_NO_ROOM).
inline int32_t ascii_domain(const char *name, std::size_t size, char *out, uint32_t capacity,
                            uint32_t &length) {
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) {
            return IDNA_ERR_CONTROL_CHARACTER;
        }
    }
    if (const int32_t error = check_domain(name, size)) {
        return error;
    }
    if (size >= capacity) {
        return IDNA_ERR_NO_ROOM;
    }
    for (std::size_t i = 0; i <= size; ++i) {
        const char c = i < size ? name[i] : '\0';
        out[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
    }
    length = static_cast<uint32_t>(size);
    return IDNA_ERR_OK;
}

} // namespace idna::url
