// SPDX-License-Identifier: MIT
// Punycode (RFC 3492): Bootstring with the Punycode parameters, 32-bit
// overflow checks and the mixed-case annotation of its Appendix A.
//
// The two public functions give each call to the fastest of the variants
// declared in variants.h that takes it. The variants share the arithmetic
// of arithmetic.h and the numbers of numbers.h; each lives in a file of its
// own.

#include "punycode.h"

#include "punycode/encode_sorted.h"
#include "punycode/variants.h"

using namespace idna::punycode;

punycode_status punycode_encode(uint32_t input_length, const uint32_t input[],
                                const unsigned char case_flags[], uint32_t *output_length,
                                char output[]) {
    if (input_length > sorted_limit) {
        return encode_in_passes(input_length, input, case_flags, output_length, output);
    }
    if (!holds_longest_text(input_length, *output_length)) {
        return case_flags
                   ? encode_sorted_checked_flags(input_length, input, case_flags, output_length,
                                                 output)
                   : encode_sorted_checked(input_length, input, case_flags, output_length, output);
    }
    // The most common call, encode_sorted_in_room, inlined.
    return case_flags
               ? encode_sorted_in_room_flags(input_length, input, case_flags, output_length, output)
               : encode_sorted_written<false>(input_length, input, case_flags, output_length,
                                              output);
}

punycode_status punycode_decode(uint32_t input_length, const char input[], uint32_t *output_length,
                                uint32_t output[], unsigned char case_flags[]) {
    if (*output_length >= input_length) {
#if IDNA_SSE2
        if (case_flags == nullptr && input_length - 1 < short_limit) {
            return decode_short(input_length, input, output_length, output, case_flags);
        }
#endif
        return case_flags != nullptr
                   ? decode_general_in_room_flags(input_length, input, output_length, output,
                                                  case_flags)
                   : decode_general_in_room(input_length, input, output_length, output, case_flags);
    }
    return case_flags != nullptr
               ? decode_general_checked_flags(input_length, input, output_length, output,
                                              case_flags)
               : decode_general_checked(input_length, input, output_length, output, case_flags);
}
