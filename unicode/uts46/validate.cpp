// SPDX-License-Identifier: MIT
// The validity criteria that look at a label code point by code point.
#include "unicode/uts46/validate.h"

#include "punycode.h"

namespace idna::uts46 {

using unicode::bidi_class;
using unicode::idna_status;

bool is_bidi_domain(std::span<const char32_t> name) {
    return std::any_of(name.begin(), name.end(), [](char32_t c) {
        if (!idna2008::may_be_right_to_left(c)) {
            return false;
        }
        const bidi_class type = unicode::bidi(c);
        return type == bidi_class::R || type == bidi_class::AL || type == bidi_class::AN;
    });
}

int32_t check_decoded(std::span<const char32_t> decoded, const settings &settings, bool &joiner,
                      bool &right_to_left, label_fault &why) {
    bool ascii = true;
    char32_t highest = 0;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const char32_t c = decoded[i];
        if (is_control(c)) {
            // A C1 control is disallowed, a C0 control or DEL valid but
            // for the STD3 rules; the library refuses both in any setting.
            why = {c >= 0x80 ? rule::V7 : settings.std3_rules ? rule::U1 : rule::none, i};
            return IDNA_ERR_CONTROL_CHARACTER;
        }
        bool valid = false;
        if (c < 0x80) {
            valid = (byte_kinds[c] & (kind_end | kind_control | kind_std3 | kind_upper)) == 0 ||
                    ((byte_kinds[c] & kind_std3) != 0 && !settings.std3_rules);
        } else {
            const idna_status status = unicode::idna_lookup(c).status;
            valid = status == idna_status::valid || status == idna_status::deviation;
        }
        if (!valid) {
            why = {c == full_stop                                 ? rule::V5
                   : c < 0x80 && (byte_kinds[c] & kind_std3) != 0 ? rule::U1
                                                                  : rule::V7,
                   i};
            return IDNA_ERR_INVALID_ACE;
        }
        ascii &= c < 0x80;
        joiner |= c == zwnj || c == zwj;
        right_to_left |= c >= 0x0590 && idna2008::may_be_right_to_left(c);
        highest = std::max(highest, c);
    }
    // Below U+0300 every character is a starter that NFC leaves alone.
    if (ascii) {
        why = {rule::P4, fault::nowhere};
        return IDNA_ERR_INVALID_ACE;
    }
    if (highest >= 0x300 && !unicode::is_nfc(decoded)) {
        why = {rule::V1, fault::nowhere};
        return IDNA_ERR_INVALID_ACE;
    }
    return IDNA_ERR_OK;
}

bool decode_punycode(std::span<const char> label, char32_t *decoded, uint32_t &count) {
    const std::span<const char> punycode = label.subspan(ace_prefix.size());
    count = static_cast<uint32_t>(punycode.size());
    return !punycode.empty() && punycode_decode(count, punycode.data(), &count, as_units(decoded),
                                                nullptr) == PUNYCODE_SUCCESS;
}

// The bytes of a label of code points, where they are all ASCII.
bool ascii_bytes(std::span<const char32_t> label, char *bytes) {
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] >= 0x80) {
            return false;
        }
        bytes[i] = static_cast<char>(label[i]);
    }
    return true;
}

int32_t check_ace_label(std::span<const char32_t> decoded, const settings &settings, bool &marks,
                        bool &joiner, bool &right_to_left, label_fault &why) {
    // Most labels are check-free code points alone, valid as they are, and at
    // least one of them beyond ASCII. Plain ones, which may be right to
    // left, need only the bidi rules, which come for the whole name. The
    // others are checked one by one.
    bool check_free = true;
    char32_t any = 0;
    for (const char32_t c : decoded) {
        check_free &= unicode::is_check_free(c);
        any |= c;
    }
    if (!check_free && any >= 0x80 &&
        std::all_of(decoded.begin(), decoded.end(), unicode::is_bidi_only)) {
        right_to_left = true;
    } else if (!check_free || any < 0x80) {
        if (const int32_t error = check_decoded(decoded, settings, joiner, right_to_left, why)) {
            return error;
        }
        marks = true;
    }
    if (!settings.check_hyphens && starts_with_ace_prefix(decoded)) {
        why = {rule::V4, fault::nowhere}; // (the label's prefix, no code point)
        return IDNA_ERR_INVALID_ACE;
    }
    return IDNA_ERR_OK;
}

std::size_t check_bidi_labels(processed &result, label_fault &why) {
    std::size_t index = 0;
    std::size_t first = fault::nowhere;
    for_each_label(result.code_points(), [&](std::span<const char32_t> label, bool) {
        uint8_t &error = result.errors[index++];
        if (error == IDNA_ERR_OK && !label.empty()) {
            if (const uint8_t broken = idna2008::broken_bidi_rule(label); broken != 0) {
                error = IDNA_ERR_BIDI;
                if (first == fault::nowhere) {
                    first = index - 1;
                    why = {static_cast<rule>(static_cast<unsigned>(rule::B1) + broken - 1),
                           idna2008::bidi_fault_at(label, broken)};
                }
            }
        }
        return IDNA_ERR_OK;
    });
    return first;
}

} // namespace idna::uts46
