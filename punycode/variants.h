// SPDX-License-Identifier: MIT
// Every encoder and decoder of the codec, and what each needs of a call.
// punycode_encode and punycode_decode (punycode.cpp) give each call to the
// fastest variant that takes it, by the predicates below; the tests run
// every variant on every call that it takes and hold the results against
// the reference of RFC 3492 (reference.h): the same
// status, the same output and the same output length, on failure too.
//
// Each variant has the arguments and the results of the public function
// it stands for, and writes nothing past the capacity.
#pragma once

#include "idna/blocks.h"
#include "punycode.h"
#include "punycode/numbers.h"

#include <cstdint>

namespace idna::punycode {

using encoder = punycode_status(uint32_t input_length, const uint32_t input[],
                                const unsigned char case_flags[], uint32_t *output_length,
                                char output[]);
using decoder = punycode_status(uint32_t input_length, const char input[], uint32_t *output_length,
                                uint32_t output[], unsigned char case_flags[]);

// ---- Encoders ----------------------------------------------------------------

// Inputs up to this long are encoded from a list of their non-basic code
// points sorted by value; longer ones in a pass over the input per value.
inline constexpr uint32_t sorted_limit = 64;

// Whether an output of capacity characters holds the longest text that an
// input of input_length code points (at most sorted_limit) can give: a
// number of max_digits per code point and the delimiter.
constexpr bool holds_longest_text(uint32_t input_length, uint32_t capacity) {
    return capacity >= input_length * max_digits + 1;
}

// RFC 3492 section 6.3 with one pass over the input per code point value
// (encode_passes.cpp). Takes every call.
encoder encode_in_passes;

// From the sorted list of the non-basic code points (encode_sorted.cpp),
// for inputs of at most sorted_limit code points; the _flags forms take
// case flags and need them, the others ignore them. The _in_room forms
// need an output that holds_longest_text; the _checked forms check the
// room before each character. punycode_encode inlines the code of
// encode_sorted_in_room (encode_sorted.h), its most common call.
encoder encode_sorted_in_room;
encoder encode_sorted_in_room_flags;
encoder encode_sorted_checked;
encoder encode_sorted_checked_flags;

struct encoder_variant {
    const char *name;
    encoder *encode;
    bool (*takes)(uint32_t input_length, bool flagged, uint32_t capacity);
};

inline constexpr encoder_variant encoders[] = {
    {"encode_in_passes", encode_in_passes, [](uint32_t, bool, uint32_t) { return true; }},
    {"encode_sorted_in_room", encode_sorted_in_room,
     [](uint32_t length, bool flagged, uint32_t capacity) {
         return !flagged && length <= sorted_limit && holds_longest_text(length, capacity);
     }},
    {"encode_sorted_in_room_flags", encode_sorted_in_room_flags,
     [](uint32_t length, bool flagged, uint32_t capacity) {
         return flagged && length <= sorted_limit && holds_longest_text(length, capacity);
     }},
    {"encode_sorted_checked", encode_sorted_checked,
     [](uint32_t length, bool flagged, uint32_t) { return !flagged && length <= sorted_limit; }},
    {"encode_sorted_checked_flags", encode_sorted_checked_flags,
     [](uint32_t length, bool flagged, uint32_t) { return flagged && length <= sorted_limit; }},
};

// ---- Decoders ----------------------------------------------------------------

// The code points that an insertion moves at once where the room allows.
inline constexpr uint32_t window = 4;

// RFC 3492 section 6.2, inserting each code point in place
// (decode_general.cpp). The _flags forms write case flags and need the
// array, the others write none. The _checked forms take every call; the
// _in_room forms need a capacity of at least input_length, since no text
// gives more code points than it has characters, and check none.
decoder decode_general_checked;
decoder decode_general_checked_flags;
decoder decode_general_in_room;
decoder decode_general_in_room_flags;

#if IDNA_SSE2
// Texts of 1 to short_limit characters, without case flags, into a
// capacity of at least input_length (decode_short.cpp): the delimiter and
// the bytes of 0x80 and above found in one SSE2 block.
inline constexpr uint32_t short_limit = 16;
decoder decode_short;
#endif

struct decoder_variant {
    const char *name;
    decoder *decode;
    bool (*takes)(uint32_t input_length, bool flagged, uint32_t capacity);
};

inline constexpr decoder_variant decoders[] = {
    {"decode_general_checked", decode_general_checked,
     [](uint32_t, bool flagged, uint32_t) { return !flagged; }},
    {"decode_general_checked_flags", decode_general_checked_flags,
     [](uint32_t, bool flagged, uint32_t) { return flagged; }},
    {"decode_general_in_room", decode_general_in_room,
     [](uint32_t length, bool flagged, uint32_t capacity) {
         return !flagged && capacity >= length;
     }},
    {"decode_general_in_room_flags", decode_general_in_room_flags,
     [](uint32_t length, bool flagged, uint32_t capacity) {
         return flagged && capacity >= length;
     }},
#if IDNA_SSE2
    {"decode_short", decode_short,
     [](uint32_t length, bool flagged, uint32_t capacity) {
         return !flagged && capacity >= length && length - 1 < short_limit;
     }},
#endif
};

} // namespace idna::punycode
