// SPDX-License-Identifier: MIT
// The decoder for texts of any length, with or without case flags, into
// any capacity: RFC 3492 section 6.2, each code point inserted in place.

#include "punycode/variants.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace idna::punycode {

namespace {

// One past the last delimiter in input[0..length), or 0: eight characters at
// a time, each compared with the delimiter without a carry between them.
constexpr uint64_t delimiters_in(uint64_t block) {
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    const uint64_t x = block ^ (0x0101010101010101u * static_cast<unsigned char>(delimiter));
    return ~(((x & low7) + low7) | x | low7); // the high bit of each delimiter
}
inline uint32_t after_last_delimiter(const char input[], uint32_t length) {
    uint32_t end = length;
    for (; end >= 8; end -= 8) {
        const auto block = blocks::load_little<uint64_t>(input + end - 8);
        if (const uint64_t found = delimiters_in(block)) {
            return end - static_cast<uint32_t>(std::countl_zero(found)) / 8;
        }
    }
    if (end >= 4) {
        // The first and the last four characters, overlapping.
        const auto head = blocks::load_little<uint32_t>(input);
        const auto tail = blocks::load_little<uint32_t>(input + end - 4);
        if (const uint64_t found = delimiters_in(uint64_t{tail} << 32 | head)) {
            const auto at = 8 - static_cast<uint32_t>(std::countl_zero(found)) / 8;
            return at > 4 ? end - 8 + at : at;
        }
        return 0;
    }
    while (end > 0 && input[end - 1] != delimiter) {
        --end;
    }
    return end;
}

template <bool flagged, bool in_room>
punycode_status decode(uint32_t input_length, const char input[], uint32_t *output_length,
                       uint32_t output[], unsigned char case_flags[]) {
    // Each code point takes a character at least: a caller may give an
    // output as long as the input alone, whatever the capacity says. With
    // that much room (in_room) the output never runs out of it.
    const uint32_t capacity = in_room ? input_length : *output_length;
    const uint32_t room = in_room ? input_length : std::min(capacity, input_length);

    // Everything before the last delimiter is copied as basic code points.
    uint32_t b = after_last_delimiter(input, input_length);
    b = b > 0 ? b - 1 : 0;
    if (!in_room && b > capacity) {
        return PUNYCODE_BIG_OUTPUT;
    }
    uint32_t out = 0;
    for (; out < b; ++out) {
        const auto c = static_cast<unsigned char>(input[out]);
        if (flagged) {
            case_flags[out] = is_upper(c);
        }
        if (!is_basic(c)) {
            return PUNYCODE_BAD_INPUT;
        }
        output[out] = c;
    }

    uint32_t in = b > 0 ? b + 1 : 0;
    if (in == input_length) {
        *output_length = out;
        return PUNYCODE_SUCCESS;
    }
    uint32_t n = initial_n;
    uint32_t bias = initial_bias;
    uint64_t oldi = 0;
    Read number = read_first(input, input_length, in);
    for (;;) {
        if (number.status != PUNYCODE_SUCCESS) {
            return number.status;
        }
        in = number.in;
        const auto i = static_cast<uint32_t>(number.i);
        if (in < input_length) { // the bias after the last number is of no use
            bias = adapt(static_cast<uint32_t>(i - oldi), out + 1, oldi == 0);
        }
        const Quotient place = place_of(i, out + 1);
        if (__builtin_add_overflow(n, place.quotient, &n)) {
            return PUNYCODE_OVERFLOW;
        }
        if (!in_room && out >= capacity) {
            return PUNYCODE_BIG_OUTPUT;
        }
        const uint32_t at = place.remainder;

        // The moves are short. The code points move as a fixed window where
        // the room allows, which costs less than a loop whose length cannot
        // be foreseen; the window may carry unused values from past out
        // along. The flags, wanted for traces only, move in a loop.
        if (flagged) {
            for (uint32_t j = out; j > at; --j) {
                case_flags[j] = case_flags[j - 1];
            }
            case_flags[at] = is_upper(static_cast<unsigned char>(input[in - 1]));
        }
        if (out - at <= window && room - at > window) {
            uint32_t moved[window];
            std::memcpy(moved, output + at, sizeof moved);
            std::memcpy(output + at + 1, moved, sizeof moved);
        } else {
            for (uint32_t j = out; j > at; --j) {
                output[j] = output[j - 1];
            }
        }
        output[at] = n;
        ++out;
        if (in >= input_length) {
            break;
        }

        // A later number from one past the insertion.
        oldi = at + 1;
        if (bias < base) {
            // The first digit's threshold is threshold(base, bias), every
            // later one tmax.
            const uint32_t t = base - bias < tmax ? base - bias : tmax;
            const uint32_t d0 = decode_digit(input[in++]);
            if (d0 >= base) {
                return PUNYCODE_BAD_INPUT;
            }
            const uint64_t sum = oldi + d0;
            if (sum > maxint) {
                return PUNYCODE_OVERFLOW;
            }
            number = d0 < t ? Read{PUNYCODE_SUCCESS, in, sum}
                            : read_tail(input, input_length, in, sum, base - t);
        } else {
            number = read_general(input, input_length, in, oldi, bias);
        }
    }
    *output_length = out;
    return PUNYCODE_SUCCESS;
}

} // namespace

punycode_status decode_general_checked(uint32_t input_length, const char input[],
                                       uint32_t *output_length, uint32_t output[],
                                       unsigned char case_flags[]) {
    return decode<false, false>(input_length, input, output_length, output, case_flags);
}

punycode_status decode_general_checked_flags(uint32_t input_length, const char input[],
                                             uint32_t *output_length, uint32_t output[],
                                             unsigned char case_flags[]) {
    return decode<true, false>(input_length, input, output_length, output, case_flags);
}

punycode_status decode_general_in_room(uint32_t input_length, const char input[],
                                       uint32_t *output_length, uint32_t output[],
                                       unsigned char case_flags[]) {
    return decode<false, true>(input_length, input, output_length, output, case_flags);
}

punycode_status decode_general_in_room_flags(uint32_t input_length, const char input[],
                                             uint32_t *output_length, uint32_t output[],
                                             unsigned char case_flags[]) {
    return decode<true, true>(input_length, input, output_length, output, case_flags);
}

} // namespace idna::punycode
