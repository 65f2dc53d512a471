// SPDX-License-Identifier: MIT
// Whether a decoded label may be shown as it is, or passes for another
// name: its scripts, its look-alikes of Latin letters, its digits.
#pragma once

#include <cstddef>
#include <span>

namespace idna::safe_display {

// True when label (valid, as UTS #46 processing gives it) may be shown:
//  - its characters keep to the "Highly Restrictive" level of UTS #39,
//    judged on Script_Extensions, Common and Inherited going with any
//    script: one script, or Latin with Han, Hiragana and Katakana, or
//    Latin with Han and Bopomofo, or Latin with Han and Hangul;
//  - it is not written wholly in Cyrillic, or wholly in Greek, letters that
//    look like Latin ones (see lookalike_of), unless last_label (the name's
//    last label, as it will be shown) is written in that script;
//  - its decimal digits are of one decimal system.
bool is_safe_label(std::span<const char32_t> label, std::span<const char32_t> last_label);

// The Latin letter (without its mark), or for two Cyrillic letters the
// ASCII digit, that a Cyrillic or Greek lower-case letter looks like; else
// 0. The list is the one IDNA_SAFE_DISPLAY documents in idna.h.
char32_t lookalike_of(char32_t c);

} // namespace idna::safe_display
