/* SPDX-License-Identifier: MIT */
/*
 * Punycode (RFC 3492): Bootstring with the Punycode parameters, 32-bit
 * overflow checks and mixed-case annotation.
 *
 * Both operations work on counted arrays owned by the caller; they keep no
 * state, allocate nothing and print nothing. The length argument carries the
 * capacity in and the length of the result out; it is left untouched on every
 * failure.
 */
#ifndef PUNYCODE_H
#define PUNYCODE_H

#include "idna_api.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum punycode_status {
    PUNYCODE_SUCCESS = 0,    /* conversion complete */
    PUNYCODE_BAD_INPUT = 1,  /* not valid Punycode text (decoder only) */
    PUNYCODE_BIG_OUTPUT = 2, /* the result does not fit the capacity given */
    PUNYCODE_OVERFLOW = 3    /* a value would exceed 2^32 - 1 */
};

/*
 * Encodes input_length code points into Punycode text (ASCII, no terminating
 * NUL). case_flags may be null; otherwise a nonzero flag asks for the upper
 * case form of that code point's letter. *output_length holds the capacity of
 * output on entry and the number of characters written on success.
 */
IDNA_API enum punycode_status punycode_encode(uint32_t input_length, const uint32_t input[],
                                              const unsigned char case_flags[],
                                              uint32_t *output_length, char output[]);

/*
 * Decodes input_length characters of Punycode text. *output_length holds the
 * capacity of output (and of case_flags) in code points on entry and the
 * number of code points written on success. case_flags may be null;
 * otherwise it receives 1 for each code point written as an upper case
 * letter, 0 for the others.
 */
IDNA_API enum punycode_status punycode_decode(uint32_t input_length, const char input[],
                                              uint32_t *output_length, uint32_t output[],
                                              unsigned char case_flags[]);

#ifdef __cplusplus
}
#endif

#endif
