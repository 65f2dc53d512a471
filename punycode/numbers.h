// SPDX-License-Identifier: MIT
// The numbers of Punycode, the generalised variable-length integers of RFC
// 3492 section 3.3, written and read in the forms the encoders and the
// decoders share: each form for the thresholds that its place in the text
// gives, checked at compile time against the general one.
#pragma once

#include "punycode/arithmetic.h"

#include <array>
#include <cstdint>

namespace idna::punycode {

// ---- Writing ---------------------------------------------------------------

// The most digits a number takes, at any bias (checked below).
inline constexpr uint32_t max_digits = 10;

// Writes q at text as a generalised variable-length integer (RFC 3492
// section 3.3) for the current bias, its last digit upper case when asked,
// and returns the number of digits; text has room for max_digits. The
// threshold of the digit at position value k (36, 72, ...) is tmin while
// k <= bias, tmax from k >= bias + tmax on and k - bias between, which
// makes at most one digit: the two common ones divide by constants.
constexpr uint32_t put_number(uint32_t q, bool upper, uint32_t bias, char text[]) {
    uint32_t length = 0;
    uint32_t k = base;
    for (; k <= bias; k += base) {
        if (q < tmin) {
            text[length++] = encode_digit(q, upper);
            return length;
        }
        text[length++] = digits[tmin + (q - tmin) % (base - tmin)];
        q = (q - tmin) / (base - tmin);
    }
    if (k < bias + tmax) {
        const uint32_t t = k - bias;
        if (q < t) {
            text[length++] = encode_digit(q, upper);
            return length;
        }
        const Quotient digit = divide_among(q - t, base - t);
        text[length++] = digits[t + digit.remainder];
        q = digit.quotient;
    }
    while (q >= tmax) {
        text[length++] = digits[tmax + (q - tmax) % (base - tmax)];
        q = (q - tmax) / (base - tmax);
    }
    text[length++] = encode_digit(q, upper);
    return length;
}

// The largest number fits max_digits at every bias that adapt gives, and
// beyond.
static_assert([] {
    for (uint32_t bias = 0; bias < 256; ++bias) {
        char text[max_digits + 8] = {};
        if (put_number(maxint, false, bias, text) > max_digits) {
            return false;
        }
    }
    return adapt(maxint, 1, false) < 256;
}());

// The two digits of each q from tmax to two_digit_limit - 1 at tmax
// thresholds, lower case, in the order they are written.
inline constexpr uint32_t two_digit_limit = tmax + (base - tmax) * tmax;
inline constexpr auto two_digits = [] {
    std::array<std::array<char, 2>, two_digit_limit - tmax> table{};
    for (uint32_t q = tmax; q < two_digit_limit; ++q) {
        const uint32_t rest = q - tmax;
        table[rest] = {static_cast<char>('0' + rest % (base - tmax)),
                       encode_digit(rest / (base - tmax), false)};
    }
    return table;
}();
static_assert(two_digits[0][0] == '0' && two_digits[0][1] == 'a' &&
              two_digits[two_digit_limit - tmax - 1][0] == '9' &&
              two_digits[two_digit_limit - tmax - 1][1] == 'z');

// The digits of q from the position value bias + tmax on, where every
// threshold is tmax, at p; returns their end.
constexpr char *put_tail(char *p, uint32_t q, bool upper) {
    if (q < tmax) {
        *p = encode_digit(q, upper);
        return p + 1;
    }
    while (q >= two_digit_limit) {
        const uint32_t rest = q - tmax;
        const uint32_t next = rest / (base - tmax);
        *p++ = static_cast<char>('0' + (rest - next * (base - tmax)));
        q = next;
    }
    if (q < tmax) {
        *p = encode_digit(q, upper);
        return p + 1;
    }
    p[0] = two_digits[q - tmax][0];
    p[1] = static_cast<char>(two_digits[q - tmax][1] - (upper ? 'a' - 'A' : 0));
    return p + 2;
}

// The first two digits of each q from base on at the initial bias, both
// at tmin and neither the last, from (q - base) % 1225: q - base is 1225 (q
// - base) / 1225 + 35 (d1 - tmin) + d0 - tmin.
inline constexpr uint32_t first_pair_count = (base - tmin) * (base - tmin);
inline constexpr auto first_pairs = [] {
    std::array<std::array<char, 2>, first_pair_count> table{};
    for (uint32_t r = 0; r < first_pair_count; ++r) {
        table[r] = {digits[tmin + r % (base - tmin)], digits[tmin + r / (base - tmin)]};
    }
    return table;
}();

// The first number, at the initial bias: two digits at tmin, then tmax.
constexpr char *put_first(char *p, uint32_t q, bool upper) {
    static_assert(2 * base <= initial_bias && 3 * base >= initial_bias + tmax && base - tmin == 35);
    if (q < tmin) {
        *p = encode_digit(q, upper);
        return p + 1;
    }
    if (q < base) { // the second digit is the last, 0
        p[0] = digits[q];
        p[1] = encode_digit(0, upper);
        return p + 2;
    }
    const uint32_t rest = q - base;
    const uint32_t next = rest / first_pair_count;
    const std::array<char, 2> &pair = first_pairs[rest - next * first_pair_count];
    p[0] = pair[0];
    p[1] = pair[1];
    return put_tail(p + 2, next, upper);
}
static_assert([] {
    for (const uint32_t q : {0u, 1u, 25u, 34u, 35u, 36u, 37u, 70u, 71u, 1260u, 1261u, 1224u + 36,
                             31885u, 31886u, 32000u, 1000000u, maxint - 1, maxint}) {
        for (const bool upper : {false, true}) {
            char mine[max_digits] = {};
            char general[max_digits] = {};
            const auto length = static_cast<uint32_t>(put_first(mine, q, upper) - mine);
            if (length != put_number(q, upper, initial_bias, general)) {
                return false;
            }
            for (uint32_t j = 0; j < length; ++j) {
                if (mine[j] != general[j]) {
                    return false;
                }
            }
        }
    }
    return true;
}());

// A later number whose first digit has the threshold t, from 1 to tmax, and
// every later one tmax.
inline char *put_later(char *p, uint32_t q, bool upper, uint32_t t) {
    if (t < tmax) {
        if (q < t) {
            *p++ = encode_digit(q, upper);
            return p;
        }
        const Quotient digit = divide_among(q - t, base - t);
        *p++ = digits[t + digit.remainder];
        q = digit.quotient;
    }
    return put_tail(p, q, upper);
}

// ---- Reading ---------------------------------------------------------------

struct Read {
    punycode_status status;
    uint32_t in; // characters read
    uint64_t i;  // i with the number added
};

// The digits of a number from a position value of bias + tmax on, where
// every threshold is tmax, at weight w, added to i. In 64 bits neither the
// sum nor the weight can pass 2^64; each is held against maxint where the
// RFC checks it: after each digit the sum, before the next one the weight.
inline Read read_tail(const char input[], uint32_t input_length, uint32_t in, uint64_t i,
                      uint64_t w) {
    for (;;) {
        if (in >= input_length) {
            return {PUNYCODE_BAD_INPUT, in, i};
        }
        const uint32_t digit = decode_digit(input[in++]);
        if (digit < tmax) {
            i += digit * w;
            return {i > maxint ? PUNYCODE_OVERFLOW : PUNYCODE_SUCCESS, in, i};
        }
        if (digit >= base) {
            return {PUNYCODE_BAD_INPUT, in, i};
        }
        i += digit * w;
        w *= base - tmax;
        if ((i | w) > maxint) {
            return {PUNYCODE_OVERFLOW, in, i};
        }
    }
}

// A number at any bias, digit by digit, added to i.
[[gnu::noinline]] inline Read read_general(const char input[], uint32_t input_length, uint32_t in,
                                           uint64_t i, uint32_t bias) {
    uint64_t w = 1;
    for (uint32_t k = base;; k += base) {
        if (in >= input_length) {
            return {PUNYCODE_BAD_INPUT, in, i};
        }
        const uint32_t digit = decode_digit(input[in++]);
        if (digit >= base) {
            return {PUNYCODE_BAD_INPUT, in, i};
        }
        i += digit * w;
        if (i > maxint) {
            return {PUNYCODE_OVERFLOW, in, i};
        }
        const uint32_t t = k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
        if (digit < t) {
            return {PUNYCODE_SUCCESS, in, i};
        }
        w *= base - t;
        if (w > maxint) {
            return {PUNYCODE_OVERFLOW, in, i};
        }
    }
}

// The first number, from input[in] on (in below input_length), at the
// initial bias: two digits at tmin, then tmax; nothing overflows before the
// tail.
inline Read read_first(const char input[], uint32_t input_length, uint32_t in) {
    static_assert(2 * base <= initial_bias && 3 * base >= initial_bias + tmax);
    const uint32_t d0 = decode_digit(input[in++]);
    if (d0 >= base) {
        return {PUNYCODE_BAD_INPUT, in, 0};
    }
    if (d0 < tmin) {
        return {PUNYCODE_SUCCESS, in, d0};
    }
    if (in >= input_length) {
        return {PUNYCODE_BAD_INPUT, in, 0};
    }
    const uint32_t d1 = decode_digit(input[in++]);
    if (d1 >= base) {
        return {PUNYCODE_BAD_INPUT, in, 0};
    }
    const uint64_t sum = d0 + uint64_t{d1} * (base - tmin);
    return d1 < tmin ? Read{PUNYCODE_SUCCESS, in, sum}
                     : read_tail(input, input_length, in, sum, (base - tmin) * (base - tmin));
}

} // namespace idna::punycode
