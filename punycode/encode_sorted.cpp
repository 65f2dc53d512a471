// SPDX-License-Identifier: MIT
// The entry points of the sorted encoder (encode_sorted.h): into an output
// that holds the longest text, and into one that may not.

#include "punycode/encode_sorted.h"

#include <cstdint>
#include <cstring>

namespace idna::punycode {

namespace {

// encode_sorted for an output that may lack the room for the longest text:
// the text is made in a buffer of its own, and what the RFC's encoder
// writes copied out. It checks the room before each character, and before
// each basic code point keeps room for the delimiter too.
template <bool flagged>
punycode_status encode_sorted_copied(uint32_t input_length, const uint32_t input[],
                                     const unsigned char case_flags[], uint32_t *output_length,
                                     char output[]) {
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

} // namespace

punycode_status encode_sorted_in_room(uint32_t input_length, const uint32_t input[],
                                      const unsigned char case_flags[], uint32_t *output_length,
                                      char output[]) {
    return encode_sorted_written<false>(input_length, input, case_flags, output_length, output);
}

punycode_status encode_sorted_in_room_flags(uint32_t input_length, const uint32_t input[],
                                            const unsigned char case_flags[],
                                            uint32_t *output_length, char output[]) {
    return encode_sorted_written<true>(input_length, input, case_flags, output_length, output);
}

punycode_status encode_sorted_checked(uint32_t input_length, const uint32_t input[],
                                      const unsigned char case_flags[], uint32_t *output_length,
                                      char output[]) {
    return encode_sorted_copied<false>(input_length, input, case_flags, output_length, output);
}

punycode_status encode_sorted_checked_flags(uint32_t input_length, const uint32_t input[],
                                            const unsigned char case_flags[],
                                            uint32_t *output_length, char output[]) {
    return encode_sorted_copied<true>(input_length, input, case_flags, output_length, output);
}

} // namespace idna::punycode
