// SPDX-License-Identifier: MIT
// Punycode (RFC 3492): Bootstring with the Punycode parameters, 32-bit
// overflow checks and the mixed-case annotation of its Appendix A.
//
// An overflow check asks whether a sum or product would exceed 2^32 - 1; the
// compiler's overflow built-ins answer exactly that, with 32-bit arithmetic
// and without the divisions of the RFC's form of the same tests.

#include "punycode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t base = 36;
constexpr uint32_t tmin = 1;
constexpr uint32_t tmax = 26;
constexpr uint32_t skew = 38;
constexpr uint32_t damp = 700;
constexpr uint32_t initial_bias = 72;
constexpr uint32_t initial_n = 0x80;
constexpr char delimiter = '-';
constexpr uint32_t maxint = UINT32_MAX;
constexpr uint32_t window = 4;                             // code points an insertion moves at once
constexpr uint32_t adapt_limit = (base - tmin) * tmax / 2; // 455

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
constexpr auto adapt_tail = [] {
    std::array<uint8_t, adapt_limit + 1> table{};
    for (uint32_t delta = 0; delta <= adapt_limit; ++delta) {
        table[delta] = static_cast<uint8_t>((base - tmin + 1) * delta / (delta + skew));
    }
    return table;
}();

// Quotient and remainder of a division by a divisor known only at run time,
// most often the small count of code points so far. Below 64 the quotient
// is the high half of c * a with c = ceil(2^64 / d), and the remainder the
// high half of (c * a mod 2^64) * d: exact for every 32-bit a once d >= 2,
// and two multiplications instead of a slow hardware division. For d = 1,
// c is stored as 0, which gives the remainder 0; the quotient is a.
struct Quotient {
    uint32_t quotient;
    uint32_t remainder;
};
#if defined(__SIZEOF_INT128__)
constexpr uint32_t small_divisors = 64;
constexpr auto reciprocals = [] {
    std::array<uint64_t, small_divisors> table{};
    for (uint32_t d = 2; d < small_divisors; ++d) {
        table[d] = UINT64_MAX / d + 1;
    }
    return table;
}();
#endif

constexpr Quotient divide(uint32_t a, uint32_t d) {
#if defined(__SIZEOF_INT128__)
    if (d < small_divisors) {
        __extension__ typedef unsigned __int128 wide;
        const uint64_t c = reciprocals[d];
        const auto quotient = static_cast<uint32_t>(wide{c} * a >> 64);
        return {d == 1 ? a : quotient, static_cast<uint32_t>(wide{c * a} * d >> 64)};
    }
#endif
    return {a / d, a % d};
}

// The place of a number among out + 1 places: the quotient and remainder of
// i by d, through the reciprocal of ceil(2^32 / d) where i is small, d up
// to 64 (c * d = 2^32 + e with e < d, and i * e < 2^32 keeps the error
// below the fraction that would carry).
constexpr auto place_reciprocals = [] {
    std::array<uint64_t, 65> table{};
    for (uint32_t d = 1; d < table.size(); ++d) {
        table[d] = ((uint64_t{1} << 32) + d - 1) / d;
    }
    return table;
}();
constexpr uint32_t place_limit = uint32_t{1} << 26;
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

