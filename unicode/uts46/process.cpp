// SPDX-License-Identifier: MIT
// UTS #46 processing, section 4: map, normalise, break, convert and
// validate, the one way through that each conversion takes, each step
// skipped where what the steps before found makes it needless.
#include "unicode/uts46/process.h"

#include "platform/platform.h"
#include "punycode.h"
#include "unicode/idna2008.h"
#include "unicode/unicode.h"
#include "unicode/uts46/fault.h"
#include "unicode/uts46/map.h"
#include "unicode/uts46/normalize.h"
#include "unicode/uts46/scan.h"
#include "unicode/uts46/validate.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <type_traits>

namespace idna::uts46 {

namespace {

// Steps 2 to 4 on the mapped name: mapped_size code points at
// result.text, processed where they are, or as many ASCII bytes at mapped
// (Char is const char), which need no normalisation.
template <typename Char, bool tracking = false>
int32_t after_mapping(Char *mapped, std::size_t mapped_size, const mapping_facts &facts,
                      const settings &settings, processed &result, char *scratch,
                      fault_site *site = nullptr) {
    // Where the first error lies is looked for only by a caller that asks:
    // the others have none of the looking.
    if constexpr (!tracking) {
        site = nullptr;
    }
    // Step 2.
    bool disallowed = facts.disallowed;
    std::size_t normalised_size = mapped_size;
    bool normalised_anew = false;
    if constexpr (std::is_same_v<Char, char32_t>) {
        if (const int32_t error =
                normalize(mapped, mapped_size, facts, normalised_size, normalised_anew)) {
            return error;
        }
        disallowed |= facts.std3 && (!normalised_anew || holds_std3({mapped, normalised_size}));
    } else {
        disallowed |= facts.std3;
    }
    // The mapping gives only code points of a valid status, but for the
    // disallowed ones it kept, and the normalisation may compose others.
    const bool check_status = disallowed || normalised_anew;

    // Steps 3 and 4: each label, decoded where it is in ACE form, into the
    // result, with the first fault of each. A decoded label is no longer
    // than its ACE form, so the result never outgrows the normalised text,
    // and each label is written where it lies or before; a label that does
    // not decode stays in ACE form. An empty label other than a final root
    // label is noted for VerifyDnsLength.
    result.size = 0;
    result.labels = 0;
    // Whether the name may hold a character of bidi class R, AL or AN.
    bool right_to_left = !facts.check_free && facts.highest >= 0x0590;
    bool empty = false;
    // (tracking) The first code point that is not valid, or that the STD3
    // rules refuse, in a label as the input has it: a decoded label's are
    // checked as a decoded label's, and are not the mapping's.
    [[maybe_unused]] std::size_t first_refused = fault::nowhere;
    for_each_label(
        std::span<const Char>(mapped, normalised_size),
        [&](std::span<const Char> label, bool last) -> int32_t {
            char32_t *const at = result.text + result.size;
            std::size_t size = label.size();
            int32_t error = IDNA_ERR_OK;
            bool marks = !facts.bidi_only;
            bool joiners = facts.joiner;
            bool unchecked = false;
            bool decoded_label = false;
            label_fault why;
            if (size == 0 && refuses_empty_label(last && result.labels != 0, false)) {
                if (!empty && site != nullptr) {
                    site->empty_label = result.labels;
                }
                empty = true;
            }
            // The label as it is, moved to where it goes (never
            // after where it lies) or widened from its bytes.
            const auto keep = [&] {
                if constexpr (std::is_same_v<Char, char32_t>) {
                    if (at != label.data()) {
                        std::copy(label.begin(), label.end(), at);
                    }
                } else {
                    std::transform(label.begin(), label.end(), at, code_of<Char>);
                }
            };
            if (starts_with_ace_prefix(label)) {
                marks = false;
                joiners = false;
                // The label's bytes: the name's own, or those of its code
                // points where they are ASCII (a label with another one does
                // not decode), kept apart, as the decoded label is written
                // over the label where it lies.
                std::span<const char> ace;
                bool ascii = true;
                if constexpr (std::is_same_v<Char, char32_t>) {
                    ascii = ascii_bytes(label, scratch);
                    ace = {scratch, label.size()};
                } else {
                    ace = label;
                }
                uint32_t count = 0;
                if (ascii && decode_punycode(ace, at, count)) {
                } else if (settings.ignore_invalid_punycode && ascii &&
                           is_undecodable_ascii(ace.subspan(ace_prefix.size()))) {
                    // IgnoreInvalidPunycode: the label stays as it is. The
                    // validity criteria would refuse any ACE label, so they
                    // are not applied to it.
                    unchecked = true;
                } else {
                    error = IDNA_ERR_INVALID_ACE;
                    why.broken = rule::P4;
                    if constexpr (tracking) {
                        // The first code point beyond ASCII, where there is one.
                        const auto beyond = std::find_if(label.begin(), label.end(),
                                                         [](char32_t c) { return c >= 0x80; });
                        if (beyond != label.end()) {
                            why.at = static_cast<std::size_t>(beyond - label.begin());
                        }
                    }
                }
                const std::span<const char32_t> decoded(at, count);
                // (IDNA2008) The round trip.
                if (error == IDNA_ERR_OK && !unchecked && settings.round_trip &&
                    !idna2008::encodes_back(as_units(decoded), ace)) {
                    error = IDNA_ERR_INVALID_ACE;
                }
                if (error == IDNA_ERR_OK && !unchecked) {
                    error = check_ace_label(decoded, settings, marks, joiners, right_to_left, why);
                    size = count;
                    decoded_label = true;
                    if constexpr (tracking) {
                        // The decoded code point at fault, which the ACE
                        // form written back over it no longer holds.
                        if (error != IDNA_ERR_OK && why.at != fault::nowhere && site != nullptr &&
                            site->label == fault::nowhere) {
                            site->code_point = decoded[why.at];
                            why.at = fault::nowhere;
                        }
                    }
                }
                if (error != IDNA_ERR_OK || unchecked) {
                    // The ACE form again, over what the decoding wrote.
                    if (ascii) {
                        std::transform(ace.begin(), ace.end(), at, code_of<char>);
                    } else {
                        keep();
                    }
                    size = label.size();
                    decoded_label = false;
                }
            } else {
                keep();
                if (check_status) {
                    if (const std::size_t bad = first_invalid({at, size}, settings); bad != size) {
                        error = IDNA_ERR_DISALLOWED;
                        why = {at[bad] < 0x80 ? rule::U1 : rule::V7, bad};
                    }
                }
            }
            if (error == IDNA_ERR_OK && !unchecked) {
                error = check_label({at, size}, settings, marks, joiners, why);
            }
            if constexpr (tracking) {
                if (disallowed && !decoded_label && first_refused == fault::nowhere) {
                    if (const std::size_t bad = first_invalid({at, size}, settings); bad != size) {
                        first_refused = result.size + bad;
                    }
                }
            }
            if (error != IDNA_ERR_OK && site != nullptr && site->label == fault::nowhere) {
                site->label = result.labels;
                site->broken = why.broken;
                site->at = why.at == fault::nowhere ? fault::nowhere : result.size + why.at;
                site->decoded = decoded_label;
            }
            result.errors[result.labels++] = static_cast<uint8_t>(error);
            result.size += size;
            if (!last) {
                result.text[result.size++] = full_stop;
            }
            return IDNA_ERR_OK;
        });

    const std::span<const char32_t> unicode_name = result.code_points();
    if (settings.check_bidi && right_to_left && is_bidi_domain(unicode_name)) {
        label_fault why;
        const std::size_t first = check_bidi_labels(result, why);
        if (site != nullptr && first < site->label) {
            // The code point at fault, in the label where it lies now.
            const char32_t *start = result.text;
            const char32_t *const end = result.text + result.size;
            for (std::size_t label = 0; label < first; ++label) {
                start = std::find(start, end, full_stop) + 1;
            }
            site->label = first;
            site->broken = why.broken;
            site->at = static_cast<std::size_t>(start - result.text) + why.at;
            site->code_point = 0;
            site->decoded = false;
        }
    }
    // The first error, as name_error orders them (the mapping has found no
    // control character); ToASCII adds the final root label and the
    // lengths.
    name_faults found;
    found.disallowed = disallowed;
    found.label = first_fault(result);
    found.empty = empty;
    const int32_t error = name_error(found, settings, false);
    if (disallowed) {
        if (site != nullptr) {
            // The first code point that is not valid, or that the STD3
            // rules refuse.
            const std::size_t bad = first_refused != fault::nowhere
                                        ? first_refused
                                        : first_invalid(unicode_name, settings);
            site->label = fault::nowhere;
            site->decoded = false;
            site->code_point = 0;
            site->at = bad;
            site->broken =
                bad < unicode_name.size() && unicode_name[bad] < 0x80 ? rule::U1 : rule::V7;
        }
    }
    if (error == IDNA_ERR_EMPTY_LABEL) {
        if (site != nullptr) {
            site->label = site->empty_label;
            site->broken = rule::X4_2;
            site->at = fault::nowhere;
            site->decoded = false;
        }
    }
    return error;
}

// A name that the processing leaves as it is, whatever the settings, is
// settled: check-free code points and the ASCII characters that every setting
// keeps, and settled labels but for a final root label. Its processed
// form, which this writes into result where it is, is the name itself,
// every label without a fault.
template <typename Code>
[[gnu::always_inline]] inline bool settle(std::span<const Code> name, processed &result) {
    if (name.empty() || name.size() > max_mapped) {
        return false;
    }
    std::size_t start = 0; // the label's
    result.labels = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char32_t c = name[i];
        result.text[i] = c;
        if (c == full_stop) {
            if (!is_settled_label(name.data() + start, i - start)) {
                return false;
            }
            result.errors[result.labels++] = IDNA_ERR_OK;
            start = i + 1;
        } else if (c < 0x80) {
            if (ascii_kinds[c] != ascii_valid) {
                return false;
            }
        } else if (!unicode::is_check_free(c)) {
            return false;
        }
    }
    if (start != name.size() && !is_settled_label(name.data() + start, name.size() - start)) {
        return false;
    }
    result.errors[result.labels++] = IDNA_ERR_OK;
    result.size = name.size();
    return true;
}

// An ASCII name of the bytes that every setting keeps whose labels are
// settled, or ACE labels of settled labels of bidi-only code points with at
// least one beyond ASCII, is settled too: its processed form is the name
// with its ACE labels decoded, every label without a fault but for the
// bidi rules, which a right-to-left label brings. This writes it into
// result and returns the first fault, as far as the labels are settled;
// where one is not, not_settled: the processing then takes the whole name.
constexpr int32_t not_settled = -1;

int32_t settle_ace(std::string_view name, const settings &settings, processed &result) {
    std::size_t size = 0;
    bool right_to_left = false;
    result.labels = 0;
    for (std::size_t start = 0;;) {
        const char *const label = name.data() + start;
        const void *const dot = std::memchr(label, '.', name.size() - start);
        const bool last = dot == nullptr;
        const std::size_t label_size =
            last ? name.size() - start
                 : static_cast<std::size_t>(static_cast<const char *>(dot) - label);
        char32_t *const at = result.text + size;
        if (const std::span<const char> whole(label, label_size); starts_with_ace_prefix(whole)) {
            // Decoded where it goes: a label that is not settled is
            // processed again with all the others.
            uint32_t count = 0;
            if (!decode_punycode(whole, at, count) ||
                (settings.round_trip && !idna2008::encodes_back(as_units({at, count}), whole))) {
                return not_settled;
            }
            bool check_free = true;
            char32_t any = 0;
            for (uint32_t i = 0; i < count; ++i) {
                check_free &= unicode::is_check_free(at[i]);
                any |= at[i];
            }
            if ((!check_free && !std::all_of(at, at + count, unicode::is_bidi_only)) ||
                any < 0x80 || !is_settled_label(at, count)) {
                return not_settled;
            }
            right_to_left |= !check_free;
            size += count;
        } else if (!(last && label_size == 0 && result.labels > 0)) { // but a final root label
            if (!is_settled_label(label, label_size)) {
                return not_settled;
            }
            std::transform(label, label + label_size, at, code_of<char>);
            size += label_size;
        }
        result.errors[result.labels++] = IDNA_ERR_OK;
        if (last) {
            break;
        }
        result.text[size++] = full_stop;
        start += label_size + 1;
    }
    result.size = size;
    // A bidi-only code point that is not check-free is right to left: a bidi
    // domain.
    if (!right_to_left || !settings.check_bidi) {
        return IDNA_ERR_OK;
    }
    label_fault why;
    check_bidi_labels(result, why);
    return first_fault(result);
}

// The steps on code points, with scratch (max_mapped bytes) for the bytes
// of an ACE label.
template <typename Code>
int32_t process_code_points(std::span<const Code> name, const settings &settings, processed &result,
                            char *scratch) {
    if (name.size() > max_input) {
        return IDNA_ERR_NAME_TOO_LONG;
    }
    if (settle(name, result)) {
        return IDNA_ERR_OK;
    }
    mapped_text mapped(result.text);
    mapping_facts facts;
    if (const int32_t error = map(name, settings, mapped, facts)) {
        return error;
    }
    return after_mapping(result.text, mapped.size(), facts, settings, result, scratch);
}

} // namespace

