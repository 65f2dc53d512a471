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
#include <cstdint>
#include <cstring>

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

// Bias adaptation after each delta (RFC 3492 section 6.1).
constexpr uint32_t adapt(uint32_t delta, uint32_t numpoints, bool firsttime) {
    delta = firsttime ? delta / damp : delta / 2;
    delta += divide(delta, numpoints).quotient;
    uint32_t k = 0;
    while (delta > adapt_limit) {
        delta /= base - tmin;
        k += base;
    }
    return k + adapt_tail[delta];
}

// Digit value 0..35 to a..z, 0..9.
constexpr char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// The last digit of a number, upper case when asked (it is always below 26).
constexpr char encode_digit(uint32_t d, bool upper) {
    return static_cast<char>(upper ? digits[d] - 32 : digits[d]);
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
              encode_digit(26, false) == '0' && encode_digit(35, false) == '9');
static_assert(encode_basic('a', true) == 'A' && encode_basic('A', false) == 'a' &&
              encode_basic('-', true) == '-');
static_assert(decode_digit('A') == 0 && decode_digit('z') == 25 && decode_digit('0') == 26 &&
              decode_digit('9') == 35 && decode_digit('-') == base && decode_digit('\xE9') == base);

struct Written {
    bool done; // false when the output was full before a digit
    uint32_t out;
};

// Writes q at output[out] as a generalised variable-length integer (RFC 3492
// section 3.3) for the current bias, its last digit upper case when asked.
// The room for each character is checked before it, the last one included.
// The threshold of the digit at position value k (36, 72, ...) is tmin while
// k <= bias, tmax from k >= bias + tmax on and k - bias between, which
// makes at most one digit: the two common ones divide by constants.
constexpr Written write_number(uint32_t q, bool upper, uint32_t bias, char output[], uint32_t out,
                               uint32_t capacity) {
    uint32_t k = base;
    for (; k <= bias; k += base) {
        if (out >= capacity) {
            return {false, out};
        }
        if (q < tmin) {
            output[out++] = encode_digit(q, upper);
            return {true, out};
        }
        output[out++] = digits[tmin + (q - tmin) % (base - tmin)];
        q = (q - tmin) / (base - tmin);
    }
    if (k < bias + tmax) {
        if (out >= capacity) {
            return {false, out};
        }
        const uint32_t t = k - bias;
        if (q < t) {
            output[out++] = encode_digit(q, upper);
            return {true, out};
        }
        const Quotient digit = divide(q - t, base - t);
        output[out++] = digits[t + digit.remainder];
        q = digit.quotient;
    }
    for (;;) {
        if (out >= capacity) {
            return {false, out};
        }
        if (q < tmax) {
            output[out++] = encode_digit(q, upper);
            return {true, out};
        }
        output[out++] = digits[tmax + (q - tmax) % (base - tmax)];
        q = (q - tmax) / (base - tmax);
    }
}

struct Read {
    punycode_status status;
    uint32_t in; // characters read
    uint32_t i;  // i with the number added
};

// Reads a generalised variable-length integer (RFC 3492 section 3.3) at
// input[in] for the current bias and adds it to i, with the thresholds in
// the phases of write_number.
constexpr Read read_number(const char input[], uint32_t input_length, uint32_t in, uint32_t i,
                           uint32_t bias) {
    Read result{PUNYCODE_SUCCESS, in, i};
    uint32_t w = 1;
    // One digit at threshold t; true while the number goes on.
    const auto digit_at = [&](uint32_t t) {
        if (result.in >= input_length) {
            result.status = PUNYCODE_BAD_INPUT;
            return false;
        }
        const uint32_t digit = decode_digit(input[result.in++]);
        if (digit >= base) {
            result.status = PUNYCODE_BAD_INPUT;
            return false;
        }
        uint32_t part;
        if (__builtin_mul_overflow(digit, w, &part) ||
            __builtin_add_overflow(result.i, part, &result.i)) {
            result.status = PUNYCODE_OVERFLOW;
            return false;
        }
        if (digit < t) {
            return false;
        }
        if (__builtin_mul_overflow(w, base - t, &w)) {
            result.status = PUNYCODE_OVERFLOW;
            return false;
        }
        return true;
    };
    uint32_t k = base;
    for (; k <= bias; k += base) {
        if (!digit_at(tmin)) {
            return result;
        }
    }
    if (k < bias + tmax && !digit_at(k - bias)) {
        return result;
    }
    while (digit_at(tmax)) {
    }
    return result;
}

} // namespace

