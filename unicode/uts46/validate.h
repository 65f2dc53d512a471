// SPDX-License-Identifier: MIT
// Step 4 of UTS #46 processing, the validity criteria of its section 4.1
// for each label, decoded or not, with the joiner rules (RFC 5892's
// CONTEXTJ) and the bidi rules (RFC 5893) from unicode/idna2008.h.
#pragma once

#include "unicode/idna2008.h"
#include "unicode/unicode.h"
#include "unicode/uts46/fault.h"
#include "unicode/uts46/process.h"
#include "unicode/uts46/scan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace idna::uts46 {

// The status criterion of 4.1 with the settings of the processing: valid,
// and a deviation in nontransitional processing.
inline bool has_valid_status(char32_t c, const settings &settings) {
    switch (unicode::idna_lookup(c).status) {
    case unicode::idna_status::valid:
        return true;
    case unicode::idna_status::deviation:
        return !settings.transitional;
    default:
        return false;
    }
}

// The first code point of text that has no valid status, or that the STD3
// rules refuse; text.size() for none.
inline std::size_t first_invalid(std::span<const char32_t> text, const settings &settings) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c < 0x80 ? settings.std3_rules && !is_ldh(c) : !has_valid_status(c, settings)) {
            return i;
        }
    }
    return text.size();
}

// Why a label fails: the rule it breaks, and where the code point at fault
// lies in it (nowhere where none is).
struct label_fault {
    rule broken = rule::none;
    std::size_t at = fault::nowhere;
};

// The criteria of 4.1 that every label meets, decoded or not: the hyphens,
// the leading mark (where the label may start with one), the joiners (where
// it may hold one).
inline int32_t check_label(std::span<const char32_t> label, const settings &settings, bool marks,
                           bool joiners, label_fault &why) {
    if (label.empty()) {
        return IDNA_ERR_OK;
    }
    if (settings.check_hyphens) {
        if (has_hyphens_at_3_4(label.data(), label.size())) {
            why = {rule::V2, 2};
            return IDNA_ERR_HYPHENS;
        }
        if (has_edge_hyphen(label.data(), label.size())) {
            why = {rule::V3, label.front() == '-' ? 0 : label.size() - 1};
            return IDNA_ERR_HYPHENS;
        }
    }
    if (marks && label[0] >= 0x300 && unicode::is_mark(label[0])) {
        why = {rule::V6, 0};
        return IDNA_ERR_LEADING_MARK;
    }
    if (joiners && settings.check_joiners) {
        std::size_t at = 0;
        if (const uint8_t broken = idna2008::broken_joiner_rule(label, at); broken != 0) {
            why = {broken == 1 ? rule::C1 : rule::C2, at};
            return IDNA_ERR_JOINERS;
        }
    }
    return IDNA_ERR_OK;
}

// A label of a settled name: not empty, and no hyphen at its start or end
// or in its third and fourth places (as in an ACE label).
template <typename Code> bool is_settled_label(const Code *label, std::size_t size) {
    return size > 0 && !breaks_hyphen_rules(label, size);
}

// Whether the name holds a character of bidi class R, AL or AN: a bidi
// domain name.
bool is_bidi_domain(std::span<const char32_t> name);

// The code points of a decoded label one by one: each of a valid status (as
// nontransitional processing has it: a deviation is valid), no full stop,
// not ASCII alone, in NFC. joiner tells whether the label holds a ZWNJ or
// ZWJ, right_to_left whether it may hold a character of bidi class R, AL or
// AN.
int32_t check_decoded(std::span<const char32_t> decoded, const settings &settings, bool &joiner,
                      bool &right_to_left, label_fault &why);

// The Punycode of a label in ACE form (its ASCII bytes) decoded into
// decoded (room for the label's size) and its count; false where it is
// empty or does not decode.
bool decode_punycode(std::span<const char> label, char32_t *decoded, uint32_t &count);

// The bytes of a label of code points, where they are all ASCII.
bool ascii_bytes(std::span<const char32_t> label, char *bytes);

// The Punycode of an ACE label that IgnoreInvalidPunycode keeps when it
// does not decode: not empty (an empty label is a fault whatever the
// setting) and ASCII (a label with another character is one too).
template <typename Char> bool is_undecodable_ascii(std::span<const Char> punycode) {
    return !punycode.empty() &&
           std::all_of(punycode.begin(), punycode.end(), [](Char c) { return code_of(c) < 0x80; });
}

// Step 4 for a label in ACE form, decoded: checked as nontransitional
// processing checks it. marks tells whether it may start with a mark,
// joiner whether it holds a ZWNJ or ZWJ, right_to_left whether it may hold
// a character of bidi class R, AL or AN. Every fault of the ACE form itself
// is IDNA_ERR_INVALID_ACE.
int32_t check_ace_label(std::span<const char32_t> decoded, const settings &settings, bool &marks,
                        bool &joiner, bool &right_to_left, label_fault &why);

// Calls visit(label, last) for each label of name, separated by U+002E,
// from the one at start; stops at the first error visit returns.
template <typename Char, typename Visit>
int32_t for_each_label(std::span<const Char> name, Visit visit, std::size_t start = 0) {
    for (;;) {
        std::size_t end = name.size();
        if constexpr (sizeof(Char) == 1) {
            if (const void *dot = std::memchr(name.data() + start, '.', name.size() - start)) {
                end = static_cast<std::size_t>(static_cast<const Char *>(dot) - name.data());
            }
        } else {
            end = static_cast<std::size_t>(
                std::find(name.begin() + static_cast<std::ptrdiff_t>(start), name.end(),
                          static_cast<Char>(full_stop)) -
                name.begin());
        }
        const bool last = end == name.size();
        if (const int32_t error = visit(name.subspan(start, end - start), last)) {
            return error;
        }
        if (last) {
            return IDNA_ERR_OK;
        }
        start = end + 1;
    }
}

// The first fault of the labels, IDNA_ERR_OK for none.
inline int32_t first_fault(const processed &result) {
    const uint8_t *const first =
        std::find_if(result.errors, result.errors + result.labels, [](uint8_t e) { return e; });
    return first != result.errors + result.labels ? int32_t{*first} : int32_t{IDNA_ERR_OK};
}

// The bidi rules for every label of a bidi domain name: a label that breaks
// them, and has no fault before, gets IDNA_ERR_BIDI. Returns the first such
// label's index and the rule it breaks in why (nowhere for none).
std::size_t check_bidi_labels(processed &result, label_fault &why);

} // namespace idna::uts46