int32_t process(const platform::codepage &code_page, const char *name, std::size_t size,
                const settings &settings, processed &result) {
    if (size > max_input) {
        return IDNA_ERR_NAME_TOO_LONG;
    }
    // The code points taken, whose room, once they are mapped, serves the
    // steps after as the bytes of an ACE label (of max_mapped at most).
    static_assert(max_input * sizeof(uint32_t) >= max_mapped);
    uint32_t taken[max_input];
    std::size_t used = 0;
    const std::size_t count = platform::to_code_points(code_page, name, size, taken, nullptr, used);
    if (used < size) {
        return IDNA_ERR_SYSTEM;
    }
    return process_code_points(std::span<const uint32_t>(taken, count), settings, result,
                               reinterpret_cast<char *>(taken));
}

int32_t process(std::span<const char32_t> name, const settings &settings, processed &result) {
    char scratch[max_mapped];
    return process_code_points(name, settings, result, scratch);
}

int32_t process(std::span<const uint32_t> name, const settings &settings, processed &result) {
    char scratch[max_mapped];
    return process_code_points(name, settings, result, scratch);
}

int32_t process(std::span<const char32_t> name, const settings &settings, processed &result,
                fault_site &site) {
    site = {};
    if (name.size() > max_input) {
        return IDNA_ERR_NAME_TOO_LONG;
    }
    if (settle(name, result)) {
        return IDNA_ERR_OK;
    }
    mapped_text mapped(result.text);
    mapping_facts facts;
    if (const int32_t error = map(name, settings, mapped, facts)) {
        if (error == IDNA_ERR_CONTROL_CHARACTER) {
            // A C1 control is disallowed, a C0 control or DEL valid but for
            // the STD3 rules; the library refuses both in any setting.
            const auto control =
                std::find_if(name.begin(), name.end(), [](char32_t c) { return is_control(c); });
            site.input_at = static_cast<std::size_t>(control - name.begin());
            site.broken = *control >= 0x80 ? rule::V7 : settings.std3_rules ? rule::U1 : rule::none;
        }
        return error;
    }
    char scratch[max_mapped];
    return after_mapping<char32_t, true>(result.text, mapped.size(), facts, settings, result,
                                         scratch, &site);
}

