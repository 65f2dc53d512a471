// SPDX-License-Identifier: MIT
// The work of the idna command on one name: to its ACE form or back, in
// a code page, with the library's re-entrant conversions.
#pragma once

#include "common/line_loop.h"
#include "idna.h"

#include <cstdint>
#include <string_view>

struct conversion {
    bool to_ace = true;
    uint32_t code_page = 0;                // 0: the system's ANSI code page
    bool resolve = false;                  // -r: each name's addresses follow it
    uint32_t options = 0;                  // of IDNA_convert_to_ACE_ex: the profile, -s, IDNA_EXACT
    const IDNA_display *protect = nullptr; // --protect: the names, shown with IDNA_display_name
};

// The reason for a result that would end the output line early or hide
// its end.
inline constexpr std::string_view result_has_line_end = "Result would hold a line end";

// A line_work: context is a conversion. On failure the result tells where
// in the name and why it failed, as the library's IDNA_info tells it, or
// the library's words for the code where the library tells no more (and
// with protect, whose call tells only the code).
bool convert_line(const void *context, std::string_view name, line_result &result);
