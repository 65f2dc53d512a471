// SPDX-License-Identifier: MIT
// The arithmetic of Punycode (RFC 3492) that the encoders and decoders
// share: the parameters of its section 5, the bias adaptation of section
// 6.1 in the forms the variants use, the divisions that stand in for the
// slow hardware division, and the values of the digits. Each shortcut is
// held against the plain formula at compile time, at the edges of its
// range: what builds is proved for the values that matter.
//
// An overflow check asks whether a sum or product would exceed 2^32 - 1;
// the variants ask the compiler's overflow built-ins, or add in 64 bits,
// which answers exactly that without the divisions of the RFC's form of
// the same tests (reference.cpp keeps those).
#pragma once

#include "punycode.h"

#include <array>
#include <cstdint>

namespace idna::punycode {

inline constexpr uint32_t base = 36;
inline constexpr uint32_t tmin = 1;
inline constexpr uint32_t tmax = 26;
inline constexpr uint32_t skew = 38;
inline constexpr uint32_t damp = 700;
inline constexpr uint32_t initial_bias = 72;
inline constexpr uint32_t initial_n = 0x80;
inline constexpr char delimiter = '-';
inline constexpr uint32_t maxint = UINT32_MAX;
inline constexpr uint32_t adapt_limit = (base - tmin) * tmax / 2; // 455

constexpr bool is_basic(uint32_t c) {
    return c < 0x80;
}
constexpr bool is_upper(uint32_t c) {
    return c - 'A' < 26;
}
constexpr bool is_lower(uint32_t c) {
    return c - 'a' < 26;
}

// The last step of the bias adaptation, (base - tmin + 1) * delta / (delta +
// skew), for every delta the loop before it can leave.
inline constexpr auto adapt_tail = [] {
    std::array<uint8_t, adapt_limit + 1> table{};
    for (uint32_t delta = 0; delta <= adapt_limit; ++delta) {
        table[delta] = static_cast<uint8_t>((base - tmin + 1) * delta / (delta + skew));
    }
    return table;
}();

// A quotient with its remainder.
struct Quotient {
    uint32_t quotient;
    uint32_t remainder;
};

#if defined(__SIZEOF_INT128__)
inline constexpr auto reciprocals = [] {
    std::array<uint64_t, 64> table{};
    for (uint32_t d = 2; d < table.size(); ++d) {
        table[d] = UINT64_MAX / d + 1;
    }
    return table;
}();
#endif

// The place of a number among out + 1 places: the quotient and remainder of
// i by d, through the reciprocal of ceil(2^32 / d) where i is small, d up
// to 64 (c * d = 2^32 + e with e < d, and i * e < 2^32 keeps the error
// below the fraction that would carry).
inline constexpr auto place_reciprocals = [] {
    std::array<uint64_t, 65> table{};
    for (uint32_t d = 1; d < table.size(); ++d) {
        table[d] = ((uint64_t{1} << 32) + d - 1) / d;
    }
    return table;
}();
inline constexpr uint32_t place_limit = uint32_t{1} << 26;
static_assert(uint64_t{place_limit} * 63 <= uint64_t{1} << 32);
constexpr Quotient place_of(uint32_t i, uint32_t d) {
    if (i < place_limit && d < place_reciprocals.size()) {
        const auto quotient = static_cast<uint32_t>(i * place_reciprocals[d] >> 32);
        return {quotient, i - quotient * d};
    }
    return {i / d, i % d};
}
static_assert([] {
    for (uint32_t d = 1; d <= 70; ++d) {
        for (const uint32_t i : {0u, 1u, d - 1, d, place_limit - 1, (place_limit - 1) / d * d,
                                 (place_limit - 1) / d * d - 1, place_limit, maxint}) {
            const Quotient q = place_of(i, d);
            if (q.quotient != i / d || q.remainder != i % d) {
                return false;
            }
        }
    }
    return true;
}());

// Bias adaptation after each delta (RFC 3492 section 6.1). adapt_end is its
// last part, from the damped delta with its share for the code points added.
constexpr uint32_t adapt_end(uint32_t delta) {
    uint32_t k = 0;
    while (delta > adapt_limit) {
        delta /= base - tmin;
        k += base;
    }
    return k + adapt_tail[delta];
}
constexpr uint32_t adapt(uint32_t delta, uint32_t numpoints, bool firsttime) {
    delta = firsttime ? delta / damp : delta / 2;
    return adapt_end(delta + place_of(delta, numpoints).quotient);
}

// The quotient and remainder of a by d, for 2 <= d < 64: the counts of
// code points and the digits' weights. With a 128-bit product the quotient
// is the high half of c * a, c = ceil(2^64 / d) (reciprocals). Since c * d
// = 2^64 + e with 0 <= e < d, c * a / 2^64 = a / d + a e / (d 2^64); the
// fraction of a / d is at most (d - 1) / d, and a e < 2^32 * 64 < 2^64
// keeps the added part below 1 / d, so the high half is floor(a / d) for
// every 32-bit a. Without the product, place_of does the work.
constexpr Quotient divide_among(uint32_t a, uint32_t d) {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 wide;
    const auto quotient = static_cast<uint32_t>(wide{reciprocals[d]} * a >> 64);
    return {quotient, a - quotient * d};
#else
    return place_of(a, d);
#endif
}
static_assert([] {
    for (uint32_t d = 2; d < 64; ++d) {
        for (const uint32_t a : {0u, 1u, d - 1, d, d + 1, 35 * d - 1, 35 * d, maxint / d * d - 1,
                                 maxint / d * d, maxint - 1, maxint}) {
            const Quotient r = divide_among(a, d);
            if (r.quotient != a / d || r.remainder != a % d) {
                return false;
            }
        }
    }
    return true;
}());

// The damped later delta with its share for 2 to 63 code points added.
constexpr uint32_t later_share(uint32_t delta, uint32_t numpoints) {
    delta /= 2;
    return delta + divide_among(delta, numpoints).quotient;
}
static_assert([] {
    for (uint32_t d = 2; d < 64; ++d) {
        for (const uint32_t delta : {0u, 1u, 2u, 910u, 911u, 912u, 31850u, maxint}) {
            if (adapt_end(later_share(delta, d)) != adapt(delta, d, false)) {
                return false;
            }
        }
    }
    return true;
}());

// The damped first delta with its share for 1 to 63 code points added.
constexpr uint32_t first_share(uint32_t delta, uint32_t numpoints) {
    delta /= damp;
    return delta + (numpoints == 1 ? delta : divide_among(delta, numpoints).quotient);
}
static_assert([] {
    for (uint32_t d = 1; d < 64; ++d) {
        for (const uint32_t delta : {0u, 1u, 699u, 700u, 1400u, 318500u, maxint}) {
            if (adapt_end(first_share(delta, d)) != adapt(delta, d, true)) {
                return false;
            }
        }
    }
    return true;
}());

// The bias that adapt_end gives, below base for every delta up to
// adapt_limit, as the threshold of the first digit of the next number,
// threshold(base, bias): every later digit of that number is at tmax.
inline constexpr auto first_thresholds = [] {
    std::array<uint8_t, adapt_limit + 1> table{};
    for (uint32_t delta = 0; delta <= adapt_limit; ++delta) {
        const uint32_t bias = adapt_end(delta);
        table[delta] = static_cast<uint8_t>(base - bias < tmax ? base - bias : tmax);
    }
    return table;
}();
static_assert(adapt_end(adapt_limit) < base && adapt_end(adapt_limit + 1) >= base &&
              first_thresholds[0] == tmax && first_thresholds[adapt_limit] == base - 33);

// The bias after a number, as the encoder and the short texts' decoder keep
// it: below base, as the threshold t of the next number's first digit, else
// t is 0 and the bias itself is kept.
struct next_bias {
    uint32_t t = 0;
    uint32_t bias = 0;

