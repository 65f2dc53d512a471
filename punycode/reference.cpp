// SPDX-License-Identifier: MIT
// Punycode as RFC 3492 writes it: the encoder and the decoder of its
// section 6, with the overflow tests by division of section 6.4 and the
// mixed-case annotation of Appendix A, step for step and with nothing of
// the fast variants' arithmetic. The tests hold every variant against
// these two; the library does not call them.

#include "punycode/reference.h"

#include <cstdint>

namespace idna::punycode_reference {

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

bool basic(uint32_t cp) {
    return cp < 0x80;
}

bool upper(uint32_t c) {
    return c >= 'A' && c <= 'Z';
}

bool lower(uint32_t c) {
    return c >= 'a' && c <= 'z';
}

// Digit value d (0 to 35) to its character: a to z, then 0 to 9; the
// letter upper case when flag is set.
char encode_digit(uint32_t d, bool flag) {
    if (d < 26) {
        return static_cast<char>((flag ? 'A' : 'a') + d);
    }
    return static_cast<char>('0' + (d - 26));
}

// A character to its digit value, base for a character that is no digit.
uint32_t decode_digit(uint32_t c) {
    if (c >= '0' && c <= '9') {
        return c - '0' + 26;
    }
    if (upper(c)) {
        return c - 'A';
    }
    if (lower(c)) {
        return c - 'a';
    }
    return base;
}

// A basic code point made upper case when flag is set, lower case when it
// is not; characters that are no letters unchanged.
char encode_basic(uint32_t c, bool flag) {
    if (lower(c)) {
        c -= 'a' - 'A';
    }
    if (!flag && upper(c)) {
        c += 'a' - 'A';
    }
    return static_cast<char>(c);
}

// The threshold of the digit at position value k.
uint32_t threshold(uint32_t k, uint32_t bias) {
    return k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
}

// Section 6.1.
uint32_t adapt(uint32_t delta, uint32_t numpoints, bool firsttime) {
    delta = firsttime ? delta / damp : delta >> 1;
    delta += delta / numpoints;
    uint32_t k = 0;
    for (; delta > ((base - tmin) * tmax) / 2; k += base) {
        delta /= base - tmin;
    }
    return k + (base - tmin + 1) * delta / (delta + skew);
}

} // namespace

// Section 6.3.
punycode_status encode(uint32_t input_length, const uint32_t input[],
                       const unsigned char case_flags[], uint32_t *output_length, char output[]) {
    uint32_t n = initial_n;
    uint32_t delta = 0;
    uint32_t bias = initial_bias;
    uint32_t out = 0;
    const uint32_t max_out = *output_length;

    // The basic code points, in the case their flags ask for.
    for (uint32_t j = 0; j < input_length; ++j) {
        if (basic(input[j])) {
            if (max_out - out < 2) {
                return PUNYCODE_BIG_OUTPUT;
            }
            output[out++] = case_flags ? encode_basic(input[j], case_flags[j] != 0)
                                       : static_cast<char>(input[j]);
        }
    }
    uint32_t h = out;
    const uint32_t b = out;
    if (b > 0) {
        output[out++] = delimiter;
    }

    while (h < input_length) {
        // The smallest code point not yet handled.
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
            }
            if (input[j] == n) {
                // delta as a generalised variable-length integer.
                uint32_t q = delta;
                for (uint32_t k = base;; k += base) {
                    if (out >= max_out) {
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

// Section 6.2.
punycode_status decode(uint32_t input_length, const char input[], uint32_t *output_length,
                       uint32_t output[], unsigned char case_flags[]) {
    uint32_t n = initial_n;
    uint32_t out = 0;
    uint32_t i = 0;
    const uint32_t max_out = *output_length;
    uint32_t bias = initial_bias;

    // The basic code points: everything before the last delimiter.
    uint32_t b = 0;
    for (uint32_t j = 0; j < input_length; ++j) {
        if (input[j] == delimiter) {
            b = j;
        }
    }
    if (b > max_out) {
        return PUNYCODE_BIG_OUTPUT;
    }
    for (uint32_t j = 0; j < b; ++j) {
        const auto c = static_cast<unsigned char>(input[j]);
        if (case_flags) {
            case_flags[out] = upper(c);
        }
        if (!basic(c)) {
            return PUNYCODE_BAD_INPUT;
        }
        output[out++] = c;
    }

    // The numbers, each an insertion.
    for (uint32_t in = b > 0 ? b + 1 : 0; in < input_length; ++out) {
        const uint32_t oldi = i;
        uint32_t w = 1;
        for (uint32_t k = base;; k += base) {
            if (in >= input_length) {
                return PUNYCODE_BAD_INPUT;
            }
            const uint32_t digit = decode_digit(static_cast<unsigned char>(input[in++]));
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
        if (out >= max_out) {
            return PUNYCODE_BIG_OUTPUT;
        }
        if (case_flags) {
            for (uint32_t j = out; j > i; --j) {
                case_flags[j] = case_flags[j - 1];
            }
            case_flags[i] = upper(static_cast<unsigned char>(input[in - 1]));
        }
        for (uint32_t j = out; j > i; --j) {
            output[j] = output[j - 1];
        }
        output[i++] = n;
    }
    *output_length = out;
    return PUNYCODE_SUCCESS;
}

} // namespace idna::punycode_reference
