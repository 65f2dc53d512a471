// SPDX-License-Identifier: MIT
// IDNA2008 on code points: RFC 5891's checks of a U-label (NFC, RFC 5892's
// derived property and its contextual rules of appendix A, the hyphens, a
// leading mark), RFC 5893's bidi rules, and the protocols of RFC 5891:
// lookup (section 5) on a name that UTS #46 has mapped or on one taken as
// it is, and registration (section 4), which maps nothing.
#pragma once

#include "idna.h"
#include "unicode/unicode.h"
#include "unicode/uts46/process.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace idna::idna2008 {

// ---- The rules, for UTS #46 as well ------------------------------------------

// RFC 5892 appendix A.1 (ZWNJ) and A.2 (ZWJ) for every joiner of label: after
// a virama, or for ZWNJ between a joining character on the left, (L|D) T*,
// and one on the right, T* (R|D). Returns the rule that the first joiner out
// of its context breaks, 1 (A.1) or 2 (A.2), and sets at to its index; 0 when
// every joiner keeps its rule.
uint8_t broken_joiner_rule(std::span<const char32_t> label, std::size_t &at);

inline bool joiners_in_context(std::span<const char32_t> label) {
    std::size_t at = 0;
    return broken_joiner_rule(label, at) == 0;
}

// RFC 5893 section 2, rules 1 to 6, for one label (not empty) of a bidi
// domain name: one look-up of each character's class, the classes seen as
// bits.
constexpr uint32_t bidi_bits(std::initializer_list<unicode::bidi_class> classes) {
    uint32_t bits = 0;
    for (const unicode::bidi_class c : classes) {
        bits |= 1u << static_cast<unsigned>(c);
    }
    return bits;
}

// The classes that each rule allows: the first character (rule 1), every
// character of a right-to-left label (2) and its last one that is not a
// nonspacing mark (3), every character of a left-to-right label (5) and its
// last one (6); rule 4 refuses EN and AN together.
namespace bidi_rule_classes {
using enum unicode::bidi_class;
inline constexpr uint32_t first = bidi_bits({L, R, AL});
inline constexpr uint32_t rtl_all = bidi_bits({R, AL, AN, EN, ES, CS, ET, ON, BN, NSM});
inline constexpr uint32_t rtl_last = bidi_bits({R, AL, EN, AN});
inline constexpr uint32_t numbers = bidi_bits({EN, AN});
inline constexpr uint32_t ltr_all = bidi_bits({L, EN, ES, CS, ET, ON, BN, NSM});
inline constexpr uint32_t ltr_last = bidi_bits({L, EN});
} // namespace bidi_rule_classes

// The first of the rules that label breaks, 1 to 6, or 0 for none.
inline uint8_t broken_bidi_rule(std::span<const char32_t> label) {
    using enum unicode::bidi_class;
    namespace allowed = bidi_rule_classes;
    const auto bit = [](unicode::bidi_class c) { return 1u << static_cast<unsigned>(c); };
    const unicode::bidi_class first = unicode::bidi(label[0]);
    if ((bit(first) & allowed::first) == 0) {
        return 1;
    }
    const bool rtl = first != L;
    uint32_t seen = 0;
    unicode::bidi_class last = first; // the last character that is not a nonspacing mark
    for (const char32_t c : label) {
        const unicode::bidi_class type = unicode::bidi(c);
        seen |= bit(type);
        last = type != NSM ? type : last;
    }
    if (rtl) {
        return (seen & ~allowed::rtl_all) != 0                 ? 2
               : (bit(last) & allowed::rtl_last) == 0          ? 3
               : (seen & allowed::numbers) == allowed::numbers ? 4
                                                               : 0;
    }
    return (seen & ~allowed::ltr_all) != 0 ? 5 : (bit(last) & allowed::ltr_last) == 0 ? 6 : 0;
}

inline bool meets_bidi_rules(std::span<const char32_t> label) {
    return broken_bidi_rule(label) == 0;
}

// The index in label of the character at fault for the bidi rule it breaks
// (broken_bidi_rule): the first character (1), the first of a class the
// label's direction does not allow (2, 5), the last that is not a
// nonspacing mark (3, 6), the first digit of the second kind (4).
std::size_t bidi_fault_at(std::span<const char32_t> label, uint8_t rule);

// Every character of bidi class R, AL or AN lies in these blocks, and U+200F.
constexpr bool may_be_right_to_left(char32_t c) {
    return (c >= 0x0590 && c < 0x0900) || c == 0x200F || (c >= 0xFB1D && c < 0xFE00) ||
           (c >= 0xFE70 && c < 0xFF00) || (c >= 0x10800 && c < 0x11000) ||
           (c >= 0x1E800 && c < 0x1F000);
}

