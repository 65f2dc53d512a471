// SPDX-License-Identifier: MIT
// The encoder for inputs of at most sorted_limit code points: the numbers
// come from a list of the non-basic code points sorted by value, which
// gives each number at once instead of a pass over the input for each.
// Its entry points are in encode_sorted.cpp; punycode_encode inlines the
// one of the most common call, encode_sorted_written<false>.
#pragma once

#include "punycode/variants.h"

#include <cstdint>

namespace idna::punycode {

// Encodes an input of at most sorted_limit code points into text, which has
// room for the longest text such an input gives, and sets length to what it
// wrote: the whole text on success, on overflow what comes before the
// number that would pass maxint.
template <bool flagged>
[[gnu::always_inline]] inline punycode_status
encode_sorted(uint32_t input_length, const uint32_t input[], const unsigned char case_flags[],
              char text[], uint32_t &length) {
    // The basic code points to the text; the others into a list sorted by
    // value, equal values in input order, which is the order of their
    // numbers. An entry holds the value, then the place and the case flag.
    // The place is where the decoder inserts the code point: after those
    // before it in the input, less the non-basic ones of greater value,
    // which it inserts later; that is its position less the entries it
    // passes on its way into the list. entries[0] stays below them all.
    uint64_t entries[sorted_limit + 1];
    entries[0] = uint64_t{initial_n} << 32 | UINT32_MAX;
    uint64_t *last = entries;
    char *at = text;
    for (uint32_t j = 0; j < input_length; ++j) {
        const uint32_t c = input[j];
        if (is_basic(c)) {
            *at++ = flagged ? encode_basic(c, case_flags[j] != 0) : static_cast<char>(c);
            continue;
        }
        uint64_t entry = uint64_t{c} << 32 | j << 1 | (flagged && case_flags[j] != 0);
        const uint64_t key = uint64_t{c} << 32 | UINT32_MAX; // above every entry of value c
        uint64_t *slot = ++last;
        while (slot[-1] > key) {
            *slot = slot[-1];
            --slot;
            entry -= 2;
        }
        *slot = entry;
    }
    const auto count = static_cast<uint32_t>(last - entries);
    const auto b = static_cast<uint32_t>(at - text);
    if (b > 0) {
        *at++ = delimiter;
    }

    // Number k takes the decoder from the code point and place of entry
    // k - 1 to those of entry k, among the b + k - 1 code points it has by
    // then; it starts from initial_n at place 0, which entries[0] stands for:
    // its place bits are all ones, which next() turns into 0. The product and
    // sum of 32-bit values cannot pass 2^64: a number past maxint is found
    // at once, where the RFC's loop finds it step by step, and nothing is
    // written for it. The first number, at the initial bias, has code of its
    // own, and the bias after the last is of no use.
    const auto value = [](uint64_t e) { return static_cast<uint32_t>(e >> 32); };
    const auto place = [](uint64_t e) { return static_cast<uint32_t>(e) >> 1; };
    const auto next = [](uint64_t e) { return (static_cast<uint32_t>(e) + 2) >> 1; };
    const auto upper = [](uint64_t e) { return flagged && (e & 1) != 0; };
    punycode_status status = PUNYCODE_SUCCESS;
    if (count > 0) {
        uint32_t points = b + 1;
        const uint64_t *e = entries + 1;
        const uint64_t first = uint64_t{value(*e) - initial_n} * points + place(*e);
        if (first > maxint) {
            length = static_cast<uint32_t>(at - text);
            return PUNYCODE_OVERFLOW;
        }
        at = put_first(at, static_cast<uint32_t>(first), upper(*e));
        if (count > 1) {
            next_bias kept;
            kept.adapt_to(first_share(static_cast<uint32_t>(first), points));
            for (const uint64_t *end = e + count - 1;;) {
                ++e;
                ++points;
                const uint64_t delta =
                    uint64_t{value(*e) - value(e[-1])} * points + place(*e) - next(e[-1]);
                if (delta > maxint) {
                    status = PUNYCODE_OVERFLOW;
                    break;
                }
                const auto [t, bias] = kept;
                at = t != 0 ? put_later(at, static_cast<uint32_t>(delta), upper(*e), t)
                            : at + put_number(static_cast<uint32_t>(delta), upper(*e), bias, at);
                if (e == end) {
                    break;
                }
                kept.adapt_to(later_share(static_cast<uint32_t>(delta), points));
            }
        }
    }
    length = static_cast<uint32_t>(at - text);
    return status;
}

// Into an output that holds the longest text: straight into it.
template <bool flagged>
[[gnu::always_inline]] inline punycode_status
encode_sorted_written(uint32_t input_length, const uint32_t input[],
                      const unsigned char case_flags[], uint32_t *output_length, char output[]) {
    uint32_t length = 0;
    const punycode_status status =
        encode_sorted<flagged>(input_length, input, case_flags, output, length);
    if (status == PUNYCODE_SUCCESS) {
        *output_length = length;
    }
    return status;
}

} // namespace idna::punycode