void locate(std::span<const char32_t> name, const settings &settings, const processed &result,
            const fault_site &site, bool to_ace, fault &found, bool mapped) {
    found = {};
    // ToASCII calls an empty label A4_2 where ToUnicode calls it X4_2.
    found.broken = to_ace && site.broken == rule::X4_2 ? rule::A4_2 : site.broken;
    // The label: the one the steps name, or the one that holds the code point
    // at fault; none for an error of the whole name.
    std::size_t label = site.label;
    if (label == fault::nowhere && site.at != fault::nowhere) {
        label = static_cast<std::size_t>(
            std::count(result.text, result.text + std::min(site.at, result.size), full_stop));
    }
    // Where the code point at fault lies in its label, and where the label
    // starts in the processed name.
    std::size_t in_label = fault::nowhere;
    if (site.code_point != 0) {
        found.code_point = site.code_point; // (a decoded label's)
    } else if (site.at != fault::nowhere && site.at < result.size) {
        found.code_point = result.text[site.at];
        if (!site.decoded) {
            const char32_t *const start =
                std::find(std::make_reverse_iterator(result.text + site.at),
                          std::make_reverse_iterator(result.text), full_stop)
                    .base();
            in_label = static_cast<std::size_t>(result.text + site.at - start);
        }
    }
    if (site.input_at < name.size()) {
        found.code_point = name[site.input_at];
        found.index = site.input_at;
    }
    // The mapping again (where the processing maps), a code point at a
    // time, counting the labels its output holds: a label spans the input
    // code points that give it a code point (a mapping with a full stop in
    // it may end one label and start the next); an empty one starts after
    // the code point that ends the label before it.
    const auto each_mapped = [&](auto visit) {
        for (std::size_t i = 0; i < name.size(); ++i) {
            char32_t piece[32];
            mapped_text one(piece, std::size(piece));
            mapping_facts facts;
            std::size_t count = 1;
            if (mapped && map(name.subspan(i, 1), settings, one, facts) == IDNA_ERR_OK) {
                count = one.size();
            } else {
                piece[0] = name[i]; // as it is, or a control character, which ends the mapping
            }
            visit(i, std::span<const char32_t>(piece, count));
        }
    };
    if (label == fault::nowhere && site.input_at != fault::nowhere) {
        // (the input's size: the label that its end lies in)
        std::size_t dots = 0;
        each_mapped([&](std::size_t i, std::span<const char32_t> piece) {
            if (i == site.input_at) {
                label = dots;
            }
            dots += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), full_stop));
        });
        label = site.input_at >= name.size() ? dots : label;
    }
    // The label in the processed name, which the input gives code point
    // for code point where the code point at fault is found in it (not
    // decoded, not recomposed).
    const char32_t *text = result.text;
    const char32_t *const text_end = result.text + result.size;
    for (std::size_t k = 0; k < label && label != fault::nowhere && text != text_end; ++k) {
        text = std::find(text, text_end, full_stop);
        text += text != text_end ? 1 : 0;
    }
    const auto text_size = static_cast<std::size_t>(std::find(text, text_end, full_stop) - text);
    bool same = true;
    std::size_t produced = 0;
    std::size_t matched = fault::nowhere;
    std::size_t dots = 0;
    std::size_t place = 0; // of the code point written next, in its label
    std::size_t first = fault::nowhere;
    std::size_t end = 0;
    std::size_t empty_at = 0;
    each_mapped([&](std::size_t i, std::span<const char32_t> piece) {
        const std::size_t count = piece.size();
        for (std::size_t k = 0; k < count; ++k) {
            if (piece[k] == full_stop) {
                ++dots;
                place = 0;
                if (dots == label) {
                    empty_at = k + 1 == count ? i + 1 : i;
                }
                continue;
            }
            if (dots == label) {
                first = std::min(first, i);
                end = i + 1;
                same = same && place < text_size && text[place] == piece[k];
                ++produced;
                if (place == in_label && matched == fault::nowhere) {
                    matched = i;
                }
            }
            ++place;
        }
    });
    if (found.index == fault::nowhere && matched != fault::nowhere && same &&
        produced == text_size) {
        found.index = matched;
        found.code_point = name[matched]; // the input's, which maps to it
    }
    if (label == fault::nowhere) {
        // The whole name's.
        found.label = fault::nowhere;
        found.label_offset = 0;
        found.label_length = name.size();
        return;
    }
    found.label = label;
    found.label_offset = first != fault::nowhere ? first : empty_at;
    found.label_length = first != fault::nowhere ? end - first : 0;
}

