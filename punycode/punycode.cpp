// Punycode (RFC 3492): Bootstring with the Punycode parameters, overflow
// checks by division so that nothing wider than 32 bits is needed, and the
// mixed-case annotation of its Appendix A.

#include "punycode.h"

#include <algorithm>
#include <cstdint>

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

constexpr bool is_basic(uint32_t c) {
    return c < 0x80;
}
constexpr bool is_upper(uint32_t c) {
    return c - 'A' < 26;
}
constexpr bool is_lower(uint32_t c) {
    return c - 'a' < 26;
}

// Bias adaptation after each delta (RFC 3492 section 6.1).
constexpr uint32_t adapt(uint32_t delta, uint32_t numpoints, bool firsttime) {
    delta = firsttime ? delta / damp : delta / 2;
    delta += delta / numpoints;
    uint32_t k = 0;
    while (delta > (base - tmin) * tmax / 2) {
        delta /= base - tmin;
        k += base;
    }
    return k + (base - tmin + 1) * delta / (delta + skew);
}

// Threshold of the digit at position value k (36, 72, ...).
constexpr uint32_t threshold(uint32_t k, uint32_t bias) {
    if (k <= bias) {
        return tmin;
    }
    if (k >= bias + tmax) {
        return tmax;
    }
    return k - bias;
}

// Digit value 0..35 to a..z, 0..9; a nonzero flag gives the upper case
// letter (only ever asked for digits below 26).
constexpr char encode_digit(uint32_t d, bool upper) {
    const uint32_t c = d < 26 ? 'a' + d : '0' + (d - 26);
    return static_cast<char>(upper ? c - 32 : c);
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
constexpr uint32_t decode_digit(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    if (c - uint32_t{'0'} < 10) {
        return c - uint32_t{'0'} + 26;
    }
    if (is_upper(c)) {
        return c - uint32_t{'A'};
    }
    if (is_lower(c)) {
        return c - uint32_t{'a'};
    }
    return base;
}

static_assert(adapt(0, 1, true) == 0);
static_assert(encode_digit(0, false) == 'a' && encode_digit(25, true) == 'Z' &&
              encode_digit(26, false) == '0' && encode_digit(35, false) == '9');
static_assert(encode_basic('a', true) == 'A' && encode_basic('A', false) == 'a' &&
              encode_basic('-', true) == '-');
static_assert(decode_digit('A') == 0 && decode_digit('z') == 25 && decode_digit('0') == 26 &&
              decode_digit('9') == 35 && decode_digit('-') == base && decode_digit('\xE9') == base);

} // namespace

punycode_status punycode_encode(uint32_t input_length, const uint32_t input[],
                                const unsigned char case_flags[], uint32_t *output_length,
                                char output[]) {
    const uint32_t capacity = *output_length;
    uint32_t n = initial_n;
    uint32_t delta = 0;
    uint32_t bias = initial_bias;
    uint32_t out = 0;

    for (uint32_t j = 0; j < input_length; ++j) {
        if (!is_basic(input[j])) {
            continue;
        }
        if (capacity - out < 2) { // keep room for the delimiter
            return PUNYCODE_BIG_OUTPUT;
        }
        output[out++] =
            case_flags ? encode_basic(input[j], case_flags[j] != 0) : static_cast<char>(input[j]);
    }

    const uint32_t b = out;
    uint32_t h = out;
    if (b > 0) {
        output[out++] = delimiter;
    }

    while (h < input_length) {
        uint32_t m = maxint;
        for (uint32_t j = 0; j < input_length; ++j) {
            if (input[j] >= n && input[j] < m) {
                m = input[j];
            }
        }
        if (m - n > (maxint - delta) / (h + 1)) {
            return PUNYCODE_OVERFLOW;
        }
        delta += (m - n) * (h + 1);
        n = m;

        for (uint32_t j = 0; j < input_length; ++j) {
            if (input[j] < n) {
                if (++delta == 0) {
                    return PUNYCODE_OVERFLOW;
                }
            } else if (input[j] == n) {
                uint32_t q = delta;
                for (uint32_t k = base;; k += base) {
                    if (out >= capacity) {
                        return PUNYCODE_BIG_OUTPUT;
                    }
                    const uint32_t t = threshold(k, bias);
                    if (q < t) {
                        break;
                    }
                    output[out++] = encode_digit(t + (q - t) % (base - t), false);
                    q = (q - t) / (base - t);
                }
                output[out++] = encode_digit(q, case_flags && case_flags[j] != 0);
                bias = adapt(delta, h + 1, h == b);
                delta = 0;
                ++h;
            }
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
    uint32_t n = initial_n;
    uint32_t i = 0;
    uint32_t bias = initial_bias;
    uint32_t out = 0;

    // Everything before the last delimiter is copied as basic code points.
    uint32_t b = 0;
    for (uint32_t j = 0; j < input_length; ++j) {
        if (input[j] == delimiter) {
            b = j;
        }
    }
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
        uint32_t w = 1;
        for (uint32_t k = base;; k += base) {
            if (in >= input_length) {
                return PUNYCODE_BAD_INPUT;
            }
            const uint32_t digit = decode_digit(input[in++]);
            if (digit >= base) {
                return PUNYCODE_BAD_INPUT;
            }
            if (digit > (maxint - i) / w) {
                return PUNYCODE_OVERFLOW;
            }
            i += digit * w;
            const uint32_t t = threshold(k, bias);
            if (digit < t) {
                break;
            }
            if (w > maxint / (base - t)) {
                return PUNYCODE_OVERFLOW;
            }
            w *= base - t;
        }

        bias = adapt(i - oldi, out + 1, oldi == 0);
        if (i / (out + 1) > maxint - n) {
            return PUNYCODE_OVERFLOW;
        }
        n += i / (out + 1);
        i %= out + 1;
        if (out >= capacity) {
            return PUNYCODE_BIG_OUTPUT;
        }

        if (case_flags) {
            std::copy_backward(case_flags + i, case_flags + out, case_flags + out + 1);
            case_flags[i] = is_upper(static_cast<unsigned char>(input[in - 1]));
        }
        std::copy_backward(output + i, output + out, output + out + 1);
        output[i++] = n;
        ++out;
    }

    *output_length = out;
    return PUNYCODE_SUCCESS;
}