// The quotient and remainder of a by d, for 2 <= d < 64: through the
// 64-bit reciprocal where a 128-bit product is at hand, else place_of.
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
        for (const uint32_t a :
             {0u, 1u, d - 1, d, d + 1, maxint / d * d - 1, maxint / d * d, maxint - 1, maxint}) {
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
constexpr auto first_thresholds = [] {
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
constexpr char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";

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
constexpr auto digit_values = [] {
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

// The edges of every small divisor: its multiples, their neighbours, and
// the largest dividends.
static_assert([] {
    for (uint32_t d = 1; d <= 64; ++d) {
        for (const uint32_t a : {0u, 1u, d - 1, d, d + 1, 35 * d - 1, 35 * d, maxint / d * d - 1,
                                 maxint / d * d, maxint - 1, maxint}) {
            const Quotient r = divide(a, d);
            if (r.quotient != a / d || r.remainder != a % d) {
                return false;
            }
        }
    }
    return true;
}());
static_assert(adapt(0, 1, true) == 0);
static_assert(adapt_tail[adapt_limit] == 33 && adapt_tail[1] == 0 && adapt_tail[2] == 1);
static_assert(encode_digit(0, false) == 'a' && encode_digit(25, true) == 'Z' &&
              encode_digit(tmax - 1, false) == digits[tmax - 1]);
static_assert(encode_basic('a', true) == 'A' && encode_basic('A', false) == 'a' &&
              encode_basic('-', true) == '-');
static_assert(decode_digit('A') == 0 && decode_digit('z') == 25 && decode_digit('0') == 26 &&
              decode_digit('9') == 35 && decode_digit('-') == base && decode_digit('\xE9') == base);

// The most digits a number takes, at any bias (checked below).
constexpr uint32_t max_digits = 10;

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
        const Quotient digit = divide(q - t, base - t);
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
constexpr uint32_t two_digit_limit = tmax + (base - tmax) * tmax;
constexpr auto two_digits = [] {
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

// x / 35 through a multiplication, exact while 33 x < 2^37 (3926827243 *
// 35 = 2^37 + 33), that is below by_35_limit; above it through a division.
constexpr uint32_t by_35_limit = 4164816771u;
static_assert(uint64_t{3926827243u} * 35 == (uint64_t{1} << 37) + 33 &&
              uint64_t{by_35_limit} * 33 < uint64_t{1} << 37 &&
              uint64_t{by_35_limit + 1} * 33 >= uint64_t{1} << 37);
constexpr uint32_t by_35(uint32_t x) {
    return x < by_35_limit ? static_cast<uint32_t>(uint64_t{x} * 3926827243u >> 37) : x / 35;
}
static_assert(by_35(by_35_limit - 1) == (by_35_limit - 1) / 35 && by_35(34) == 0 &&
              by_35(35) == 1 && by_35(maxint) == maxint / 35);

// The first two digits of each q from base on at the initial bias, both
// at tmin and neither the last, from (q - base) % 1225: q - base is 1225 (q
// - base) / 1225 + 35 (d1 - tmin) + d0 - tmin.
constexpr uint32_t first_pair_count = (base - tmin) * (base - tmin);
constexpr auto first_pairs = [] {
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

// Writes q at output[out] with put_number and moves out past it; false when
// the output is full before one of its digits, having written those before.
// Near the end of the room the digits are made apart and as many of them
// copied as fit, as if the room had been checked before each.
bool write_number(uint32_t q, bool upper, uint32_t bias, char output[], uint32_t &out,
                  uint32_t capacity) {
    const uint32_t room = capacity - out;
    if (room >= max_digits) {
        out += put_number(q, upper, bias, output + out);
        return true;
    }
    char apart[max_digits];
    const uint32_t length = put_number(q, upper, bias, apart);
    for (uint32_t j = 0; j < length && out < capacity; ++j) {
        output[out++] = apart[j];
    }
    return length <= room;
}

// Inputs up to this long are encoded from a list of their non-basic code
// points sorted by value; longer ones in a pass over the input per value.
constexpr uint32_t sorted_limit = 64;

// The encoder of RFC 3492 section 6.3 for inputs of any length: one pass
// per code point value m, the smallest not yet encoded, which also finds
// the next value. The code points below n are counted and added before the
// next number is written: a sum that would pass maxint is found before
// anything more is written, as if found at once.
[[gnu::noinline]] punycode_status encode_in_passes(uint32_t input_length, const uint32_t input[],
                                                   const unsigned char case_flags[],
                                                   uint32_t *output_length, char output[]) {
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

// encode_sorted for an output that may lack the room for the longest text:
// the text is made apart, and what the RFC's encoder writes copied out. It
// checks the room before each character, and before each basic code point
// keeps room for the delimiter too.
template <bool flagged>
[[gnu::noinline]] punycode_status encode_sorted_apart(uint32_t input_length, const uint32_t input[],
                                                      const unsigned char case_flags[],
                                                      uint32_t *output_length, char output[]) {
    const uint32_t capacity = *output_length;
    char text[sorted_limit * max_digits + 1];
    uint32_t length = 0;
    punycode_status status = encode_sorted<flagged>(input_length, input, case_flags, text, length);
    uint32_t b = 0;
    for (uint32_t j = 0; j < input_length; ++j) {
        b += is_basic(input[j]);
    }
    uint32_t written = length;
    if (b > 0 && b >= capacity) {
        status = PUNYCODE_BIG_OUTPUT;
        written = capacity > 0 ? capacity - 1 : 0;
    } else if (length > capacity) {
        status = PUNYCODE_BIG_OUTPUT;
        written = capacity;
    }
    if (written > 0) { // an output of no room may be null
        std::memcpy(output, text, written);
    }
    if (status == PUNYCODE_SUCCESS) {
        *output_length = length;
    }
    return status;
}

// encode_sorted with case flags, into an output with room for the longest
// text: apart from the encoder without them, whose code it would crowd.
[[gnu::noinline]] punycode_status encode_flagged(uint32_t input_length, const uint32_t input[],
                                                 const unsigned char case_flags[],
                                                 uint32_t *output_length, char output[]) {
    uint32_t length = 0;
    const punycode_status status =
        encode_sorted<true>(input_length, input, case_flags, output, length);
    if (status == PUNYCODE_SUCCESS) {
        *output_length = length;
    }
    return status;
}

} // namespace

punycode_status punycode_encode(uint32_t input_length, const uint32_t input[],
                                const unsigned char case_flags[], uint32_t *output_length,
                                char output[]) {
    if (input_length > sorted_limit) {
        return encode_in_passes(input_length, input, case_flags, output_length, output);
    }
    // No text is longer than a number of max_digits per code point and the
    // delimiter.
    if (*output_length < input_length * max_digits + 1) {
        return case_flags ? encode_sorted_apart<true>(input_length, input, case_flags,
                                                      output_length, output)
                          : encode_sorted_apart<false>(input_length, input, case_flags,
                                                       output_length, output);
    }
    if (case_flags) {
        return encode_flagged(input_length, input, case_flags, output_length, output);
    }
    uint32_t length = 0;
    const punycode_status status =
        encode_sorted<false>(input_length, input, case_flags, output, length);
    if (status == PUNYCODE_SUCCESS) {
        *output_length = length;
    }
    return status;
}

namespace {

// One past the last delimiter in input[0..length), or 0: eight characters at
// a time, each compared with the delimiter without a carry between them.
constexpr uint64_t delimiters_in(uint64_t block) {
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    const uint64_t x = block ^ (0x0101010101010101u * static_cast<unsigned char>(delimiter));
    return ~(((x & low7) + low7) | x | low7); // the high bit of each delimiter
}
inline uint32_t after_last_delimiter(const char input[], uint32_t length) {
    static_assert(std::endian::native == std::endian::little);
    uint32_t end = length;
    for (; end >= 8; end -= 8) {
        uint64_t block;
        std::memcpy(&block, input + end - 8, sizeof block);
        if (const uint64_t found = delimiters_in(block)) {
            return end - static_cast<uint32_t>(std::countl_zero(found)) / 8;
        }
    }
    if (end >= 4) {
        // The first and the last four characters, overlapping.
        uint32_t head;
        uint32_t tail;
        std::memcpy(&head, input, sizeof head);
        std::memcpy(&tail, input + end - 4, sizeof tail);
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
[[gnu::noinline]] Read read_general(const char input[], uint32_t input_length, uint32_t in,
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

#if defined(__SSE2__)
// Texts this long or shorter whose first 16 bytes lie within one page are
// decoded by decode_short, without case flags and into room for at least one
// code point per character.
constexpr uint32_t short_limit = 16;
inline bool fits_short(uint32_t length, const char input[]) {
    constexpr uintptr_t page = 4096;
    return length - 1 < short_limit &&
           (reinterpret_cast<uintptr_t>(input) & (page - 1)) <= page - short_limit;
}

// Four basic characters at input to code points at output.
inline void widen4(const char input[], uint32_t output[]) {
    int32_t four;
    std::memcpy(&four, input, sizeof four);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(four);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(output),
                     _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}

// The 16 bytes from input, of which the first length are the text; what
// follows it in its page is read too. The sanitizers would take those
// bytes for reads out of bounds: under them only the text is read.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PUNYCODE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PUNYCODE_SANITIZED 1
#endif
inline __m128i block_of(const char input[], uint32_t length) {
#if defined(PUNYCODE_SANITIZED)
    char bytes[short_limit] = {};
    std::memcpy(bytes, input, length);
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
#else
    static_cast<void>(length);
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(input));
#endif
}

// The decoder for a text of 1 to short_limit characters that fits_short
// takes. Its 16 bytes are read in one SSE2 block, the bytes past the text
// masked away, which finds the last delimiter and the bytes of 0x80 and
// above. The rest reads the text itself, a character at a time: a read of a
// byte from a copy of the block made here would wait for the copy to reach
// the cache. Everything written, and every status, is as decode<false,
// true> gives.
[[gnu::noinline]] punycode_status decode_short(uint32_t input_length, const char input[],
                                               uint32_t *output_length, uint32_t output[]) {
    // The block with the bytes past the text made NULs, 16 bytes of 0xFF
    // and 16 NULs read from where they keep input_length of the bytes.
    static constexpr auto keep = [] {
        std::array<unsigned char, 2 * short_limit> bytes{};
        for (uint32_t j = 0; j < short_limit; ++j) {
            bytes[j] = 0xFF;
        }
        return bytes;
    }();
    const __m128i block = _mm_and_si128(block_of(input, input_length),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                            keep.data() + short_limit - input_length)));
    const auto delimiters =
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(delimiter))));
    const auto high = static_cast<uint32_t>(_mm_movemask_epi8(block));

    // The basic part, in blocks of 4 when it is all basic and that long.
    const uint32_t after =
        delimiters != 0 ? 32 - static_cast<uint32_t>(std::countl_zero(delimiters)) : 0;
    const uint32_t b = after > 0 ? after - 1 : 0;
    if (b >= 4 && (high & ((uint32_t{1} << b) - 1)) == 0) {
        for (uint32_t j = 0; j + 4 <= b; j += 4) {
            widen4(input + j, output + j);
        }
        widen4(input + b - 4, output + b - 4);
    } else {
        for (uint32_t j = 0; j < b; ++j) {
            const auto c = static_cast<unsigned char>(input[j]);
            if (!is_basic(c)) {
                return PUNYCODE_BAD_INPUT;
            }
            output[j] = c;
        }
    }
    uint32_t in = b > 0 ? after : 0;
    if (in == input_length) {
        *output_length = b;
        return PUNYCODE_SUCCESS;
    }

    // Each number gives a code point and its place among the out + 1
    // places; the code points from there on move up one. Two to window of
    // them move as two pairs, the first two and the last two, which overlap
    // where fewer than four move; nothing past out is written. Each is read
    // on its own: a wider read of code points stored one by one, or by
    // stores that it straddles, waits for them to reach the cache.
    uint32_t out = b;
    uint32_t n = initial_n;
    uint32_t at;
    const auto insert = [&] {
        const uint32_t moving = out - at;
        if (moving <= 1) {
            output[out] = output[at]; // when none moves, overwritten below
        } else if (moving <= window) {
            const uint32_t first = output[at];
            const uint32_t second = output[at + 1];
            const uint32_t before_last = output[out - 2];
            const uint32_t last = output[out - 1];
            output[at + 1] = first;
            output[at + 2] = second;
            output[out - 1] = before_last;
            output[out] = last;
        } else {
            for (uint32_t j = out; j > at; --j) {
                output[j] = output[j - 1];
            }
        }
        output[at] = n;
        ++out;
    };

    // The first number, at the initial bias.
    const Read first = read_first(input, input_length, in);
    if (first.status != PUNYCODE_SUCCESS) {
        return first.status;
    }
    in = first.in;
    // The bias after each number but the last.
    next_bias kept;
    {
        // The bias after the last number is of no use.
        const auto value = static_cast<uint32_t>(first.i);
        if (out == 0) {
            // The only place: nothing moves.
            if (in < input_length) {
                kept.adapt_to(first_share(value, 1));
            }
            if (__builtin_add_overflow(n, value, &n)) {
                return PUNYCODE_OVERFLOW;
            }
            at = 0;
            output[0] = n;
            out = 1;
        } else {
            if (in < input_length) {
                kept.adapt_to(first_share(value, out + 1));
            }
            const Quotient place = divide_among(value, out + 1);
            if (__builtin_add_overflow(n, place.quotient, &n)) {
                return PUNYCODE_OVERFLOW;
            }
            at = place.remainder;
            insert();
        }
    }

    // The later numbers, from one past the last insertion, among at least
    // two places.
    while (in < input_length) {
        const uint32_t i = at + 1;
        const auto [t, bias] = kept;
        Read number;
        if (t != 0) {
            const uint32_t d0 = decode_digit(input[in]);
            if (d0 >= base) {
                return PUNYCODE_BAD_INPUT;
            }
            number = d0 < t ? Read{PUNYCODE_SUCCESS, in + 1, uint64_t{i} + d0}
                            : read_tail(input, input_length, in + 1, uint64_t{i} + d0, base - t);
        } else {
            number = read_general(input, input_length, in, i, bias);
        }
        if (number.status != PUNYCODE_SUCCESS) {
            return number.status;
        }
        in = number.in;
        const auto value = static_cast<uint32_t>(number.i);
        const uint32_t points = out + 1;
        if (in < input_length) {
            kept.adapt_to(later_share(value - i, points));
        }
        const Quotient place = divide_among(value, points);
        if (__builtin_add_overflow(n, place.quotient, &n)) {
            return PUNYCODE_OVERFLOW;
        }
        at = place.remainder;
        insert();
    }
    *output_length = out;
    return PUNYCODE_SUCCESS;
}
#endif

template <bool flagged, bool roomy>
[[gnu::noinline]] punycode_status decode(uint32_t input_length, const char input[],
                                         uint32_t *output_length, uint32_t output[],
                                         unsigned char case_flags[]) {
    // Each code point takes a character at least: a caller may give an
    // output as long as the input alone, whatever the capacity says. With
    // that much room (roomy) the output never runs out of it.
    const uint32_t capacity = roomy ? input_length : *output_length;
    const uint32_t room = roomy ? input_length : std::min(capacity, input_length);

    // Everything before the last delimiter is copied as basic code points.
    uint32_t b = after_last_delimiter(input, input_length);
    b = b > 0 ? b - 1 : 0;
    if (!roomy && b > capacity) {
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
        if (!roomy && out >= capacity) {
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

punycode_status punycode_decode(uint32_t input_length, const char input[], uint32_t *output_length,
                                uint32_t output[], unsigned char case_flags[]) {
#if defined(__SSE2__)
    if (case_flags == nullptr && *output_length >= input_length &&
        fits_short(input_length, input)) {
        return decode_short(input_length, input, output_length, output);
    }
#endif
    if (*output_length >= input_length) {
        return case_flags != nullptr
                   ? decode<true, true>(input_length, input, output_length, output, case_flags)
                   : decode<false, true>(input_length, input, output_length, output, case_flags);
    }
    return case_flags != nullptr
               ? decode<true, false>(input_length, input, output_length, output, case_flags)
               : decode<false, false>(input_length, input, output_length, output, case_flags);
}
