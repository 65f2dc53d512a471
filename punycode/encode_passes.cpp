// SPDX-License-Identifier: MIT
// The encoder for inputs of any length, one pass over the input for each
// code point value.

#include "punycode/variants.h"

#include <algorithm>
#include <cstdint>

namespace idna::punycode {

namespace {

// Writes q at output[out] with put_number and moves out past it; false when
// the output is full before one of its digits, having written those before.
// Near the end of the room the digits are made in a buffer of their own
// and as many of them copied as fit, as if the room had been checked before each.
bool write_number(uint32_t q, bool upper, uint32_t bias, char output[], uint32_t &out,
                  uint32_t capacity) {
    const uint32_t room = capacity - out;
    if (room >= max_digits) {
        out += put_number(q, upper, bias, output + out);
        return true;
    }
    char digits_made[max_digits];
    const uint32_t length = put_number(q, upper, bias, digits_made);
    for (uint32_t j = 0; j < length && out < capacity; ++j) {
        output[out++] = digits_made[j];
    }
    return length <= room;
}
} // namespace

// The encoder of RFC 3492 section 6.3 for inputs of any length: one pass
// per code point value m, the smallest not yet encoded, which also finds
// the next value. The code points below n are counted and added before the
// next number is written: a sum that would pass maxint is found before
// anything more is written, as if found at once.
punycode_status encode_in_passes(uint32_t input_length, const uint32_t input[],
                                 const unsigned char case_flags[], uint32_t *output_length,
                                 char output[]) {
    const uint32_t capacity = *output_length;
    uint32_t out = 0;
    uint32_t m = maxint;
    for (uint32_t j = 0; j < input_length; ++j) {
        const uint32_t c = input[j];
        if (!is_basic(c)) {
            m = std::min(m, c);
            continue;
        }
        if (capacity - out < 2) { // keep room for the delimiter
            return PUNYCODE_BIG_OUTPUT;
        }
        output[out++] = case_flags ? encode_basic(c, case_flags[j] != 0) : static_cast<char>(c);
    }
    const uint32_t b = out;
    if (b > 0) {
        output[out++] = delimiter;
    }

    uint32_t n = initial_n;
    uint32_t delta = 0;
    uint32_t bias = initial_bias;
    for (uint32_t h = b; h < input_length;) {
        uint32_t step;
        if (__builtin_mul_overflow(m - n, h + 1, &step) ||
            __builtin_add_overflow(delta, step, &delta)) {
            return PUNYCODE_OVERFLOW;
        }
        n = m;
        m = maxint;
        uint32_t smaller = 0;
        for (uint32_t j = 0; j < input_length; ++j) {
            const uint32_t c = input[j];
            smaller += c < n;
            const uint32_t above = c > n ? c : maxint;
            m = above < m ? above : m;
            if (c != n) {
                continue;
            }
            if (__builtin_add_overflow(delta, smaller, &delta)) {
                return PUNYCODE_OVERFLOW;
            }
            if (!write_number(delta, case_flags && case_flags[j] != 0, bias, output, out,
                              capacity)) {
                return PUNYCODE_BIG_OUTPUT;
            }
            bias = adapt(delta, h + 1, h == b);
            delta = 0;
            smaller = 0;
            ++h;
        }
        if (__builtin_add_overflow(delta, smaller, &delta)) {
            return PUNYCODE_OVERFLOW;
        }
        ++delta;
        ++n;
    }
    *output_length = out;
    return PUNYCODE_SUCCESS;
}
} // namespace idna::punycode
