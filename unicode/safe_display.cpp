// SPDX-License-Identifier: MIT
// The display policy for decoded labels, on UTS #39's data: the security
// flags of each code point (unicode/tables.h) and its scripts, in one pass
// over the label, then the marks of its NFD.
#include "safe_display.h"

#include "unicode/idna2008.h"
#include "unicode/uts46/process.h"
#include "unicode/zones.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>

namespace idna::safe_display {

namespace {

using unicode::script;
namespace flags = unicode::tables;

constexpr char32_t zwnj = 0x200C;
constexpr char32_t zwj = 0x200D;
constexpr char32_t combining_dot_above = 0x0307;
constexpr char32_t prolonged_sound_mark = 0x30FC; // ー
constexpr char32_t katakana_middle_dot = 0x30FB;  // ・

// A set of scripts, a bit each; plain words, so that it needs no runtime.
struct script_set {
    static constexpr std::size_t words = (unicode::script_count + 63) / 64;
    uint64_t bits[words] = {};

    constexpr void add(script s) {
        const auto n = static_cast<std::size_t>(s);
        bits[n / 64] |= uint64_t{1} << (n % 64);
    }
    constexpr bool has(script s) const {
        const auto n = static_cast<std::size_t>(s);
        return (bits[n / 64] >> (n % 64) & 1) != 0;
    }
    constexpr bool meets(const script_set &other) const {
        for (std::size_t i = 0; i < words; ++i) {
            if ((bits[i] & other.bits[i]) != 0) {
                return true;
            }
        }
        return false;
    }
    constexpr void keep(const script_set &other) {
        for (std::size_t i = 0; i < words; ++i) {
            bits[i] &= other.bits[i];
        }
    }
    constexpr bool empty() const {
        return std::all_of(std::begin(bits), std::end(bits), [](uint64_t w) { return w == 0; });
    }
};

constexpr script_set set_of(std::initializer_list<script> scripts) {
    script_set set;
    for (const script s : scripts) {
        set.add(s);
    }
    return set;
}

constexpr script_set all_scripts() {
    script_set set;
    for (std::size_t n = 0; n < unicode::script_count; ++n) {
        set.add(static_cast<script>(n));
    }
    return set;
}

// UTS #39's Highly Restrictive level: one script, or one of these.
constexpr script_set combinations[] = {
    set_of({script::Latin, script::Han, script::Hiragana, script::Katakana}),
    set_of({script::Latin, script::Han, script::Bopomofo}),
    set_of({script::Latin, script::Han, script::Hangul}),
};
// The scripts that Latin may mix with at that level, whose look-alikes of
// Latin letters make a mixed-script confusable.
constexpr script_set east_asian =
    set_of({script::Han, script::Hiragana, script::Katakana, script::Hangul, script::Bopomofo});
constexpr script_set latin_only = set_of({script::Latin});
constexpr script_set japanese = set_of({script::Han, script::Hiragana, script::Katakana});
constexpr script_set kana = set_of({script::Hiragana, script::Katakana});

script_set extensions_of(char32_t c) {
    script_set set;
    for (const script s : unicode::script_extensions(c)) {
        set.add(s);
    }
    return set;
}

bool goes_with_any(script s) {
    return s == script::Common || s == script::Inherited;
}

script script_of(char32_t c) {
    if (c < 0x80) {
        return (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? script::Latin : script::Common;
    }
    return unicode::script_of(c);
}

bool written_in(char32_t c, const script_set &scripts) {
    return c >= 0x80 && extensions_of(c).meets(scripts);
}

// Rule 7: ノ ン ソ ゾ between two characters that are not Japanese, ー
// after one that is not kana (or at the start), ・ next to Latin.
bool kana_in_place(text label, std::size_t i) {
    const char32_t c = label[i];
    const bool first = i == 0;
    const bool last = i + 1 == label.size();
    switch (c) {
    case 0x30CE: // ノ
    case 0x30F3: // ン
    case 0x30BD: // ソ
    case 0x30BE: // ゾ
        return first || last || written_in(label[i - 1], japanese) ||
               written_in(label[i + 1], japanese);
    case prolonged_sound_mark:
        return !first && written_in(label[i - 1], kana);
    case katakana_middle_dot:
        return (first || script_of(label[i - 1]) != script::Latin) &&
               (last || script_of(label[i + 1]) != script::Latin);
    default:
        return true;
    }
}

// Rule 4, on the label's NFD: no nonspacing mark twice on one base, no dot
// above on i, j, dotless i and j, or Cyrillic i and je, and no more marks
// on one base than any writing needs. Only a label that holds a nonspacing
// mark may break it (of the characters the other rules let through: the
// generator checks that).
bool marks_in_place(text label) {
    constexpr std::size_t most_marks = 8;
    char32_t base = 0;
    char32_t marks[most_marks];
    std::size_t count = 0;
    for (const char32_t c : label) {
        // Without a nonspacing mark in its NFD a character is a base.
        if ((unicode::security_flags(c) & flags::flag_security_marked) == 0) {
            base = c;
            count = 0;
            continue;
        }
        char32_t parts[unicode::tables::max_decomposition];
        const std::size_t size = unicode::decompose(c, parts);
        for (std::size_t i = 0; i < size; ++i) {
            const char32_t part = parts[i];
            if ((unicode::security_flags(part) & flags::flag_security_nonspacing) == 0) {
                base = part;
                count = 0;
                continue;
            }
            if (count == most_marks || std::find(marks, marks + count, part) != marks + count) {
                return false;
            }
            if (part == combining_dot_above &&
                (base == 'i' || base == 'j' || base == 0x0131 || base == 0x0237 || base == 0x0456 ||
                 base == 0x0458)) {
                return false;
            }
            marks[count++] = part;
        }
    }
    return true;
}

struct country_zone {
    char name[3];
    script value;
};

// The country-code zones whose registries take names in the script that
// the country writes: Russia, the Soviet Union's zone, Belarus, Bulgaria,
// Kazakhstan, Kyrgyzstan, North Macedonia, Serbia, Ukraine, Mongolia and
// Tajikistan for Cyrillic; Greece, Armenia, Georgia for theirs.
constexpr country_zone country_zones[] = {
    {"am", script::Armenian}, {"bg", script::Cyrillic}, {"by", script::Cyrillic},
    {"ge", script::Georgian}, {"gr", script::Greek},    {"kg", script::Cyrillic},
    {"kz", script::Cyrillic}, {"mk", script::Cyrillic}, {"mn", script::Cyrillic},
    {"rs", script::Cyrillic}, {"ru", script::Cyrillic}, {"su", script::Cyrillic},
    {"tj", script::Cyrillic}, {"ua", script::Cyrillic},
};

text zone_text(const unicode::zones::zone &zone) {
    return {unicode::zones::zone_pool + zone.offset, zone.length};
}

const unicode::zones::zone *listed(text label) {
    uint32_t hash = 2166136261u; // FNV-1a, as the generator hashes the zones
    for (const char32_t c : label) {
        hash = (hash ^ c) * 16777619u;
    }
    constexpr unsigned mask = (1u << unicode::zones::slot_bits) - 1;
    for (unsigned at = hash & mask; unicode::zones::slots[at] != 0; at = (at + 1) & mask) {
        const unicode::zones::zone &zone = unicode::zones::list[unicode::zones::slots[at] - 1];
        if (zone.length != label.size()) {
            continue;
        }
        // (A few code points each: compared in place.)
        const char32_t *const name = zone_text(zone).data();
        std::size_t same = 0;
        while (same < label.size() && name[same] == label[same]) {
            ++same;
        }
        if (same == label.size()) {
            return &zone;
        }
    }
    return nullptr;
}

} // namespace

bool is_listed_zone(text label, script &which) {
    const unicode::zones::zone *const zone = listed(label);
    if (zone == nullptr) {
        return false;
    }
    which = zone->value;
    return true;
}

script country_zone_script(text label) {
    if (label.size() == 2 && label[0] < 0x80 && label[1] < 0x80) {
        for (const country_zone &zone : country_zones) {
            if (label[0] == static_cast<unsigned char>(zone.name[0]) &&
                label[1] == static_cast<unsigned char>(zone.name[1])) {
                return zone.value;
            }
        }
    }
    return script::Common;
}

bool is_safe_label(text label, script zone, bool listed_zone) {
    label_scan scan;
    for (const char32_t c : label) {
        scan.add(c);
    }
    return is_safe_scanned(label, scan.shown(), zone, listed_zone);
}

bool is_safe_by_rules(text label, script zone, bool listed_zone) {
    constexpr script_set any = all_scripts();
    script_set common = any; // the scripts all characters share
    bool covered[std::size(combinations)] = {true, true, true};
    script single = script::Common; // the script of the first that has one
    bool one_script = true;
    bool all_latin_lookalikes = true; // of the characters with a script
    bool all_digit_lookalikes = true;
    bool latin = false;
    bool east_asian_lookalike = false;
    bool joiner = false;
    bool marks = false;
    char32_t zero = 0; // of the decimal digits so far
    // The script record of the last character beyond ASCII, and its script.
    unsigned last_record = ~0u;
    bool ascii_letter = false; // which is Latin
    script last_script = script::Common;
    for (std::size_t i = 0; i < label.size(); ++i) {
        const char32_t c = label[i];
        if (c < 0x80) {
            // ASCII, without the tables: a-z (Latin, taken in after the
            // loop) and 0-9 are Allowed, and the hyphen; of them only the
            // digits, o and l read as digits.
            if (c - U'a' < 26) {
                ascii_letter = true;
                all_digit_lookalikes = all_digit_lookalikes && (c == U'o' || c == U'l');
            } else if (c - U'0' < 10) {
                if (zero != 0 && zero != U'0') {
                    return false;
                }
                zero = U'0';
            } else if (c == U'-') {
                all_digit_lookalikes = false;
            } else {
                return false;
            }
            continue;
        }
        // One look-up for the flags and the script record.
        const uint16_t character_class = unicode::tables::character_class(c);
        const auto flags =
            static_cast<uint8_t>(character_class >> unicode::tables::class_script_record_bits);
        const unsigned index =
            character_class & ((1u << unicode::tables::class_script_record_bits) - 1);
        // Most often: an Allowed character of the scripts of the one before
        // it, and no nonspacing mark, which no rule looks at.
        if ((flags & ~flags::flag_security_marked) == flags::flag_security_allowed &&
            index == last_record) {
            all_digit_lookalikes = false;
            all_latin_lookalikes = all_latin_lookalikes && goes_with_any(last_script);
            continue;
        }
        // Rules 1 and 5: Allowed, and nothing that draws as nothing; the
        // joiners where RFC 5892 lets them be.
        if (c == zwnj || c == zwj) {
            joiner = true;
        } else if ((flags & (flags::flag_security_allowed | flags::flag_security_invisible)) !=
                   flags::flag_security_allowed) {
            return false;
        }
        marks |= (flags & flags::flag_security_nonspacing) != 0;
        // Rule 6: one decimal system, and not digits alone.
        if ((flags & flags::flag_security_digit_lookalike) == 0) {
            all_digit_lookalikes = false;
        } else {
            const char32_t own = unicode::decimal_zero(c);
            if (own != 0) {
                if (zero != 0 && own != zero) {
                    return false;
                }
                zero = own;
            }
        }
        if ((flags & flags::flag_security_kana) != 0 && !kana_in_place(label, i)) {
            return false;
        }
        // The scripts, for the Highly Restrictive level (Common and
        // Inherited go with any) and the look-alikes: one look-up of the
        // script record for both.
        script s = script::Common;
        if (index == last_record) {
            // The same scripts as the character before: nothing new.
            s = last_script;
        } else {
            const unicode::tables::script_record &record = unicode::tables::script_records[index];
            s = record.value;
            last_record = index;
            last_script = s;
            const script *const scripts = unicode::tables::script_pool + record.extensions_offset;
            if (record.extensions_count != 1 || !goes_with_any(scripts[0])) {
                script_set set;
                for (uint8_t k = 0; k < record.extensions_count; ++k) {
                    set.add(scripts[k]);
                }
                common.keep(set);
                for (std::size_t k = 0; k < std::size(combinations); ++k) {
                    covered[k] = covered[k] && set.meets(combinations[k]);
                }
            }
        }
        if (goes_with_any(s)) {
            continue;
        }
        if (single == script::Common) {
            single = s;
        } else if (s != single) {
            one_script = false;
        }
        const bool lookalike = (flags & flags::flag_security_latin_lookalike) != 0;
        all_latin_lookalikes = all_latin_lookalikes && lookalike;
        latin |= s == script::Latin;
        east_asian_lookalike |= lookalike && east_asian.has(s);
    }
    if (ascii_letter) {
        common.keep(latin_only);
        latin = true;
        all_latin_lookalikes = false;
        one_script = one_script && (single == script::Common || single == script::Latin);
        single = script::Latin;
    }
    if (common.empty() &&
        std::find(std::begin(covered), std::end(covered), true) == std::end(covered)) {
        return false;
    }
    if (all_digit_lookalikes) {
        return false;
    }
    // Rule 2: a whole-script look-alike of Latin, unless the zone vouches.
    if (single != script::Common && single != script::Latin && one_script && all_latin_lookalikes &&
        !listed_zone && zone != single) {
        return false;
    }
    // Rule 3: Latin with a look-alike of Latin from the scripts it mixes with.
    if (latin && east_asian_lookalike) {
        return false;
    }
    if (joiner && !idna2008::joiners_in_context(label)) {
        return false;
    }
    return !marks || marks_in_place(label);
}

} // namespace idna::safe_display