punycode_status punycode_encode(uint32_t input_length, const uint32_t input[],
                                const unsigned char case_flags[], uint32_t *output_length,
                                char output[]) {
    const uint32_t capacity = *output_length;
    uint32_t out = 0;

    // The basic code points. Of the others, for the passes below: the
    // smallest, how often it comes, where and after how many basic ones,
    // and the next larger value; the largest, how often it comes and where.
    uint32_t m = maxint;
    uint32_t m_count = 0;
    uint32_t m_at = 0;
    uint32_t m_basic_before = 0;
    uint32_t second = maxint;
    uint32_t top = 0;
    uint32_t top_count = 0;
    uint32_t top_at = 0;
    for (uint32_t j = 0; j < input_length; ++j) {
        const uint32_t c = input[j];
        if (!is_basic(c)) {
            const bool below = c < m;
            second = below ? m : c != m && c < second ? c : second;
            m_count = below ? 1 : m_count + (c == m);
            m_at = below ? j : m_at;
            m_basic_before = below ? out : m_basic_before;
            m = below ? c : m;
            top_count = c > top ? 1 : top_count + (c == top);
            top_at = c >= top ? j : top_at;
            top = c > top ? c : top;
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

    // One pass per code point value m, the smallest not yet encoded; the pass
    // finds the next value. The code points below n are counted and added
    // before the next number is written: a sum that would pass maxint is
    // found before anything more is written, as if found at once.
    uint32_t n = initial_n;
    uint32_t delta = 0;
    uint32_t bias = initial_bias;
    // Writes the number of the code point at position j; false when the
    // output is full.
    const auto write_at = [&](uint32_t j) {
        const Written number =
            write_number(delta, case_flags && case_flags[j] != 0, bias, output, out, capacity);
        out = number.out;
        return number.done;
    };
    for (uint32_t h = b; h < input_length;) {
        uint32_t step;
        if (__builtin_mul_overflow(m - n, h + 1, &step) ||
            __builtin_add_overflow(delta, step, &delta)) {
            return PUNYCODE_OVERFLOW;
        }
        n = m;
        if (n == top && top_count == 1) {
            // The last pass, for a value that comes once: every other code
            // point is below it. Nothing after its number can overflow.
            if (__builtin_add_overflow(delta, top_at, &delta)) {
                return PUNYCODE_OVERFLOW;
            }
            if (!write_at(top_at)) {
                return PUNYCODE_BIG_OUTPUT;
            }
            break;
        }
        if (h == b && m_count == 1) {
            // The first pass, for a value that comes once: the basic code
            // points are those below it.
            if (__builtin_add_overflow(delta, m_basic_before, &delta)) {
                return PUNYCODE_OVERFLOW;
            }
            if (!write_at(m_at)) {
                return PUNYCODE_BIG_OUTPUT;
            }
            bias = adapt(delta, h + 1, true);
            ++h;
            delta = b - m_basic_before + 1;
            ++n;
            m = second;
            continue;
        }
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
            if (!write_at(j)) {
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

punycode_status punycode_decode(uint32_t input_length, const char input[], uint32_t *output_length,
                                uint32_t output[], unsigned char case_flags[]) {
    const uint32_t capacity = *output_length;
    // Each code point takes a character at least: a caller may give an
    // output as long as the input alone, whatever the capacity says.
    const uint32_t room = std::min(capacity, input_length);
    uint32_t n = initial_n;
    uint32_t i = 0;
    uint32_t bias = initial_bias;
    uint32_t out = 0;

    // Everything before the last delimiter (looked for from the end) is
    // copied as basic code points.
    uint32_t b = input_length;
    while (b > 0 && input[b - 1] != delimiter) {
        --b;
    }
    b = b > 0 ? b - 1 : 0;
    if (b > capacity) {
        return PUNYCODE_BIG_OUTPUT;
    }
    for (uint32_t j = 0; j < b; ++j) {
        const auto c = static_cast<unsigned char>(input[j]);
        if (case_flags) {
            case_flags[out] = is_upper(c);
        }
        if (!is_basic(c)) {
            return PUNYCODE_BAD_INPUT;
        }
        output[out++] = c;
    }

    for (uint32_t in = b > 0 ? b + 1 : 0; in < input_length;) {
        const uint32_t oldi = i;
        const Read number = read_number(input, input_length, in, i, bias);
        if (number.status != PUNYCODE_SUCCESS) {
            return number.status;
        }
        in = number.in;
        i = number.i;

        if (in < input_length) { // the bias after the last number is of no use
            bias = adapt(i - oldi, out + 1, oldi == 0);
        }
        const Quotient place = divide(i, out + 1);
        if (__builtin_add_overflow(n, place.quotient, &n)) {
            return PUNYCODE_OVERFLOW;
        }
        i = place.remainder;
        if (out >= capacity) {
            return PUNYCODE_BIG_OUTPUT;
        }

        // The moves are short. The code points move as a fixed window where
        // the room allows, which costs less than a loop whose length cannot
        // be foreseen; the window may carry unused values from past out
        // along. The flags, wanted for traces only, move in a loop.
        if (case_flags) {
            for (uint32_t j = out; j > i; --j) {
                case_flags[j] = case_flags[j - 1];
            }
            case_flags[i] = is_upper(static_cast<unsigned char>(input[in - 1]));
        }
        if (out - i <= window && room - i > window) {
            uint32_t moved[window];
            std::memcpy(moved, output + i, sizeof moved);
            std::memcpy(output + i + 1, moved, sizeof moved);
        } else {
            for (uint32_t j = out; j > i; --j) {
                output[j] = output[j - 1];
            }
        }
        output[i++] = n;
        ++out;
    }

    *output_length = out;
    return PUNYCODE_SUCCESS;
}
