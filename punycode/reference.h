// SPDX-License-Identifier: MIT
// Punycode as RFC 3492 writes it, for every call, with the arguments and
// results of punycode_encode and punycode_decode: the standard that the
// tests hold the library's variants (variants.h) to. It is no part of the
// library; the tests link it as idna_punycode_reference.
#pragma once

#include "punycode.h"

#include <cstdint>

namespace idna::punycode_reference {

punycode_status encode(uint32_t input_length, const uint32_t input[],
                       const unsigned char case_flags[], uint32_t *output_length, char output[]);
punycode_status decode(uint32_t input_length, const char input[], uint32_t *output_length,
                       uint32_t output[], unsigned char case_flags[]);

} // namespace idna::punycode_reference
