// SPDX-License-Identifier: MIT
// Step 2 of UTS #46 processing: the mapped name in NFC, where it lies.
#pragma once

#include "unicode/uts46/map.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace idna::uts46 {

// The mapped text (size code points at the start of the working storage)
// in NFC, written over it where the mapping's facts do not show it in NFC
// already (normalised tells), its size in normalised_size:
// IDNA_ERR_NAME_TOO_LONG where that does not fit the working storage.
int32_t normalize(char32_t *text, std::size_t size, const mapping_facts &facts,
                  std::size_t &normalised_size, bool &normalised);

// Whether the text holds an ASCII character that the STD3 rules refuse.
// They hold for the normalised text, which may have composed one away
// (U+003D and U+0338 make U+2260).
bool holds_std3(std::span<const char32_t> text);

} // namespace idna::uts46
