// SPDX-License-Identifier: MIT
#include "convert.h"

#include "idna.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// What each status code of UTS #46 stands for, in a few words.
struct rule_words {
    const char *status;
    const char *kind;
    const char *words;
};

constexpr rule_words rules[] = {
    {"P4", "ACE rule", "an xn-- label that is not the Punycode of a label beyond ASCII"},
    {"V1", "rule", "the label is not in NFC"},
    {"V2", "hyphen rule", "\"--\" in the third and fourth places"},
    {"V3", "hyphen rule", "the label starts or ends with a hyphen"},
    {"V4", "ACE rule", "the decoded label starts with \"xn--\""},
    {"V6", "rule", "the label starts with a combining mark"},
    {"V7", "rule", "a character that UTS #46 does not allow"},
    {"U1", "STD3 rule", "a character that the STD3 rules refuse"},
    {"B1", "bidi rule", "a label of a right-to-left name must start with a letter"},
    {"B2", "bidi rule", "a character that a right-to-left label may not hold"},
    {"B3", "bidi rule", "a right-to-left label must end with a right-to-left letter or a digit"},
    {"B4", "bidi rule", "a right-to-left label mixes European and Arabic-Indic digits"},
    {"B5", "bidi rule", "a character that a left-to-right label may not hold"},
    {"B6", "bidi rule", "a left-to-right label must end with a letter or a digit"},
    {"C1", "joiner rule", "a zero width non-joiner out of its context"},
    {"C2", "joiner rule", "a zero width joiner not after a virama"},
    {"A4_1", "DNS rule", "the name is longer than 253 bytes"},
    {"A4_2", "DNS rule", "the label is empty or longer than 63 bytes"},
    {"X4_2", "DNS rule", "an empty label"},
};

const rule_words *rule_of(const char *status) {
    for (const rule_words &rule : rules) {
        if (std::strcmp(rule.status, status) == 0) {
            return &rule;
        }
    }
    return nullptr;
}

// A label as the detail quotes it: its control characters (C0, DEL, and
// C1 in UTF-8 and in the ISO 8859 code pages) as \xHH, so that none
// reaches a terminal.
std::string quoted(std::string_view label, uint32_t code_page) {
    const bool iso_8859 = code_page >= 28591 && code_page <= 28606;
    std::string text = "\"";
    for (std::size_t i = 0; i < label.size(); ++i) {
        const auto byte = static_cast<unsigned char>(label[i]);
        const bool utf8_c1 = code_page == 65001 && byte == 0xC2 && i + 1 < label.size() &&
                             static_cast<unsigned char>(label[i + 1]) < 0xA0 &&
                             static_cast<unsigned char>(label[i + 1]) >= 0x80;
        const bool c1 = iso_8859 && byte >= 0x80 && byte < 0xA0;
        if (byte < 0x20 || byte == 0x7F || utf8_c1 || c1) {
            const std::size_t count = utf8_c1 ? 2 : 1;
            for (std::size_t k = 0; k < count; ++k) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X",
                              static_cast<unsigned>(static_cast<unsigned char>(label[i + k])));
                text += hex;
            }
            i += count - 1;
            continue;
        }
        text += label[i];
    }
    return text + "\"";
}

