// SPDX-License-Identifier: MIT
// IDNA2008: RFC 5891's checks of U-labels and A-labels, RFC 5892's derived
// property (from the tables) with the contextual rules of its appendix A,
// and RFC 5893's bidi rules.
#include "idna2008.h"

#include "punycode.h"
#include "unicode.h"
#include "unicode/uts46/fault.h"
#include "unicode/uts46/scan.h"

#include <algorithm>
#include <cstring>

namespace idna::idna2008 {

namespace {

using unicode::bidi_class;
using unicode::idna2008_property;
using unicode::joining_type;
using unicode::script;

using uts46::full_stop;
using uts46::is_control;
using uts46::max_dns_label;
using uts46::zwj;
using uts46::zwnj;

constexpr uint8_t virama = 9; // Canonical_Combining_Class of the viramas
constexpr std::size_t ace_prefix_size = uts46::ace_prefix.size();

constexpr bool is_ascii_letter_digit(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

constexpr char32_t lower(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

template <typename Code> bool starts_with_ace_prefix(std::span<const Code> label) {
    return label.size() >= ace_prefix_size && lower(label[0]) == 'x' && lower(label[1]) == 'n' &&
           label[2] == '-' && label[3] == '-';
}

// RFC 5891 section 4.2.3.1, the hyphen rules, which UTS #46's CheckHyphens
// shares.
template <typename Code> bool keeps_hyphen_rules(std::span<const Code> label) {
    return !uts46::breaks_hyphen_rules(label.data(), label.size());
}

// A label that holds a character of bidi class R, AL or AN: an RTL label.
bool is_rtl_label(std::span<const char32_t> label) {
    return std::any_of(label.begin(), label.end(), [](char32_t c) {
        if (!may_be_right_to_left(c)) {
            return false;
        }
        const bidi_class type = unicode::bidi(c);
        return type == bidi_class::R || type == bidi_class::AL || type == bidi_class::AN;
    });
}

// Where a label's fault lies, for a caller that asks: the rule and the code
// point's place in the label.
struct label_site {
    uts46::rule broken = uts46::rule::none;
    std::size_t at = uts46::fault::nowhere;
};

// The hyphen rule that a label breaks, and the hyphen at fault.
label_site hyphen_site(std::span<const char32_t> label) {
    if (uts46::has_hyphens_at_3_4(label.data(), label.size())) {
        return {uts46::rule::V2, 2};
    }
    return {uts46::rule::V3, label.front() == '-' ? 0 : label.size() - 1};
}

// The bidi rule that a label breaks, and the code point at fault.
label_site bidi_site(std::span<const char32_t> label) {
    const uint8_t broken = broken_bidi_rule(label);
    return {static_cast<uts46::rule>(static_cast<unsigned>(uts46::rule::B1) + broken - 1),
            bidi_fault_at(label, broken)};
}

// The site of a label's fault, where the label's first code point lies at
// start in the processed name; decoded: a decoded label's code point, which
// the processed name no longer holds.
void mark(uts46::fault_site &site, std::size_t label, std::size_t start, const label_site &why,
          const char32_t *decoded = nullptr) {
    site.label = label;
    site.broken = why.broken;
    if (why.at != uts46::fault::nowhere) {
        if (decoded != nullptr) {
            site.code_point = decoded[why.at];
        } else {
            site.at = start + why.at;
        }
    }
}

// Calls visit(label, last) for each label of name, separated by U+002E.
template <typename Visit> void for_each_label(std::span<const char32_t> name, Visit visit) {
    for (std::size_t start = 0;;) {
        const auto dot =
            std::find(name.begin() + static_cast<std::ptrdiff_t>(start), name.end(), full_stop);
        const auto end = static_cast<std::size_t>(dot - name.begin());
        const bool last = dot == name.end();
        visit(name.subspan(start, end - start), last);
        if (last) {
            return;
        }
        start = end + 1;
    }
}

// The bidi rules for every label of a bidi domain name: a label that breaks
// them, and has no fault before, gets IDNA_ERR_BIDI.
void check_bidi_labels(uts46::processed &result) {
    bool bidi_domain = false;
    for_each_label(result.code_points(), [&](std::span<const char32_t> label, bool) {
        bidi_domain = bidi_domain || is_rtl_label(label);
    });
    if (!bidi_domain) {
        return;
    }
    std::size_t index = 0;
    for_each_label(result.code_points(), [&](std::span<const char32_t> label, bool) {
        uint8_t &error = result.errors[index++];
        if (error == IDNA_ERR_OK && !label.empty() && !meets_bidi_rules(label)) {
            error = IDNA_ERR_BIDI;
        }
    });
}

int32_t first_fault(const uts46::processed &result) {
    const uint8_t *const end = result.errors + result.labels;
    const uint8_t *const first = std::find_if(result.errors, end, [](uint8_t e) { return e; });
    return first != end ? int32_t{*first} : int32_t{IDNA_ERR_OK};
}

// Whether the A-label of a U-label takes at most 63 bytes.
bool fits_dns_label(std::span<const char32_t> label) {
    if (label.size() > max_dns_label) {
        return false; // every code point takes a byte at least
    }
    uint32_t code_points[max_dns_label];
    std::copy(label.begin(), label.end(), code_points);
    char text[max_dns_label];
    uint32_t length = max_dns_label - ace_prefix_size;
    return punycode_encode(static_cast<uint32_t>(label.size()), code_points, nullptr, &length,
                           text) == PUNYCODE_SUCCESS;
}

template <typename Code>
bool encodes_back_as(std::span<const uint32_t> decoded, std::span<const Code> label) {
    if (label.size() < ace_prefix_size) {
        return false;
    }
    // An encoding longer than the label's own Punycode is not it, so room
    // for that much will do; and an ACE label is no longer than the name
    // the processing takes.
    const std::span<const Code> punycode = label.subspan(ace_prefix_size);
    char text[uts46::max_input];
    if (punycode.size() > sizeof text) {
        return false;
    }
    auto length = static_cast<uint32_t>(punycode.size());
    if (punycode_encode(static_cast<uint32_t>(decoded.size()), decoded.data(), nullptr, &length,
                        text) != PUNYCODE_SUCCESS) {
        return false;
    }
    return punycode.size() == length &&
           std::equal(punycode.begin(), punycode.end(), text, [](Code a, char b) {
               return static_cast<char32_t>(static_cast<unsigned char>(a)) ==
                      static_cast<char32_t>(static_cast<unsigned char>(b));
           });
}

} // namespace

// ---- The rules -----------------------------------------------------------------

uint8_t broken_joiner_rule(std::span<const char32_t> label, std::size_t &at) {
    for (std::size_t i = 0; i < label.size(); ++i) {
        if ((label[i] == zwnj || label[i] == zwj) && !meets_rule(label, i)) {
            at = i;
            return label[i] == zwnj ? 1 : 2;
        }
    }
    return 0;
}

std::size_t bidi_fault_at(std::span<const char32_t> label, uint8_t rule) {
    namespace allowed = bidi_rule_classes;
    const auto bit_of = [&](std::size_t i) {
        return 1u << static_cast<unsigned>(unicode::bidi(label[i]));
    };
    const auto first_outside = [&](uint32_t classes) {
        std::size_t i = 0;
        while (i + 1 < label.size() && (bit_of(i) & classes) != 0) {
            ++i;
        }
        return i;
    };
    const auto last_not_mark = [&] {
        std::size_t i = label.size() - 1;
        while (i > 0 && unicode::bidi(label[i]) == bidi_class::NSM) {
            --i;
        }
        return i;
    };
    switch (rule) {
    case 2:
        return first_outside(allowed::rtl_all);
    case 5:
        return first_outside(allowed::ltr_all);
    case 3:
    case 6:
        return last_not_mark();
    case 4: {
        // The first digit of the kind that does not come first.
        const std::size_t first = first_outside(~allowed::numbers);
        return first_outside(~allowed::numbers | bit_of(first));
    }
    default:
        return 0;
    }
}

bool encodes_back(std::span<const uint32_t> decoded, std::span<const char32_t> label) {
    return encodes_back_as(decoded, label);
}

bool encodes_back(std::span<const uint32_t> decoded, std::span<const char> label) {
    return encodes_back_as(decoded, label);
}

rule rule_of(char32_t c) {
    switch (c) {
    case zwnj:
        return rule::rule_a1;
    case zwj:
        return rule::rule_a2;
    case 0x00B7: // MIDDLE DOT
        return rule::rule_a3;
    case 0x0375: // GREEK LOWER NUMERAL SIGN (KERAIA)
        return rule::rule_a4;
    case 0x05F3: // HEBREW PUNCTUATION GERESH
        return rule::rule_a5;
    case 0x05F4: // HEBREW PUNCTUATION GERSHAYIM
        return rule::rule_a6;
    case 0x30FB: // KATAKANA MIDDLE DOT
        return rule::rule_a7;
    default:
        if (c >= 0x0660 && c <= 0x0669) { // ARABIC-INDIC DIGITS
            return rule::rule_a8;
        }
        if (c >= 0x06F0 && c <= 0x06F9) { // EXTENDED ARABIC-INDIC DIGITS
            return rule::rule_a9;
        }
        return rule::none;
    }
}

bool meets_rule(std::span<const char32_t> label, std::size_t at) {
    const bool has_before = at > 0;
    const bool has_after = at + 1 < label.size();
    const auto any_of = [&](auto test) { return std::any_of(label.begin(), label.end(), test); };
    switch (rule_of(label[at])) {
    case rule::none:
        return false;
    case rule::rule_a1: {
        if (has_before && unicode::combining_class(label[at - 1]) == virama) {
            return true;
        }
        std::size_t before = at;
        while (before > 0 && unicode::joining(label[before - 1]) == joining_type::T) {
            --before;
        }
        const joining_type left =
            before > 0 ? unicode::joining(label[before - 1]) : joining_type::U;
        std::size_t after = at + 1;
        while (after < label.size() && unicode::joining(label[after]) == joining_type::T) {
            ++after;
        }
        const joining_type right =
            after < label.size() ? unicode::joining(label[after]) : joining_type::U;
        return (left == joining_type::L || left == joining_type::D) &&
               (right == joining_type::R || right == joining_type::D);
    }
    case rule::rule_a2:
        return has_before && unicode::combining_class(label[at - 1]) == virama;
    case rule::rule_a3:
        return has_before && has_after && label[at - 1] == U'l' && label[at + 1] == U'l';
    case rule::rule_a4:
        return has_after && unicode::script_of(label[at + 1]) == script::Greek;
    case rule::rule_a5:
    case rule::rule_a6:
        return has_before && unicode::script_of(label[at - 1]) == script::Hebrew;
    case rule::rule_a7:
        return any_of([](char32_t c) {
            const script s = unicode::script_of(c);
            return s == script::Hiragana || s == script::Katakana || s == script::Han;
        });
    case rule::rule_a8:
        return !any_of([](char32_t c) { return c >= 0x06F0 && c <= 0x06F9; });
    case rule::rule_a9:
        return !any_of([](char32_t c) { return c >= 0x0660 && c <= 0x0669; });
    }
    return false;
}

// ---- The checks and the protocols --------------------------------------------

namespace {

// check_u_label, and with tracking where its fault lies in why.
template <bool tracking>
int32_t check_u_label_at(std::span<const char32_t> label, bool from_uts46, label_site *why) {
    const auto found = [&](int32_t error, uts46::rule broken, std::size_t at) {
        if constexpr (tracking) {
            *why = {broken, at};
        }
        return error;
    };
    if (label.empty()) {
        return found(IDNA_ERR_EMPTY_LABEL, uts46::rule::X4_2, uts46::fault::nowhere);
    }
    // Below U+0300 every character is a starter that NFC leaves alone.
    if (!from_uts46 && *std::max_element(label.begin(), label.end()) >= 0x300 &&
        !unicode::is_nfc(label)) {
        return found(IDNA_ERR_NOT_NFC, uts46::rule::V1, uts46::fault::nowhere);
    }
    bool contextual = false;
    for (const char32_t &c : label) {
        if (unicode::is_pvalid_or_full_stop(c)) {
            continue; // (a label holds no full stop)
        }
        const auto at = static_cast<std::size_t>(&c - label.data());
        switch (unicode::idna2008(c)) {
        case idna2008_property::pvalid:
            break;
        case idna2008_property::contextj:
        case idna2008_property::contexto:
            contextual = true;
            break;
        case idna2008_property::disallowed:
            return found(IDNA_ERR_IDNA2008_DISALLOWED, uts46::rule::none, at);
        case idna2008_property::unassigned:
            return found(IDNA_ERR_UNASSIGNED, uts46::rule::none, at);
        }
    }
    if (!keeps_hyphen_rules(label)) {
        if constexpr (tracking) {
            *why = hyphen_site(label);
        }
        return IDNA_ERR_HYPHENS;
    }
    if (!from_uts46 && unicode::is_mark(label[0])) {
        return found(IDNA_ERR_LEADING_MARK, uts46::rule::V6, 0);
    }
    if (contextual) {
        for (std::size_t i = 0; i < label.size(); ++i) {
            const idna2008_property property = unicode::idna2008(label[i]);
            if ((property == idna2008_property::contextj ||
                 property == idna2008_property::contexto) &&
                !meets_rule(label, i)) {
                if (property == idna2008_property::contexto) {
                    return found(IDNA_ERR_CONTEXTO, uts46::rule::none, i);
                }
                return found(IDNA_ERR_JOINERS, label[i] == zwnj ? uts46::rule::C1 : uts46::rule::C2,
                             i);
            }
        }
    }
    return IDNA_ERR_OK;
}

template <bool tracking>
int32_t lookup_labels(const uts46::processed &name, const uts46::settings &settings,
                      uts46::fault_site *site) {
    const std::span<const char32_t> text = name.code_points();
    const bool bidi_domain = !settings.check_bidi && is_rtl_label(text);
    const char32_t *at = text.data();
    const char32_t *const end = at + text.size();
    [[maybe_unused]] std::size_t index = 0;
    for (;;) {
        const char32_t *const start = at;
        char32_t any = 0;
        for (; at != end && *at != full_stop; ++at) {
            any |= *at;
        }
        const std::span<const char32_t> label(start, at);
        int32_t error = IDNA_ERR_OK;
        label_site why;
        if (any >= 0x80) {
            error = check_u_label_at<tracking>(label, true, &why);
        } else if (starts_with_ace_prefix(label)) {
            error = IDNA_ERR_INVALID_ACE;
            why.broken = uts46::rule::P4;
        }
        if (error == IDNA_ERR_OK && bidi_domain && !label.empty() && !meets_bidi_rules(label)) {
            error = IDNA_ERR_BIDI;
            if constexpr (tracking) {
                why = bidi_site(label);
            }
        }
        if constexpr (tracking) {
            if (error != IDNA_ERR_OK) {
                mark(*site, index, static_cast<std::size_t>(start - text.data()), why);
            }
            ++index;
        }
        if (error != IDNA_ERR_OK || at == end) {
            return error;
        }
        ++at;
    }
}

} // namespace

int32_t check_u_label(std::span<const char32_t> label, bool from_uts46) {
    return check_u_label_at<false>(label, from_uts46, nullptr);
}

int32_t check_lookup_labels(const uts46::processed &name, const uts46::settings &settings) {
    return lookup_labels<false>(name, settings, nullptr);
}

int32_t check_lookup_labels(const uts46::processed &name, const uts46::settings &settings,
                            uts46::fault_site &site) {
    site = {};
    return lookup_labels<true>(name, settings, &site);
}

namespace {

template <bool tracking>
int32_t process_name(std::span<const uint32_t> name, bool registration, uts46::processed &result,
                     uts46::fault_site *site) {
    result.size = 0;
    result.labels = 0;
    if (const auto control =
            std::find_if(name.begin(), name.end(), [](uint32_t c) { return is_control(c); });
        control != name.end()) {
        if constexpr (tracking) {
            site->input_at = static_cast<std::size_t>(control - name.begin());
        }
        return IDNA_ERR_CONTROL_CHARACTER;
    }
    if (name.size() > uts46::max_input) {
        return IDNA_ERR_NAME_TOO_LONG;
    }
    // The labels into the result, each where it lies or before (a decoded
    // label is shorter than its A-label).
    std::copy(name.begin(), name.end(), result.text);
    const std::span<const char32_t> text(result.text, name.size());
    for_each_label(text, [&](std::span<const char32_t> label, bool last) {
        char32_t *const at = result.text + result.size;
        int32_t error = IDNA_ERR_OK;
        std::size_t size = label.size();
        // Where its fault lies, for a caller that asks: in the label as it
        // stays, or in its decoded form (decoded).
        label_site why;
        [[maybe_unused]] const char32_t *decoded_at = nullptr;
        char32_t any = 0;
        for (const char32_t c : label) {
            any |= c;
        }
        if (label.empty()) {
            // A final root label is no label.
            error = uts46::refuses_empty_label(last && result.labels > 0, false)
                        ? IDNA_ERR_EMPTY_LABEL
                        : IDNA_ERR_OK;
            why.broken = uts46::rule::X4_2;
        } else if (any >= 0x80) {
            error = check_u_label_at<tracking>(label, false, &why);
            if (error == IDNA_ERR_OK && !fits_dns_label(label)) {
                error = IDNA_ERR_DNS_LENGTH;
                why.broken = uts46::rule::A4_2;
            }
            std::copy(label.begin(), label.end(), at);
        } else if (starts_with_ace_prefix(label)) {
            // An A-label, compared with the encoding of its U-label in lower
            // case, as the DNS compares labels.
            char lowered[max_dns_label];
            uint32_t decoded[max_dns_label];
            uint32_t count = static_cast<uint32_t>(size - ace_prefix_size);
            if (size <= max_dns_label) {
                std::transform(label.begin(), label.end(), lowered,
                               [](char32_t c) { return static_cast<char>(lower(c)); });
            }
            char32_t u_label[max_dns_label];
            if (size > max_dns_label) {
                error = IDNA_ERR_DNS_LENGTH;
                why.broken = uts46::rule::A4_2;
            } else if (count == 0 ||
                       punycode_decode(count, lowered + ace_prefix_size, &count, decoded,
                                       nullptr) != PUNYCODE_SUCCESS ||
                       std::all_of(decoded, decoded + count, [](uint32_t c) { return c < 0x80; })) {
                error = IDNA_ERR_INVALID_ACE;
                why.broken = uts46::rule::P4;
            } else {
                std::copy_n(decoded, count, u_label);
                error = check_u_label_at<tracking>({u_label, count}, false, &why);
                decoded_at = u_label;
                if (error == IDNA_ERR_OK &&
                    !encodes_back({decoded, count}, std::span<const char>(lowered, size))) {
                    error = IDNA_ERR_INVALID_ACE;
                }
                if (error == IDNA_ERR_OK) {
                    std::copy_n(u_label, count, at);
                    size = count;
                }
            }
            if (error != IDNA_ERR_OK) {
                std::copy(label.begin(), label.end(), at);
            }
            if constexpr (tracking) {
                if (error != IDNA_ERR_OK && site->label == uts46::fault::nowhere) {
                    mark(*site, result.labels, result.size, why, decoded_at);
                }
            }
        } else {
            // No IDNA label. A registry takes letters, digits and hyphens
            // within the hyphen rules, as the DNS's host names have them.
            if (registration) {
                if (const auto bad = std::find_if_not(
                        label.begin(), label.end(),
                        [](char32_t c) { return is_ascii_letter_digit(c) || c == '-'; });
                    bad != label.end()) {
                    error = IDNA_ERR_IDNA2008_DISALLOWED;
                    why.at = static_cast<std::size_t>(bad - label.begin());
                } else if (!keeps_hyphen_rules(label)) {
                    error = IDNA_ERR_HYPHENS;
                    if constexpr (tracking) {
                        why = hyphen_site(label);
                    }
                } else if (size > max_dns_label) {
                    error = IDNA_ERR_DNS_LENGTH;
                    why.broken = uts46::rule::A4_2;
                }
            }
            std::transform(label.begin(), label.end(), at,
                           [&](char32_t c) { return registration ? lower(c) : c; });
        }
        if constexpr (tracking) {
            if (error != IDNA_ERR_OK && site->label == uts46::fault::nowhere) {
                mark(*site, result.labels, result.size, why);
            }
        }
        result.errors[result.labels++] = static_cast<uint8_t>(error);
        result.size += size;
        if (!last) {
            result.text[result.size++] = full_stop;
        }
    });
    check_bidi_labels(result);
    if constexpr (tracking) {
        // The bidi rules come after every label's own checks: the first
        // label at fault may be one that breaks them.
        std::size_t index = 0;
        for_each_label(result.code_points(), [&](std::span<const char32_t> label, bool) {
            if (index < site->label && result.errors[index] == IDNA_ERR_BIDI) {
                *site = {};
                mark(*site, index, static_cast<std::size_t>(label.data() - result.text),
                     bidi_site(label));
            }
            ++index;
        });
    }
    return first_fault(result);
}

} // namespace

int32_t process(std::span<const uint32_t> name, bool registration, uts46::processed &result) {
    return process_name<false>(name, registration, result, nullptr);
}

int32_t process(std::span<const uint32_t> name, bool registration, uts46::processed &result,
                uts46::fault_site &site) {
    site = {};
    return process_name<true>(name, registration, result, &site);
}

} // namespace idna::idna2008
