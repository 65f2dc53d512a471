// SPDX-License-Identifier: MIT
// What a name is made of, as the steps after it look at it: the ASCII
// characters by kind, the bytes of a name in an ASCII code page by kind,
// and the one scan of such a name that finds them all.
#pragma once

#include "idna/blocks.h"
#include "unicode/uts46/process.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace idna::uts46 {

inline constexpr char32_t full_stop = U'.';
inline constexpr char32_t zwnj = 0x200C;
inline constexpr char32_t zwj = 0x200D;
inline constexpr std::size_t max_dns_label = 63;
inline constexpr std::size_t max_dns_name = 253;
inline constexpr std::string_view ace_prefix = "xn--";

// C0 controls, DEL and C1 controls: refused in every mode, as the exact
// conversion refuses them, whatever the mapping table says of them.
constexpr bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The ASCII bytes that every setting keeps as they are: what a host name
// is made of.
constexpr bool is_ldh(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A name's code points, or its bytes where they are all ASCII.
template <typename Char> constexpr char32_t code_of(Char c) {
    return static_cast<char32_t>(static_cast<std::make_unsigned_t<Char>>(c));
}

template <typename Char> constexpr bool starts_with_ace_prefix(std::span<const Char> label) {
    return label.size() >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' &&
           label[3] == '-';
}

// The hyphen rules of a label (CheckHyphens, RFC 5891 section 4.2.3.1, and
// what a label that needs no processing keeps to), each for a label that
// is not empty: no "--" in its third and fourth places (as in an ACE
// label), no hyphen at its start or end.
template <typename Code> constexpr bool has_hyphens_at_3_4(const Code *label, std::size_t size) {
    return size >= 4 && label[2] == '-' && label[3] == '-';
}
template <typename Code> constexpr bool has_edge_hyphen(const Code *label, std::size_t size) {
    return label[0] == '-' || label[size - 1] == '-';
}
template <typename Code> constexpr bool breaks_hyphen_rules(const Code *label, std::size_t size) {
    return has_hyphens_at_3_4(label, size) || has_edge_hyphen(label, size);
}

// The ASCII rows of the mapping table, for the settings: capital letters
// map to lower case, the others are valid, but the STD3 rules allow only
// the small letters, digits, hyphen and full stop; the control characters
// are refused.
enum ascii_kind : uint8_t { ascii_valid, ascii_upper, ascii_std3, ascii_control };
constexpr auto ascii_kinds = [] {
    std::array<uint8_t, 128> kinds{};
    for (char32_t c = 0; c < 128; ++c) {
        kinds[c] = is_control(c)          ? ascii_control
                   : c >= 'A' && c <= 'Z' ? ascii_upper
                   : is_ldh(c)            ? ascii_valid
                                          : ascii_std3;
    }
    return kinds;
}();

// The kinds of bytes that the plain ASCII path looks at: those that end a
// label, the high ones, and the ASCII characters the mapping does not keep
// as they are.
enum : uint8_t {
    kind_end = 1,
    kind_high = 2,
    kind_control = 4,
    kind_std3 = 8,
    kind_upper = 16,
};
constexpr auto byte_kinds = [] {
    std::array<uint8_t, 256> kinds{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        kinds[byte] = byte == 0 || byte == '.'             ? kind_end
                      : byte >= 0x80                       ? kind_high
                      : ascii_kinds[byte] == ascii_control ? kind_control
                      : ascii_kinds[byte] == ascii_upper   ? kind_upper
                      : ascii_kinds[byte] == ascii_std3    ? kind_std3
                                                           : 0;
    }
    return kinds;
}();

// Whether text[0..size) is small letters, digits, hyphens and full stops
// alone, the bytes that every setting keeps as they are: sixteen at a time
// where SSE2 is at hand, the last block overlapping the one before it.
inline bool keeps_every_byte(const char *text, std::size_t size) {
#if IDNA_SSE2
    if (size >= 16) {
        const auto keeps_block = [](const char *at) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            const auto equal = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
            // Signed comparisons: the bytes of 0x80 and above are below both ends.
            const auto within = [&](char low, char high) {
                return _mm_and_si128(
                    _mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(low - 1))),
                    _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(high + 1)), bytes));
            };
            const __m128i kept = _mm_or_si128(_mm_or_si128(within('a', 'z'), within('0', '9')),
                                              _mm_or_si128(equal('-'), equal('.')));
            return _mm_movemask_epi8(kept) == 0xFFFF;
        };
        bool kept = true;
        for (std::size_t at = 0; at + 16 < size; at += 16) {
            kept &= keeps_block(text + at);
        }
        return kept && keeps_block(text + size - 16);
    }
#endif
    uint8_t kinds = 0;
    for (std::size_t at = 0; at < size; ++at) {
        kinds |= byte_kinds[static_cast<unsigned char>(text[at])];
    }
    return (kinds & ~kind_end) == 0;
}

} // namespace idna::uts46
