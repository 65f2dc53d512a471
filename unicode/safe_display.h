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

// What an ASCII character is to label_scan: a letter, a digit or the
// hyphen (0), or another.
struct ascii_kinds {
    static constexpr uint8_t letter = 1;
    static constexpr uint8_t other = 2;
    uint8_t of[0x80];
    constexpr ascii_kinds() : of() {
        for (unsigned c = 0; c < 0x80; ++c) {
            of[c] = c - U'a' < 26 ? letter : c - U'0' < 10 || c == U'-' ? 0 : other;
        }
    }
};
inline constexpr ascii_kinds ascii_kind{};

// What a look at each character of a label tells, in one pass that its
// caller may share (display::write takes it with the name's dots): whether
// the label is ASCII, and whether it is of the most common kind beyond
// that, which keeps every rule of is_safe_label: a-z, 0-9 and hyphens, and
// characters beyond ASCII that are Allowed and nothing else the flags tell
// but marked (no look-alike, digit, invisible, nonspacing mark or placed
// kana) and that all have one script record of one script, Latin when
// there are ASCII letters. (Such a label keeps to one script, and, holding
// no nonspacing mark, to the rule of marks: the generator checks that of
// the characters it may hold, in any order.)
class label_scan {
  public:
    // Takes in the label's next character.
    void add(char32_t c) {
        if (c < 0x80) {
            ascii_ |= ascii_kind.of[c];
            return;
        }
        if (!plain_) {
            return;
        }
        const uint16_t character_class = unicode::tables::character_class(c);
        const unsigned record = character_class & record_mask;
        // (Without a branch for each test: which of them fails varies.)
        plain_ = ((character_class >> unicode::tables::class_script_record_bits &
                   ~unsigned{unicode::tables::flag_security_marked}) ==
                  unicode::tables::flag_security_allowed) &
                 ((record_ == no_record) | (record == record_));
        record_ = record;
    }

    // Whether a character was beyond ASCII.
    bool high() const { return record_ != no_record; }

    // Whether the label is safe to show on what the pass saw alone: ASCII,
    // or of the common kind.
    bool shown() const {
        if (record_ == no_record) {
            return true;
        }
        if (!plain_ || (ascii_ & other) != 0) {
            return false;
        }
        // (ASCII digits are of one system, and the characters beyond ASCII
        // are none.)
        const unicode::tables::script_record &own = unicode::tables::script_records[record_];
        return own.extensions_count == 1 &&
               ((ascii_ & letter) != 0 ? own.value == unicode::script::Latin
                                       : own.value != unicode::script::Common &&
                                             own.value != unicode::script::Inherited);
    }

  private:
    static constexpr uint8_t letter = ascii_kinds::letter;
    static constexpr uint8_t other = ascii_kinds::other;
    static constexpr unsigned record_mask = (1u << unicode::tables::class_script_record_bits) - 1;
    static constexpr unsigned no_record = ~0u;
    // The script record of the characters beyond ASCII, once there is one.
    unsigned record_ = no_record;
    uint8_t ascii_ = 0; // the kinds of the ASCII characters
    bool plain_ = true; // of the characters beyond ASCII
};

// True when label (valid and in NFC, as UTS #46 processing gives it) may be
// shown; the header idna.h tells the rules under IDNA_SAFE_DISPLAY. zone is
// the script of the name's zone (Common for none); listed_zone tells
// that the label is itself the name's last label and a listed zone, which
// is no look-alike of another.
bool is_safe_label(text label, unicode::script zone, bool listed_zone);

// is_safe_label of a label with a character beyond ASCII that label_scan
// does not show: the rules, one by one.
bool is_safe_by_rules(text label, unicode::script zone, bool listed_zone);

// is_safe_label, where shown is what label_scan::shown told of the label.
inline bool is_safe_scanned(text label, bool shown, unicode::script zone, bool listed_zone) {
    return shown || is_safe_by_rules(label, zone, listed_zone);
}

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
