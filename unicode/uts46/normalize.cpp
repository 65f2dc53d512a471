// SPDX-License-Identifier: MIT
// The normalisation of the mapped name.
#include "unicode/uts46/normalize.h"

#include "unicode/unicode.h"
#include "unicode/uts46/scan.h"

#include <algorithm>

namespace idna::uts46 {

int32_t normalize(char32_t *text, std::size_t size, const mapping_facts &facts,
                  std::size_t &normalised_size, bool &normalised) {
    normalised_size = size;
    // Below U+0300 every character is a starter that NFC leaves alone.
    normalised = !facts.plain && facts.highest >= 0x300 && !unicode::is_nfc_quick({text, size});
    if (!normalised) {
        return IDNA_ERR_OK;
    }
    normalised_size = unicode::to_nfc_in_place(text, size, max_mapped);
    return normalised_size == unicode::no_room ? IDNA_ERR_NAME_TOO_LONG : IDNA_ERR_OK;
}

bool holds_std3(std::span<const char32_t> text) {
    return std::any_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80 && !is_ldh(c); });
}

} // namespace idna::uts46