// Whether the Punycode of decoded, after "xn--", is label (whose letters
// are in lower case, or ASCII code points of a label in lower case): the A-label
// round trip of RFC 5891 section 5.3.
bool encodes_back(std::span<const uint32_t> decoded, std::span<const char32_t> label);
bool encodes_back(std::span<const uint32_t> decoded, std::span<const char> label);

// The contextual rules of RFC 5892 appendix A, one per CONTEXTJ and
// CONTEXTO code point: rule_a1 (ZWNJ) to rule_a9 (extended Arabic-Indic
// digits); none for a code point that has none.
enum class rule : uint8_t {
    none,
    rule_a1,
    rule_a2,
    rule_a3,
    rule_a4,
    rule_a5,
    rule_a6,
    rule_a7,
    rule_a8,
    rule_a9
};
rule rule_of(char32_t c);

// Whether the code point at label[at], CONTEXTJ or CONTEXTO, meets its rule
// in label; false for one without a rule.
bool meets_rule(std::span<const char32_t> label, std::size_t at);

// ---- The checks and the protocols --------------------------------------------

// The checks of a U-label in the order of RFC 5891 section 4.2 (5.4 for
// lookup): in NFC (IDNA_ERR_NOT_NFC), no DISALLOWED or UNASSIGNED code point
// (IDNA_ERR_IDNA2008_DISALLOWED, IDNA_ERR_UNASSIGNED, the first one's), the
// hyphens (IDNA_ERR_HYPHENS), no leading combining mark
// (IDNA_ERR_LEADING_MARK), and each CONTEXTJ and CONTEXTO code point in its
// context (IDNA_ERR_JOINERS, IDNA_ERR_CONTEXTO). from_uts46: the label
// comes from UTS #46's processing, which leaves it in NFC and without a
// leading mark, so that these two are not checked again.
int32_t check_u_label(std::span<const char32_t> label, bool from_uts46);

// Lookup of a name that UTS #46 processed (its Unicode form, every label
// without a fault): each label with a code point beyond ASCII is checked as
// a U-label, an ASCII label left in ACE form (IgnoreInvalidPunycode) is
// IDNA_ERR_INVALID_ACE, the other ASCII labels are no IDNA labels and stay
// as UTS #46 checked them; in a bidi domain name every label keeps the bidi
// rules. What UTS #46 has checked with the settings it ran with (CheckBidi:
// RFC 5893 itself) is not checked again. Returns the first label's fault.
int32_t check_lookup_labels(const uts46::processed &name, const uts46::settings &settings);
// The same, for a caller that wants to know where the first fault lies:
// site tells its label, rule and code point (locate, process.h).
int32_t check_lookup_labels(const uts46::processed &name, const uts46::settings &settings,
                            uts46::fault_site &site);

// Whether every code point of text is PVALID or the full stop.
inline bool all_pvalid(std::span<const char32_t> text) {
    uint64_t all = 1;
    for (const char32_t c : text) {
        if (c >= 0x10000) {
            if (!unicode::is_pvalid_or_full_stop(c)) {
                return false;
            }
            continue;
        }
        all &= unicode::tables::pvalid_words[unicode::tables::pvalid_index[c >> 6]] >> (c & 63);
    }
    return (all & 1) != 0;
}

// The same, with a first look for most names: where every code point is
// PVALID no label needs a rule of appendix A, and after UTS #46 with
// CheckHyphens and CheckBidi (RFC 5891's hyphen rules and RFC 5893), with
// every "xn--" label decoded, nothing is left to check (UTS #46 has given
// the labels in NFC and without a leading mark).
inline int32_t check_lookup(const uts46::processed &name, const uts46::settings &settings) {
    if (settings.check_hyphens && settings.check_bidi && !settings.ignore_invalid_punycode &&
        all_pvalid(name.code_points())) {
        return IDNA_ERR_OK;
    }
    return check_lookup_labels(name, settings);
}

// Lookup (registration false) or registration of a name as it is, nothing
// mapped, into result: its Unicode form with each A-label decoded (an ASCII
// label in lower case for registration), and the first fault of each
// label. Every label but a final root label must be non-empty; an A-label
// (any case) must decode to a U-label that encodes back to it; a U-label and
// its A-label may take 63 bytes; in a bidi domain name every label keeps
// the bidi rules. Registration takes an ASCII label only as letters, digits
// and hyphens within the hyphen rules. Returns the first fault, a control
// character (IDNA_ERR_CONTROL_CHARACTER) before any.
int32_t process(std::span<const uint32_t> name, bool registration, uts46::processed &result);
// The same, with where the first fault lies in site (locate, process.h).
int32_t process(std::span<const uint32_t> name, bool registration, uts46::processed &result,
                uts46::fault_site &site);

} // namespace idna::idna2008