int32_t process_ascii(const char *text, const settings &settings, processed &result,
                      std::size_t &size, bool &ascii) {
    // The mapping of ASCII bytes: lower case for the capitals; the others
    // as they are, the controls refused and the STD3 ones noted.
    const std::size_t bytes = std::strlen(text);
    uint8_t kinds = 0;
    if (!keeps_every_byte(text, bytes)) {
        for (std::size_t at = 0; at < bytes; ++at) {
            kinds |= byte_kinds[static_cast<unsigned char>(text[at])];
        }
    }
    size = bytes;
    ascii = (kinds & kind_high) == 0;
    if (bytes > max_input) {
        return IDNA_ERR_NAME_TOO_LONG;
    }
    if (!ascii) {
        return IDNA_ERR_OK;
    }
    const std::string_view name(text, bytes);
    if ((kinds & kind_control) != 0) {
        return IDNA_ERR_CONTROL_CHARACTER;
    }
    mapping_facts facts;
    facts.disallowed = settings.std3_rules && (kinds & kind_std3) != 0;
    facts.highest = 0x7F;
    if ((kinds & kind_upper) == 0) {
        if ((kinds & ~kind_end) == 0) {
            if (const int32_t error = settle_ace(name, settings, result); error != not_settled) {
                return error;
            }
        }
        return after_mapping(name.data(), name.size(), facts, settings, result, nullptr);
    }
    char lowered[max_input];
    std::transform(name.begin(), name.end(), lowered, [](char c) {
        return (byte_kinds[static_cast<unsigned char>(c)] & kind_upper) != 0
                   ? static_cast<char>(c | 0x20)
                   : c;
    });
    return after_mapping<const char>(lowered, name.size(), facts, settings, result, nullptr);
}

