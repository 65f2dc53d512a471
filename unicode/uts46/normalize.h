// SPDX-License-Identifier: MIT
// Step 2 of UTS #46 processing: the mapped name in NFC, where it lies.
#pragma once

#include "unicode/unicode.h"
#include "unicode/uts46/map.h"
#include "unicode/uts46/scan.h"

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <span>

namespace idna::uts46 {

// The mapped text (size code points at the start of the working storage)
// in NFC, written over it where the mapping's facts do not show it in NFC
// already (normalised tells), its size in normalised_size:
// IDNA_ERR_NAME_TOO_LONG where that does not fit the working storage.
inline int32_t normalize(char32_t *text, std::size_t size, const mapping_facts &facts,
                         std::size_t &normalised_size, bool &normalised) {
    normalised_size = size;
    // Below U+0300 every character is a starter that NFC leaves alone.
    normalised = !facts.bidi_only && facts.highest >= 0x300 && !unicode::is_nfc_quick({text, size});
    if (!normalised) {
        return IDNA_ERR_OK;
    }
    normalised_size = unicode::to_nfc_in_place(text, size, max_mapped);
    return normalised_size == unicode::no_room ? IDNA_ERR_NAME_TOO_LONG : IDNA_ERR_OK;
}

// Whether the text holds an ASCII character that the STD3 rules refuse.
// They hold for the normalised text, which may have composed one away
// (U+003D and U+0338 make U+2260).
inline bool holds_std3(std::span<const char32_t> text) {
    return std::any_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80 && !is_ldh(c); });
}

} // namespace idna::uts46
