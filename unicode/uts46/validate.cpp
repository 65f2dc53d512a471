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
                      bool &right_to_left) {
    bool ascii = true;
    char32_t highest = 0;
    for (const char32_t c : decoded) {
        if (is_control(c)) {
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
            return IDNA_ERR_INVALID_ACE;
        }
        ascii &= c < 0x80;
        joiner |= c == zwnj || c == zwj;
        right_to_left |= c >= 0x0590 && idna2008::may_be_right_to_left(c);
        highest = std::max(highest, c);
    }
    // Below U+0300 every character is a starter that NFC leaves alone.
    if (ascii || (highest >= 0x300 && !unicode::is_nfc(decoded))) {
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
                        bool &joiner, bool &right_to_left) {
    // Most labels are simple code points alone, valid as they are, and at
    // least one of them beyond ASCII. Plain ones, which may be right to
    // left, need only the bidi rules, which come for the whole name. The
    // others are checked one by one.
    bool simple = true;
    char32_t any = 0;
    for (const char32_t c : decoded) {
        simple &= unicode::is_simple_valid(c);
        any |= c;
    }
    if (!simple && any >= 0x80 &&
        std::all_of(decoded.begin(), decoded.end(), unicode::is_plain_valid)) {
        right_to_left = true;
    } else if (!simple || any < 0x80) {
        if (const int32_t error = check_decoded(decoded, settings, joiner, right_to_left)) {
            return error;
        }
        marks = true;
    }
    if (!settings.check_hyphens && starts_with_ace_prefix(decoded)) {
        return IDNA_ERR_INVALID_ACE;
    }
    return IDNA_ERR_OK;
}

void check_bidi_labels(processed &result) {
    std::size_t index = 0;
    for_each_label(result.code_points(), [&](std::span<const char32_t> label, bool) {
        uint8_t &error = result.errors[index++];
        if (error == IDNA_ERR_OK && !label.empty() && !idna2008::meets_bidi_rules(label)) {
            error = IDNA_ERR_BIDI;
        }
        return IDNA_ERR_OK;
    });
}

} // namespace idna::uts46
