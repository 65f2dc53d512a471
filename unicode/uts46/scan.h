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
// The DNS's lengths that VerifyDnsLength keeps to ACE (plain_ascii and
// to_ascii measure by them): a label of at most 63 bytes, a name of at
// most 253; an empty label is refused apart (refuses_empty_label).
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

// Whether the NUL-terminated bytes at name start with the ACE prefix, in
// either case (no byte past a NUL is read).
constexpr bool starts_with_ace_bytes(const char *name) {
    return (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'n' && name[2] == '-' && name[3] == '-';
}

// Whether VerifyDnsLength refuses an empty label: every one but a final
// root label (an empty last label after another one); to ACE that one too,
// as the DNS has no label of no byte. final_root: the label is the last and
// not the first. (Asked of an empty label alone, so that what final_root
// costs is spent on no other.)
constexpr bool refuses_empty_label(bool final_root, bool to_ace) {
    return !final_root || to_ace;
}

// What a name was found to hold that the processing refuses, and the first
// error of them, in the order the steps find them: a control character,
// the mapping's (a code point that is not valid, or that the STD3 rules
// refuse), the first fault of a label, with VerifyDnsLength an empty label
// and then, to ACE, the lengths.
struct name_faults {
    bool control = false;
    bool disallowed = false;
    int32_t label = IDNA_ERR_OK; // the first label's fault
    bool empty = false;          // an empty label that refuses_empty_label refuses
    bool too_long = false;       // a label or the name beyond the DNS's lengths
};
constexpr int32_t name_error(const name_faults &found, const settings &settings, bool to_ace) {
    return found.control                                            ? IDNA_ERR_CONTROL_CHARACTER
           : found.disallowed                                       ? IDNA_ERR_DISALLOWED
           : found.label != IDNA_ERR_OK                             ? found.label
           : settings.verify_dns_length && found.empty              ? IDNA_ERR_EMPTY_LABEL
           : settings.verify_dns_length && to_ace && found.too_long ? IDNA_ERR_DNS_LENGTH
                                                                    : IDNA_ERR_OK;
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