plain plain_ascii(const char *name, const settings &settings, bool to_ace, char *out,
                  uint32_t capacity, uint32_t &length, int32_t &error) {
    // One pass over the bytes: most are of no kind (small letters, digits,
    // hyphens) and cost a load and a test; the others are noted, and each
    // label is looked at where it ends. The first error is then
    // name_error's, as for any other name.
    uint8_t kinds = 0;
    int32_t label_error = IDNA_ERR_OK;
    bool empty = false;
    bool too_long = false;
    std::size_t label_start = 0;
    std::size_t size = 0;
    if (starts_with_ace_bytes(name)) {
        return plain::ace_label;
    }
    for (;; ++size) {
        const auto byte = static_cast<unsigned char>(name[size]);
        const uint8_t kind = byte_kinds[byte];
        if (kind == 0) {
            continue;
        }
        if ((kind & kind_end) == 0) {
            if ((kind & kind_high) != 0) {
                return plain::high_byte;
            }
            kinds |= kind;
            continue;
        }
        const std::size_t label_size = size - label_start;
        const char *const label = name + label_start;
        if (label_size != 0 && settings.check_hyphens && label_error == IDNA_ERR_OK &&
            breaks_hyphen_rules(label, label_size)) {
            label_error = IDNA_ERR_HYPHENS;
        }
        // An empty label at the NUL after the first byte is a final root
        // label.
        empty |= label_size == 0 && refuses_empty_label(byte == '\0' && size != 0, to_ace);
        too_long |= label_size > max_dns_label;
        if (byte == '\0') {
            break;
        }
        label_start = size + 1;
        if (starts_with_ace_bytes(name + label_start)) {
            return plain::ace_label;
        }
    }
    too_long |= size > max_dns_name;
    if (size > max_input) {
        error = IDNA_ERR_NAME_TOO_LONG; // as for any other name
        return plain::done;
    }
    name_faults found;
    found.control = (kinds & kind_control) != 0;
    found.disallowed = settings.std3_rules && (kinds & kind_std3) != 0;
    found.label = label_error;
    found.empty = empty;
    found.too_long = too_long;
    error = name_error(found, settings, to_ace);
    if (error != IDNA_ERR_OK) {
        return plain::done;
    }
    if (size + 1 > capacity) {
        error = IDNA_ERR_NO_ROOM;
        return plain::done;
    }
    if ((kinds & kind_upper) != 0) {
        for (std::size_t i = 0; i <= size; ++i) {
            const auto byte = static_cast<unsigned char>(name[i]);
            out[i] = static_cast<char>((byte_kinds[byte] & kind_upper) != 0 ? byte | 0x20 : byte);
        }
    } else if (out != name) {
        std::memcpy(out, name, size + 1);
    }
    length = static_cast<uint32_t>(size);
    return plain::done;
}

} // namespace idna::uts46
