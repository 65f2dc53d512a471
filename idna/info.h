// SPDX-License-Identifier: MIT
// Where and why a conversion with options failed, in code points of the
// name as taken from the code page: what IDNA_convert_to_ACE_info and
// IDNA_convert_from_ACE_info tell, before it is told in the name's bytes.
#pragma once

#include "idna.h"
#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace idna::info {

inline constexpr std::size_t none = static_cast<std::size_t>(-1);

// A failed call's fault: the first faulty label's index and its place in
// the input code points, the code point at fault and its index there (none
// where the input does not hold it: one of a decoded ACE label or of the
// mapping), UTS #46's status code ("" for none) and the reason outside
// UTS #46's rules (IDNA_REASON_).
struct fault {
    std::size_t label = none;
    std::size_t label_start = 0;
    std::size_t label_size = 0;
    uint32_t code_point = IDNA_INFO_NONE;
    std::size_t at = none;
    const char *status = "";
    int32_t reason = IDNA_REASON_NONE;
};

enum class way { to_ace, from_ace };

// The fault of a call with IDNA_UTS46 or IDNA_IDNA2008 that failed with
// error, on the input's code points: all of the name, or (whole false)
// those before the bytes that the code page cannot read, which are then
// the fault (at input.size()).
void find_fault(const platform::codepage &code_page, std::span<const uint32_t> input, bool whole,
                uint32_t options, way direction, int32_t error, fault &found);

// The longest ACE label whose Punycode the detail decodes.
inline constexpr std::size_t max_ace_label = 256;

// The code points of an ACE label's Punycode (after "xn--"), decoded into
// decoded (max_ace_label of them); false where it does not decode.
bool decode_ace(std::span<const char32_t> label, uint32_t *decoded, uint32_t &count);

} // namespace idna::info
