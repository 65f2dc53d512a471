// SPDX-License-Identifier: MIT
// ToUnicode, section 4.3 of UTS #46: a processed name written into the
// code page.
#pragma once

#include "idna/exact_writer.h"
#include "platform/platform.h"
#include "unicode/uts46/process.h"

#include <cstdint>

namespace idna::uts46 {

// The Unicode form of a processed name in the code page, exactly, into out
// (capacity bytes, NUL-terminated, the length without the NUL in length):
// IDNA_ERR_SYSTEM for a character the code page cannot write,
// IDNA_ERR_NO_ROOM where it does not fit.
// (Inline: the way from ACE is timed to the instruction.)
[[gnu::always_inline]] inline int32_t to_unicode(const platform::codepage &code_page,
                                                 const processed &name, char *out,
                                                 uint32_t capacity, uint32_t &length) {
    exact_writer writer(code_page, out, capacity);
    if (const int32_t error = writer.add(as_units(name.code_points()))) {
        return error;
    }
    return writer.finish(length);
}

} // namespace idna::uts46
