// SPDX-License-Identifier: MIT
// The fault of a failed call with UTS #46 or IDNA2008, in code points of
// the input, found again after the call: today's processing records the
// first fault of each label (processed.errors) but not the rule, the code
// point or where the label lies in the input. This runs the processing
// once more and finds them with the rules' own predicates. Once the
// processing fills its own record of the first fault (the label, its place
// in the input code points, the code point at fault and its index there,
// the status code), that record replaces all of this but the way from ACE's
// write into the code page, which lies after the processing (unwritable).
#include "info.h"

#include "core.h"
#include "punycode.h"

#include "unicode/idna2008.h"
#include "unicode/unicode.h"
#include "unicode/uts46/process.h"
#include "unicode/uts46/to_ascii.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>

namespace {

using idna::info::decode_ace;
using idna::info::fault;
using idna::info::max_ace_label;
using idna::info::none;
using idna::info::way;
using idna::unicode::idna_status;

constexpr char32_t full_stop = U'.';
constexpr std::size_t ace_prefix_size = 4;

using idna::core::is_control;

constexpr bool is_ldh(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The rule of UTS #46 that a control character breaks, which the library
// refuses in every setting: a C1 control is disallowed (V7), a C0 control
// or DEL valid but for the STD3 rules (U1).
const char *control_status(uint32_t c, const idna::uts46::settings &settings) {
    return c >= 0x80 ? "V7" : settings.std3_rules ? "U1" : "";
}

// Calls emit(c) for each code point that UTS #46's mapping makes of c
// (mapped: else c itself), with IDNA_TRANSITIONAL's deviations.
template <typename Emit>
void map_one(char32_t c, bool mapped, const idna::uts46::settings &settings, Emit emit) {
    if (!mapped) {
        emit(c);
        return;
    }
    if (c < 0x80) {
        emit(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        return;
    }
    const idna::unicode::idna_entry entry = idna::unicode::idna_lookup(c);
    switch (entry.status) {
    case idna_status::ignored:
        return;
    case idna_status::mapped:
        if (c == 0x1E9E && settings.transitional) {
            emit(U's');
            emit(U's');
            return;
        }
        for (const char32_t m : entry.mapping) {
            emit(m);
        }
        return;
    case idna_status::deviation:
        if (settings.transitional) {
            for (const char32_t m : entry.mapping) {
                emit(m);
            }
            return;
        }
        emit(c);
        return;
    default:
        emit(c);
        return;
    }
}

// The span of label number index of the input, which its full stops cut
// (mapped: every character whose mapping holds one; one whose mapping held
// text before its full stop would belong to the label it ends).
void label_span(std::span<const uint32_t> input, bool mapped, const idna::uts46::settings &settings,
                std::size_t index, fault &found) {
    std::size_t label = 0;
    std::size_t start = 0;
    std::size_t end = input.size();
    bool closed = false;
    for (std::size_t i = 0; i < input.size() && !closed; ++i) {
        bool content = false;
        map_one(input[i], mapped, settings, [&](char32_t m) {
            if (closed) {
                return;
            }
            if (m != full_stop) {
                content = true;
                return;
            }
            if (label == index) {
                end = std::max(start, content ? i + 1 : i);
                closed = true;
                return;
            }
            ++label;
            start = i + 1;
            content = false;
        });
    }
    found.label = index;
    found.label_start = label == index ? start : input.size();
    found.label_size = label == index ? end - start : 0;
}

// The label of the input that holds the code point at at.
std::size_t label_at(std::span<const uint32_t> input, bool mapped,
                     const idna::uts46::settings &settings, std::size_t at) {
    std::size_t label = 0;
    for (std::size_t i = 0; i < at; ++i) {
        map_one(input[i], mapped, settings, [&](char32_t m) { label += m == full_stop; });
    }
    return label;
}

// Label number index of a processed name, or an empty span past its end.
std::span<const char32_t> processed_label(const idna::uts46::processed &name, std::size_t index) {
    const char32_t *at = name.text;
    const char32_t *const end = name.text + name.size;
    for (std::size_t i = 0; i < index && at != end; ++i) {
        at = std::find(at, end, full_stop);
        at += at != end ? 1 : 0;
    }
    return {at, std::find(at, end, full_stop)};
}

// The input's index of the code point that gives the processed label's
// code point at index, where the label is the input's label mapped code
// point by code point (not decoded, not recomposed); else none.
std::size_t input_index(std::span<const uint32_t> input, const fault &found, bool mapped,
                        const idna::uts46::settings &settings, std::span<const char32_t> label,
                        std::size_t index) {
    std::size_t produced = 0;
    std::size_t origin = none;
    bool same = true;
    for (std::size_t i = found.label_start; i < found.label_start + found.label_size; ++i) {
        map_one(input[i], mapped, settings, [&](char32_t m) {
            if (m == full_stop) {
                return; // (the mapping of a character that ends the label)
            }
            same = same && produced < label.size() && label[produced] == m;
            if (produced == index) {
                origin = i;
            }
            ++produced;
        });
    }
    return same && produced == label.size() ? origin : none;
}

// The status and code point of an ACE label that is not the valid
// Punycode of a valid label (as UTS #46's step 4 and 4.1 find it); the
// decoded code points only of a label that the DNS may hold at all.
void invalid_ace(std::span<const char32_t> label, const idna::uts46::settings &settings,
                 fault &found, std::size_t &index) {
    found.status = "P4";
    const auto beyond =
        std::find_if(label.begin(), label.end(), [](char32_t c) { return c >= 0x80; });
    if (beyond != label.end()) {
        index = static_cast<std::size_t>(beyond - label.begin());
        return;
    }
    uint32_t decoded[max_ace_label];
    uint32_t count = 0;
    if (!decode_ace(label, decoded, count) ||
        std::all_of(decoded, decoded + count, [](uint32_t c) { return c < 0x80; })) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t c = decoded[i];
        const idna_status status = idna::unicode::idna_lookup(c).status;
        const bool valid =
            c < 0x80 ? is_ldh(c) || (!settings.std3_rules && c != '.' && !(c >= 'A' && c <= 'Z'))
                     : status == idna_status::valid || status == idna_status::deviation;
        if (!valid) {
            found.status = "V7";
            found.code_point = c;
            return;
        }
    }
    char32_t text[max_ace_label];
    std::copy_n(decoded, count, text);
    char32_t normalised[max_ace_label];
    if (idna::unicode::to_nfc({text, count}, normalised, max_ace_label) != count ||
        !std::equal(text, text + count, normalised)) {
        found.status = "V1";
        return;
    }
    if (!settings.check_hyphens && count >= ace_prefix_size && text[0] == 'x' && text[1] == 'n' &&
        text[2] == '-' && text[3] == '-') {
        found.status = "V4";
        return;
    }
    found.status = settings.round_trip ? "" : "P4"; // (IDNA2008: no round trip)
}

// A label's fault as IDNA2008 finds it after UTS #46 (check_lookup gives no
// label): the first label whose check gives error.
std::size_t idna2008_label(const idna::uts46::processed &name, int32_t error,
                           const idna::uts46::settings &settings) {
    bool bidi_domain = false;
    for (std::size_t i = 0; i < name.labels; ++i) {
        const std::span<const char32_t> label = processed_label(name, i);
        bidi_domain = bidi_domain || std::any_of(label.begin(), label.end(), [](char32_t c) {
                          const auto type = idna::unicode::bidi(c);
                          return type == idna::unicode::bidi_class::R ||
                                 type == idna::unicode::bidi_class::AL ||
                                 type == idna::unicode::bidi_class::AN;
                      });
    }
    for (std::size_t i = 0; i < name.labels; ++i) {
        const std::span<const char32_t> label = processed_label(name, i);
        int32_t found = IDNA_ERR_OK;
        if (std::any_of(label.begin(), label.end(), [](char32_t c) { return c >= 0x80; })) {
            found = idna::idna2008::check_u_label(label, true);
        } else if (label.size() >= ace_prefix_size && label[0] == 'x' && label[1] == 'n' &&
                   label[2] == '-' && label[3] == '-') {
            found = IDNA_ERR_INVALID_ACE;
        }
        if (found == IDNA_ERR_OK && !settings.check_bidi && bidi_domain && !label.empty() &&
            !idna::idna2008::meets_bidi_rules(label)) {
            found = IDNA_ERR_BIDI;
        }
        if (found == error) {
            return i;
        }
    }
    return none;
}

// The rule of a label's fault and the index of its code point in the
// processed label (none for none).
std::size_t rule_in_label(int32_t error, std::span<const char32_t> label, fault &found,
                          const idna::uts46::settings &settings, way direction) {
    static const char *const bidi_codes[] = {"", "B1", "B2", "B3", "B4", "B5", "B6"};
    std::size_t index = none;
    switch (error) {
    case IDNA_ERR_DISALLOWED:
        // The first code point of the mapped, normalised label that the
        // STD3 rules refuse or whose status is not valid; its input is the
        // character that maps to it.
        found.status = "V7";
        for (std::size_t i = 0; i < label.size(); ++i) {
            const char32_t c = label[i];
            const idna_status status = idna::unicode::idna_lookup(c).status;
            if (c < 0x80 ? settings.std3_rules && !is_ldh(c)
                         : status != idna_status::valid &&
                               !(status == idna_status::deviation && !settings.transitional)) {
                found.status = c < 0x80 ? "U1" : "V7";
                return i;
            }
        }
        return none;
    case IDNA_ERR_INVALID_ACE:
        invalid_ace(label, settings, found, index);
        return index;
    case IDNA_ERR_HYPHENS:
        if (label.size() >= 4 && label[2] == '-' && label[3] == '-') {
            found.status = "V2";
            return 2;
        }
        found.status = "V3";
        return label.front() == '-' ? 0 : label.size() - 1;
    case IDNA_ERR_LEADING_MARK:
        found.status = "V6";
        return 0;
    case IDNA_ERR_NOT_NFC:
        found.status = "V1";
        return none;
    case IDNA_ERR_JOINERS: {
        const uint8_t rule = idna::idna2008::broken_joiner_rule(label, index);
        found.status = rule == 1 ? "C1" : "C2";
        return rule != 0 ? index : none;
    }
    case IDNA_ERR_BIDI: {
        const uint8_t rule = idna::idna2008::broken_bidi_rule(label);
        found.status = bidi_codes[rule];
        return idna::idna2008::bidi_fault_at(label, rule);
    }
    case IDNA_ERR_CONTROL_CHARACTER: {
        // (a decoded label's: one in the input is found before)
        uint32_t decoded[max_ace_label];
        uint32_t count = 0;
        found.reason = IDNA_REASON_CONTROL;
        if (decode_ace(label, decoded, count)) {
            const uint32_t *const control = std::find_if(decoded, decoded + count, is_control);
            if (control != decoded + count) {
                found.code_point = *control;
                found.status = control_status(*control, settings);
            }
        }
        return none;
    }
    case IDNA_ERR_EMPTY_LABEL:
        found.status = direction == way::to_ace ? "A4_2" : "X4_2";
        return none;
    case IDNA_ERR_DNS_LENGTH:
        found.status = "A4_2";
        return none;
    case IDNA_ERR_IDNA2008_DISALLOWED:
    case IDNA_ERR_UNASSIGNED:
    case IDNA_ERR_CONTEXTO:
        for (std::size_t i = 0; i < label.size(); ++i) {
            const idna::unicode::idna2008_property property = idna::unicode::idna2008(label[i]);
            using enum idna::unicode::idna2008_property;
            if ((error == IDNA_ERR_IDNA2008_DISALLOWED && property == disallowed) ||
                (error == IDNA_ERR_UNASSIGNED && property == unassigned) ||
                (error == IDNA_ERR_CONTEXTO && property == contexto &&
                 !idna::idna2008::meets_rule(label, i))) {
                return i;
            }
        }
        return none;
    default:
        return none;
    }
}

// The label that the first empty label of the processed name is, counting
// the final root label where VerifyDnsLength refuses it (to ACE).
std::size_t empty_label(const idna::uts46::processed &name, way direction) {
    std::size_t index = 0;
    const char32_t *at = name.text;
    const char32_t *const end = name.text + name.size;
    for (;;) {
        const char32_t *const dot = std::find(at, end, full_stop);
        const bool last = dot == end;
        if (dot == at && (!last || index == 0 || direction == way::to_ace)) {
            return index;
        }
        if (last) {
            return none;
        }
        at = dot + 1;
        ++index;
    }
}

// The first processed code point that the code page cannot write exactly.
std::size_t unwritable(const platform::codepage &code_page, const idna::uts46::processed &name) {
    for (std::size_t i = 0; i < name.size; ++i) {
        const uint32_t c = name.text[i];
        char character[2 * platform::max_character_size];
        std::size_t size = 0;
        if (platform::from_code_points_exact(code_page, &c, 1, character, 1, nullptr, size) != 1) {
            return i;
        }
    }
    return none;
}

} // namespace

namespace idna::info {

// The code points of an ACE label's Punycode, decoded (lower case taken as
// the DNS takes it); false where it does not decode.
bool decode_ace(std::span<const char32_t> label, uint32_t *decoded, uint32_t &count) {
    if (label.size() <= ace_prefix_size || label.size() > max_ace_label) {
        return false;
    }
    char digits[max_ace_label];
    const std::span<const char32_t> punycode = label.subspan(ace_prefix_size);
    for (std::size_t i = 0; i < punycode.size(); ++i) {
        if (punycode[i] >= 0x80) {
            return false;
        }
        digits[i] = static_cast<char>(punycode[i]);
    }
    count = static_cast<uint32_t>(punycode.size());
    return punycode_decode(count, digits, &count, decoded, nullptr) == PUNYCODE_SUCCESS;
}

// The fault of a failed call with UTS #46 (or IDNA2008) on the input's
// code points. It runs today's processing again, whose per-label faults
// (processed.errors) give the label, and finds the rule and the code point
// with the rules' own predicates; the processing's own record of its first
// fault replaces it, which holds the same, found where the fault is.
void find_fault(const platform::codepage &code_page, std::span<const uint32_t> input, bool whole,
                uint32_t options, way direction, int32_t error, fault &found) {
    const bool mapped = (options & IDNA_UTS46) != 0;
    const idna::uts46::settings settings = idna::uts46::settings_of(options);
    if (!whole) {
        label_span(input, mapped, settings, label_at(input, mapped, settings, input.size()), found);
        found.at = input.size();
        found.reason = IDNA_REASON_BAD_BYTE;
        return;
    }
    uts46::processed processed;
    // A control character in the input is found before anything else.
    if (error == IDNA_ERR_CONTROL_CHARACTER) {
        const uint32_t *const control =
            std::find_if(input.data(), input.data() + input.size(), is_control);
        if (control != input.data() + input.size()) {
            const auto at = static_cast<std::size_t>(control - input.data());
            label_span(input, mapped, settings, label_at(input, mapped, settings, at), found);
            found.code_point = *control;
            found.at = at;
            found.reason = IDNA_REASON_CONTROL;
            found.status = mapped ? control_status(*control, settings) : "";
            return;
        }
    }
    int32_t processed_error = IDNA_ERR_OK;
    if (mapped) {
        processed_error = uts46::process(input, settings, processed);
    } else {
        processed_error = idna2008::process(input, (options & IDNA_REGISTRATION) != 0, processed);
    }
    std::size_t label = none;
    std::size_t index = none; // in the processed label
    if (processed_error != IDNA_ERR_OK) {
        const uint8_t *const errors = processed.errors;
        const uint8_t *const first = std::find(errors, errors + processed.labels, error);
        if (first != errors + processed.labels) {
            label = static_cast<std::size_t>(first - errors);
        }
    } else if ((options & IDNA_IDNA2008) != 0) {
        label = idna2008_label(processed, error, settings);
    }
    if (label == none && error == IDNA_ERR_DISALLOWED) {
        // The mapping's fault (the STD3 rules, a disallowed character) in a
        // label whose own fault is another: the first label that holds one.
        for (std::size_t i = 0; i < processed.labels && label == none; ++i) {
            fault probe;
            if (rule_in_label(error, processed_label(processed, i), probe, settings, direction) !=
                none) {
                label = i;
            }
        }
    }
    if (label == none && error == IDNA_ERR_EMPTY_LABEL) {
        label = empty_label(processed, direction);
    }
    if (label == none && error == IDNA_ERR_DNS_LENGTH) {
        found.status = "A4_1"; // unless a label is the one too long
        uts46::settings lengths;
        lengths.verify_dns_length = true;
        for (std::size_t i = 0; i < processed.labels && label == none; ++i) {
            char ace[256];
            uint32_t length = 0;
            if (uts46::to_ascii(processed_label(processed, i), lengths, ace, sizeof ace, length) ==
                IDNA_ERR_DNS_LENGTH) {
                label = i;
            }
        }
    }
    if (label == none && error == IDNA_ERR_SYSTEM) {
        // (from ACE) a character that the code page cannot write
        if (const std::size_t at = unwritable(code_page, processed); at != none) {
            label = static_cast<std::size_t>(
                std::count(processed.text, processed.text + at, full_stop));
            const std::span<const char32_t> text = processed_label(processed, label);
            index = at - static_cast<std::size_t>(text.data() - processed.text);
            found.reason = IDNA_REASON_UNWRITABLE;
        }
    }
    if (label == none) {
        return;
    }
    label_span(input, mapped, settings, label, found);
    const std::span<const char32_t> text = processed_label(processed, label);
    if (error != IDNA_ERR_SYSTEM) {
        index = rule_in_label(error, text, found, settings, direction);
    }
    if (index != none && index < text.size()) {
        found.at = input_index(input, found, mapped, settings, text, index);
        found.code_point = found.at != none ? input[found.at] : text[index];
    }
}

} // namespace idna::info
