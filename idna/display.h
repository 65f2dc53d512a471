// SPDX-License-Identifier: MIT
// A name from ACE as IDNA_SAFE_DISPLAY shows it: each label of the
// processed name decoded where that is safe to show, else in ACE form.
#pragma once

#include "platform/platform.h"
#include "unicode/uts46/process.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The names a caller protects (IDNA_display_new): each name's labels as
// UTS #46 processing gives them, each with its skeleton
// (safe_display::protection_skeleton), in one block of the C library's
// heap with the entries. Read-only once built.
struct IDNA_display {
    struct entry {
        uint64_t first_hash; // of the skeleton of the name's first label
        uint32_t offset;     // of the name in pool
        uint32_t labels;
    };
    // In pool, for each label of a name: its length, its code points, the
    // skeleton's length, the skeleton's code points.
    const entry *entries; // by first_hash
    std::size_t count;
    const char32_t *pool;
};

namespace idna::display {

// The most labels of a protected name.
inline constexpr std::size_t max_protected_labels = 128;

// The hash of a label's skeleton (safe_display::protection_skeleton).
uint64_t skeleton_hash(std::span<const char32_t> label);

// Writes the processed name into the code page at out (capacity bytes,
// NUL-terminated, the length without the NUL in length). A label is
// written as it is when it has no fault, the code page writes it exactly
// and the display policy (unicode/safe_display.h, with the zone of the
// name's last label that is not empty) finds it safe, and it does not pass
// for a name of protect (which may be null) that it is not; else in ACE
// form: as it is when
// it is ASCII, else "xn--" and the Punycode of its code points. Returns
// IDNA_ERR_OK, IDNA_ERR_NO_ROOM, IDNA_ERR_SYSTEM when the code page cannot
// write an ASCII label, IDNA_ERR_NAME_TOO_LONG when an ACE form does not
// fit the working storage, or the codec's error (status + 2).
int32_t write(const platform::codepage &code_page, const uts46::processed &processed,
              const IDNA_display *protect, char *out, uint32_t capacity, uint32_t &length);

} // namespace idna::display