// Where and why the name failed, for a person: labels and bytes counted
// from 1. The code's own words where the library tells no more.
std::string explain(const IDNA_info &info, std::string_view name, uint32_t given,
                    const char *words) {
    const uint32_t code_page = given != 0 ? given : IDNA_default_codepage();
    char buffer[128];
    std::string text;
    if (info.reason == IDNA_REASON_BAD_BYTE && info.code_point_offset != IDNA_INFO_NONE) {
        if (code_page == 65001) {
            std::snprintf(buffer, sizeof buffer, "byte %" PRIu32 ": not valid UTF-8",
                          info.code_point_offset + 1);
        } else {
            std::snprintf(
                buffer, sizeof buffer, "byte %" PRIu32 ": no character of code page %" PRIu32,
                info.code_point_offset + 1, code_page != 0 ? code_page : IDNA_default_codepage());
        }
        return buffer;
    }
    if (info.label != IDNA_INFO_NONE) {
        std::snprintf(buffer, sizeof buffer, "label %" PRIu32, info.label + 1);
        text = buffer;
        // A label is quoted but where it is too long to read or holds a
        // control character.
        if (info.reason != IDNA_REASON_LABEL_TOO_LONG &&
            info.reason != IDNA_REASON_DECODED_TOO_LONG && info.reason != IDNA_REASON_CONTROL &&
            info.label_offset <= name.size() &&
            info.label_length <= name.size() - info.label_offset) {
            text += ' ' + quoted(name.substr(info.label_offset, info.label_length), code_page);
        }
        text += ": ";
    }
    const auto code_point = [&] {
        if (info.code_point == IDNA_INFO_NONE) {
            return std::string();
        }
        std::snprintf(buffer, sizeof buffer, "U+%04" PRIX32, info.code_point);
        std::string point = buffer;
        if (info.code_point_offset != IDNA_INFO_NONE) {
            std::snprintf(buffer, sizeof buffer, " at byte %" PRIu32, info.code_point_offset + 1);
            point += buffer;
        }
        return point;
    };
    if (info.reason == IDNA_REASON_CONTROL) {
        return text + "control character " + code_point();
    }
    if (const rule_words *rule = rule_of(info.status); rule != nullptr) {
        text += std::string(rule->kind) + ' ' + rule->status + " (" + rule->words + ')';
        if (const std::string point = code_point(); !point.empty()) {
            text += ", " + point;
        }
        return text;
    }
    switch (info.reason) {
    case IDNA_REASON_UNWRITABLE:
        if (info.code_point == IDNA_INFO_NONE) {
            break;
        }
        std::snprintf(buffer, sizeof buffer, "%s: not in code page %" PRIu32, code_point().c_str(),
                      code_page != 0 ? code_page : IDNA_default_codepage());
        return text + buffer;
    case IDNA_REASON_TOO_MANY_LABELS:
        return text + "more than 8 labels";
    case IDNA_REASON_LABEL_TOO_LONG:
        return text + "longer than 255 bytes";
    case IDNA_REASON_BAD_PUNYCODE:
        return text + "Punycode that does not decode";
    case IDNA_REASON_DECODED_TOO_LONG:
        return text + "decoded longer than 255 bytes";
    default:
        break;
    }
    text += words;
    if (const std::string point = code_point(); !point.empty()) {
        text += ", " + point;
    }
    return text;
}

} // namespace

bool convert_line(const void *context, std::string_view name, line_result &result) {
    const auto &settings = *static_cast<const conversion *>(context);
    const auto capacity = static_cast<uint32_t>(sizeof result.text);
    uint32_t length = 0;
    // What the library tells where it fills nothing: the code alone.
    IDNA_info info{};
    info.size = sizeof info;
    info.label = IDNA_INFO_NONE;
    info.code_point = IDNA_INFO_NONE;
    info.code_point_offset = IDNA_INFO_NONE;
    const int32_t error =
        settings.to_ace
            ? IDNA_convert_to_ACE_info(settings.code_page, settings.options, name.data(),
                                       result.text, capacity, &length, &info)
        : settings.protect
            ? IDNA_display_name(settings.protect, settings.code_page, settings.options, name.data(),
                                result.text, capacity, &length)
            : IDNA_convert_from_ACE_info(settings.code_page, settings.options, name.data(),
                                         result.text, capacity, &length, &info);
    if (error != IDNA_ERR_OK) {
        char words[IDNA_ERROR_TEXT_SIZE];
        IDNA_strerror_r(error, words, sizeof words);
        // IDNA_display_name tells the code alone.
        result.set(settings.protect != nullptr ? std::string(words)
                                               : explain(info, name, settings.code_page, words));
        return false;
    }
    // A label that passes unchanged from ACE may end in a CR. (The way to
    // ACE refuses control characters.)
    if (std::memchr(result.text, '\n', length) != nullptr ||
        (length > 0 && result.text[length - 1] == '\r')) {
        result.set(result_has_line_end);
        return false;
    }
    result.length = length;
    return true;
}
