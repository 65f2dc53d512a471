// SPDX-License-Identifier: MIT
// A name from ACE as IDNA_SAFE_DISPLAY shows it: each label of the
// processed name decoded where that is safe to show, else in ACE form.
#pragma once

#include "platform/platform.h"
#include "unicode/uts46.h"

#include <cstdint>

namespace idna::display {

// Writes the processed name into the code page at out (capacity bytes,
// NUL-terminated, the length without the NUL in length). A label is
// written as it is when it has no fault, the code page writes it exactly
// and the display policy (unicode/safe_display.h, with the name's last
// label that is not empty) finds it safe; else in ACE form: as it is when
// it is ASCII, else "xn--" and the Punycode of its code points. Returns
// IDNA_ERR_OK, IDNA_ERR_NO_ROOM, IDNA_ERR_SYSTEM when the code page cannot
// write an ASCII label, IDNA_ERR_NAME_TOO_LONG when an ACE form does not
// fit the working storage, or the codec's error (status + 2).
int32_t write(const platform::codepage &code_page, const uts46::processed &processed, char *out,
              uint32_t capacity, uint32_t &length);

} // namespace idna::display