    void adapt_to(uint32_t delta) {
        if (delta <= adapt_limit) {
            t = first_thresholds[delta];
        } else {
            t = 0;
            bias = adapt_end(delta);
        }
    }
};

// Digit value 0..35 to a..z, 0..9.
inline constexpr char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// The last digit of a number, which is always below tmax, a letter: upper
// case when asked.
constexpr char encode_digit(uint32_t d, bool upper) {
    return static_cast<char>('a' + d - (upper ? 'a' - 'A' : 0));
}

// A basic code point in the case its flag asks for; non-letters unchanged.
constexpr char encode_basic(uint32_t c, bool upper) {
    if (is_lower(c)) {
        c -= 32;
    }
    if (!upper && is_upper(c)) {
        c += 32;
    }
    return static_cast<char>(c);
}

// Character to digit value; base for anything that is no digit.
inline constexpr auto digit_values = [] {
    std::array<uint8_t, 256> table{};
    for (uint32_t c = 0; c < 256; ++c) {
        table[c] = c - '0' < 10  ? static_cast<uint8_t>(c - '0' + 26)
                   : is_upper(c) ? static_cast<uint8_t>(c - 'A')
                   : is_lower(c) ? static_cast<uint8_t>(c - 'a')
                                 : static_cast<uint8_t>(base);
    }
    return table;
}();

constexpr uint32_t decode_digit(char ch) {
    return digit_values[static_cast<unsigned char>(ch)];
}

static_assert(adapt(0, 1, true) == 0);
static_assert(adapt_tail[adapt_limit] == 33 && adapt_tail[1] == 0 && adapt_tail[2] == 1);
static_assert(encode_digit(0, false) == 'a' && encode_digit(25, true) == 'Z' &&
              encode_digit(tmax - 1, false) == digits[tmax - 1]);
static_assert(encode_basic('a', true) == 'A' && encode_basic('A', false) == 'a' &&
              encode_basic('-', true) == '-');
static_assert(decode_digit('A') == 0 && decode_digit('z') == 25 && decode_digit('0') == 26 &&
              decode_digit('9') == 35 && decode_digit('-') == base && decode_digit('\xE9') == base);

} // namespace idna::punycode
