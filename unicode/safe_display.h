// SPDX-License-Identifier: MIT
// Whether a decoded label may be shown as it is, or passes for another
// name, by UTS #39's data (unicode/tables.h): its characters' identifier
// status, its scripts and their look-alikes of Latin, its marks, what it
// holds that draws as nothing, its digits and its kana; and the skeletons
// by which labels are compared with the names a caller protects.
#pragma once

#include "unicode/scripts.h"
#include "unicode/unicode.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace idna::safe_display {

using text = std::span<const char32_t>;

// Whether label is one of the internationalised top-level domains that the
// ICANN section of the Public Suffix List holds (unicode/zones.h); which
// then receives its script.
bool is_listed_zone(text label, unicode::script &which);

// The script of a country-code zone that takes names in it: ru su by bg kz
// kg mk rs ua mn tj for Cyrillic, gr for Greek, am for Armenian, ge for
// Georgian; Common, which is no script, for any other label. With the
// listed zones, the zones whose script a name's look-alike labels may be
// in when its last label (not empty, shown decoded) is such a zone.
unicode::script country_zone_script(text label);

// True when label (valid and in NFC, as UTS #46 processing gives it) may be
// shown; the header idna.h tells the rules under IDNA_SAFE_DISPLAY. zone is
// the script of the name's zone (Common for none); listed_zone tells
// that the label is itself the name's last label and a listed zone, which
// is no look-alike of another.
bool is_safe_label(text label, unicode::script zone, bool listed_zone);

// The skeleton by which a label is compared with a protected name: UTS #39's
// skeleton (each code point of the label's NFD replaced by its prototype in
// confusables.txt) with every nonspacing mark left out, so that a letter
// with a mark counts as the letter, and with i taken for l: a dotless i
// (whose prototype is i) reads as either. Given to sink a code point at a
// time.
template <typename Sink> void protection_skeleton(text label, Sink &&sink) {
    for (const char32_t c : label) {
        char32_t parts[unicode::tables::max_decomposition];
        const std::size_t count = c < 0xC0 ? (parts[0] = c, 1) : unicode::decompose(c, parts);
        for (std::size_t i = 0; i < count; ++i) {
            const char32_t part = parts[i];
            if ((unicode::security_flags(part) & unicode::tables::flag_security_nonspacing) != 0) {
                continue;
            }
            const std::span<const char32_t> prototype = unicode::prototype(part);
            if (prototype.empty()) {
                sink(part == U'i' ? U'l' : part);
                continue;
            }
            for (const char32_t p : prototype) {
                if ((unicode::security_flags(p) & unicode::tables::flag_security_nonspacing) == 0) {
                    sink(p == U'i' ? U'l' : p);
                }
            }
        }
    }
}

} // namespace idna::safe_display
