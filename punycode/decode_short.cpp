// SPDX-License-Identifier: MIT
// The decoder for short texts without case flags, the common call of the
// conversions from ACE: SSE2 finds the delimiter and the bytes of 0x80 and
// above at once, and insertions move the few code points after them in
// pairs.

#include "punycode/variants.h"

#if IDNA_SSE2

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace idna::punycode {

namespace {

// Four basic characters at input to code points at output.
inline void widen4(const char input[], uint32_t output[]) {
    int32_t four;
    std::memcpy(&four, input, sizeof four);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(four);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(output),
                     _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}

// The delimiters and the bytes of 0x80 and above of a text of 1 to
// short_limit characters, bit j for input[j].
struct found_bits {
    uint32_t delimiters;
    uint32_t high;
};
inline found_bits bits_of_block(__m128i block) {
    return {
        static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(delimiter)))),
        static_cast<uint32_t>(_mm_movemask_epi8(block))};
}

// The bits from reads of the text alone, for a text near the end of its
// page: from 8 characters on its first and its last 8 in one block, from 4
// on its first and its last 4, below that a byte at a time. The two halves
// overlap where the text is shorter than both; the bits of the second move
// up to the places of its characters. Out of line, since it is rare and
// its code would slow the common way down.
[[gnu::noinline, gnu::cold]] found_bits text_bits_in_bounds(const char input[], uint32_t length) {
    const auto of_halves = [](__m128i block, uint32_t half, uint32_t second) {
        const found_bits bits = bits_of_block(block);
        const uint32_t first = (uint32_t{1} << half) - 1;
        return found_bits{(bits.delimiters & first) | (bits.delimiters >> half & first) << second,
                          (bits.high & first) | (bits.high >> half & first) << second};
    };
    if (length >= 8) {
        const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(input));
        const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(input + length - 8));
        return of_halves(_mm_unpacklo_epi64(head, tail), 8, length - 8);
    }
    if (length >= 4) {
        int32_t head;
        int32_t tail;
        std::memcpy(&head, input, sizeof head);
        std::memcpy(&tail, input + length - 4, sizeof tail);
        return of_halves(_mm_unpacklo_epi32(_mm_cvtsi32_si128(head), _mm_cvtsi32_si128(tail)), 4,
                         length - 4);
    }
    found_bits bits{0, 0};
    for (uint32_t j = 0; j < length; ++j) {
        const auto c = static_cast<unsigned char>(input[j]);
        bits.delimiters |= uint32_t{c == delimiter} << j;
        bits.high |= uint32_t{!is_basic(c)} << j;
    }
    return bits;
}

// The bits of most texts from the 16 bytes from the text's first, where
// they lie within its page, read through block_in_page: the bytes past the
// text are made NULs by a mask, 16 bytes of 0xFF and 16 NULs read from
// where they keep length of the bytes.
inline found_bits text_bits(const char input[], uint32_t length) {
    if (const auto block = blocks::block_in_page<16>(input); block.skip == 0) {
        static constexpr auto keep = [] {
            std::array<unsigned char, 2 * short_limit> bytes{};
            for (uint32_t j = 0; j < short_limit; ++j) {
                bytes[j] = 0xFF;
            }
            return bytes;
        }();
        return bits_of_block(
            _mm_and_si128(block.bytes, _mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                           keep.data() + short_limit - length))));
    }
    return text_bits_in_bounds(input, length);
}

} // namespace

// The decoder for a text of 1 to short_limit characters, without case
// flags, into room for a code point per character. The delimiters and the
// bytes of 0x80 and above are found in one SSE2 block (text_bits). The
// rest reads the text itself, a character at a time: a read of a byte from
// a copy of the block made here would wait for the copy to reach the
// cache. Everything written, and every status, is as
// decode_general_in_room gives.
punycode_status decode_short(uint32_t input_length, const char input[], uint32_t *output_length,
                             uint32_t output[], unsigned char[]) {
    const auto [delimiters, high] = text_bits(input, input_length);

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

} // namespace idna::punycode

#endif
