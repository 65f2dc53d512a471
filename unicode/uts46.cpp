// SPDX-License-Identifier: MIT
// UTS #46 processing on code points. The steps follow the standard's
// section 4 (map, normalise, break, convert and validate) and 4.2
// (ToASCII); the validity criteria are those of 4.1, the joiner rules
// RFC 5892's CONTEXTJ (appendix A.1 and A.2) and the bidi rules RFC 5893's
// section 2, both from unicode/idna2008.h.
#include "uts46.h"

#include "idna/blocks.h"
#include "idna2008.h"
#include "platform/platform.h"
#include "punycode.h"
#include "unicode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace idna::uts46 {

namespace {

using unicode::bidi_class;
using unicode::idna_status;

constexpr char32_t full_stop = U'.';
constexpr char32_t zwnj = 0x200C;
constexpr char32_t zwj = 0x200D;
constexpr char32_t capital_sharp_s = 0x1E9E;
constexpr std::size_t max_dns_label = 63;
constexpr std::size_t max_dns_name = 253;
constexpr std::string_view ace_prefix = "xn--";

// C0 controls, DEL and C1 controls: refused in every mode, as the exact
// conversion refuses them, whatever the mapping table says of them.
constexpr bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The ASCII bytes that every setting keeps as they are: what a host name
// is made of.
constexpr bool is_ldh(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A name's code points, or its bytes where they are all ASCII.
template <typename Char> constexpr char32_t code_of(Char c) {
    return static_cast<char32_t>(static_cast<std::make_unsigned_t<Char>>(c));
}

template <typename Char> bool starts_with_ace_prefix(std::span<const Char> label) {
    return label.size() >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' &&
           label[3] == '-';
}

// ---- Step 1: the mapping ---------------------------------------------------

class mapped_text {
  public:
    explicit mapped_text(char32_t *storage) : text_(storage) {}

    bool add(char32_t c) {
        if (size_ == max_mapped) {
            return false;
        }
        text_[size_++] = c;
        highest_ = std::max(highest_, c);
        return true;
    }
    bool add(std::span<const char32_t> mapping) {
        if (mapping.size() > max_mapped - size_) {
            return false;
        }
        for (const char32_t c : mapping) {
            text_[size_++] = c;
            highest_ = std::max(highest_, c);
        }
        return true;
    }
    std::size_t size() const { return size_; }
    char32_t highest() const { return highest_; }

  private:
    char32_t *text_;
    std::size_t size_ = 0;
    char32_t highest_ = 0;
};

// What the mapping saw, so that the later steps look only where they
// must.
struct mapping_facts {
    bool disallowed = false; // a disallowed character, kept
    bool std3 = false;       // with the STD3 rules, an ASCII character they refuse written
    bool joiner = false;     // a ZWNJ or ZWJ, kept
    bool simple = true;      // only ASCII and simple code points written
    bool plain = true;       // only ASCII, simple and plain code points written
    char32_t highest = 0;    // the highest code point written
};

// The ASCII rows of the mapping table, for the settings: capital letters
// map to lower case, the others are valid, but the STD3 rules allow only
// the small letters, digits, hyphen and full stop; the control characters
// are refused.
enum ascii_kind : uint8_t { ascii_valid, ascii_upper, ascii_std3, ascii_control };
constexpr auto ascii_kinds = [] {
    std::array<uint8_t, 128> kinds{};
    for (char32_t c = 0; c < 128; ++c) {
        kinds[c] = is_control(c)          ? ascii_control
                   : c >= 'A' && c <= 'Z' ? ascii_upper
                   : is_ldh(c)            ? ascii_valid
                                          : ascii_std3;
    }
    return kinds;
}();

// The kinds of bytes that the plain ASCII path looks at: those that end a
// label, the high ones, and the ASCII characters the mapping does not keep
// as they are.
enum : uint8_t {
    kind_end = 1,
    kind_high = 2,
    kind_control = 4,
    kind_std3 = 8,
    kind_upper = 16,
};
constexpr auto byte_kinds = [] {
    std::array<uint8_t, 256> kinds{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        kinds[byte] = byte == 0 || byte == '.'             ? kind_end
                      : byte >= 0x80                       ? kind_high
                      : ascii_kinds[byte] == ascii_control ? kind_control
                      : ascii_kinds[byte] == ascii_upper   ? kind_upper
                      : ascii_kinds[byte] == ascii_std3    ? kind_std3
                                                           : 0;
    }
    return kinds;
}();

// Whether text[0..size) is small letters, digits, hyphens and full stops
// alone, the bytes that every setting keeps as they are: sixteen at a time
// where SSE2 is at hand, the last block overlapping the one before it.
bool keeps_every_byte(const char *text, std::size_t size) {
#if IDNA_SSE2
    if (size >= 16) {
        const auto keeps_block = [](const char *at) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            const auto equal = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
            // Signed comparisons: the bytes of 0x80 and above are below both ends.
            const auto within = [&](char low, char high) {
                return _mm_and_si128(
                    _mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(low - 1))),
                    _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(high + 1)), bytes));
            };
            const __m128i kept = _mm_or_si128(_mm_or_si128(within('a', 'z'), within('0', '9')),
                                              _mm_or_si128(equal('-'), equal('.')));
            return _mm_movemask_epi8(kept) == 0xFFFF;
        };
        bool kept = true;
        for (std::size_t at = 0; at + 16 < size; at += 16) {
            kept &= keeps_block(text + at);
        }
        return kept && keeps_block(text + size - 16);
    }
#endif
    uint8_t kinds = 0;
    for (std::size_t at = 0; at < size; ++at) {
        kinds |= byte_kinds[static_cast<unsigned char>(text[at])];
    }
    return (kinds & ~kind_end) == 0;
}

// Maps name into out. A disallowed character stays, as the standard has
// it, and is noted in facts; the labels that hold one fail their checks. A
// control character, or a mapping too long for the storage, ends it.
template <typename Code>
int32_t map(std::span<const Code> name, const settings &settings, mapped_text &out,
            mapping_facts &facts) {
    bool &disallowed = facts.disallowed;
    for (const char32_t c : name) {
        bool fits = true;
        if (c < 0x80) {
            switch (ascii_kinds[c]) {
            case ascii_control:
                return IDNA_ERR_CONTROL_CHARACTER;
            case ascii_upper:
                fits = out.add(c + ('a' - 'A'));
                break;
            case ascii_std3:
                facts.std3 |= settings.std3_rules;
                fits = out.add(c);
                break;
            default:
                fits = out.add(c);
                break;
            }
        } else {
            if (c <= 0x9F) {
                return IDNA_ERR_CONTROL_CHARACTER;
            }

            const unicode::idna_entry entry = unicode::idna_lookup(c);
            switch (entry.status) {
            case idna_status::valid:
                facts.simple &= entry.simple;
                facts.plain &= entry.simple || unicode::is_plain_valid(c);
                fits = out.add(c);
                break;
            case idna_status::ignored:
                break;
            case idna_status::mapped:
                facts.simple &= entry.simple;
                facts.plain &= entry.simple;
                if (c == capital_sharp_s && settings.transitional) {
                    // Transitional processing maps U+1E9E as U+00DF, its
                    // mapping, to "ss".
                    fits = out.add(std::span<const char32_t>(U"ss", 2));
                    break;
                }
                facts.std3 |= settings.std3_rules && !entry.simple &&
                              std::any_of(entry.mapping.begin(), entry.mapping.end(),
                                          [](char32_t m) { return m < 0x80 && !is_ldh(m); });
                fits = out.add(entry.mapping);
                break;
            case idna_status::deviation:
                facts.simple = facts.plain = false;
                if (settings.transitional) {
                    fits = out.add(entry.mapping);
                } else {
                    facts.joiner |= c == zwnj || c == zwj;
                    fits = out.add(c);
                }
                break;
            case idna_status::disallowed:
                facts.simple = facts.plain = false;
                disallowed = true;
                fits = out.add(c);
                break;
            }
        }
        if (!fits) {
            return IDNA_ERR_NAME_TOO_LONG;
        }
    }
    facts.highest = out.highest();
    return IDNA_ERR_OK;
}

// ---- Step 4: validity --------------------------------------------------------

// The status criterion of 4.1 with the settings of the processing: valid,
// and a deviation in nontransitional processing.
bool has_valid_status(char32_t c, const settings &settings) {
    switch (unicode::idna_lookup(c).status) {
    case idna_status::valid:
        return true;
    case idna_status::deviation:
        return !settings.transitional;
    default:
        return false;
    }
}

bool is_bidi_domain(std::span<const char32_t> name) {
    return std::any_of(name.begin(), name.end(), [](char32_t c) {
        if (!idna2008::may_be_right_to_left(c)) {
            return false;
        }
        const bidi_class type = unicode::bidi(c);
        return type == bidi_class::R || type == bidi_class::AL || type == bidi_class::AN;
    });
}

// The criteria of 4.1 that every label meets, decoded or not: the hyphens,
// the leading mark (where the label may start with one), the joiners (where
// it may hold one).
int32_t check_label(std::span<const char32_t> label, const settings &settings, bool marks,
                    bool joiners) {
    if (label.empty()) {
        return IDNA_ERR_OK;
    }
    if (settings.check_hyphens && ((label.size() >= 4 && label[2] == '-' && label[3] == '-') ||
                                   label.front() == '-' || label.back() == '-')) {
        return IDNA_ERR_HYPHENS;
    }
    if (marks && label[0] >= 0x300 && unicode::is_mark(label[0])) {
        return IDNA_ERR_LEADING_MARK;
    }
    if (joiners && settings.check_joiners && !idna2008::joiners_in_context(label)) {
        return IDNA_ERR_JOINERS;
    }
    return IDNA_ERR_OK;
}

// The code points of a decoded label one by one: each of a valid status (as
// nontransitional processing has it: a deviation is valid), no full stop,
// not ASCII alone, in NFC. joiner tells whether the label holds a ZWNJ or
// ZWJ, right_to_left whether it may hold a character of bidi class R, AL or
// AN.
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

// The Punycode of a label in ACE form (its ASCII bytes) decoded into
// decoded (room for the label's size) and its count; false where it is
// empty or does not decode.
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
int32_t first_fault(const processed &result) {
    const uint8_t *const first =
        std::find_if(result.errors, result.errors + result.labels, [](uint8_t e) { return e; });
    return first != result.errors + result.labels ? int32_t{*first} : int32_t{IDNA_ERR_OK};
}

// The bidi rules for every label of a bidi domain name: a label that breaks
// them, and has no fault before, gets IDNA_ERR_BIDI.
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

// Where settle_ace left a name of bytes: the labels before from are in the
// result, settled, the one at from is decoded already where ready is not
// empty, and right_to_left tells whether one before may be right to left.
struct resumption {
    std::size_t from = 0;
    std::span<const char32_t> ready;
    bool right_to_left = false;
};

// Steps 2 to 4 on the mapped name: mapped_size code points at
// result.text, processed where they are, or as many ASCII bytes at mapped
// (Char is const char), which need no normalisation; for the bytes, from
// where settle_ace left them.
template <typename Char>
int32_t after_mapping(Char *mapped, std::size_t mapped_size, const mapping_facts &facts,
                      const settings &settings, processed &result, const resumption &resumed = {}) {
    const std::size_t from = resumed.from;
    // Step 2: normalised into the result where the mapping's output is not
    // known to be in NFC already.
    bool disallowed = facts.disallowed;
    std::size_t normalised_size = mapped_size;
    bool normalised_anew = false;
    if constexpr (std::is_same_v<Char, char32_t>) {
        // Below U+0300 every character is a starter that NFC leaves alone.
        const std::span<const char32_t> mapped_span(mapped, mapped_size);
        normalised_anew =
            !facts.plain && facts.highest >= 0x300 && !unicode::is_nfc_quick(mapped_span);
        if (normalised_anew) {
            // Where it lies: the mapped text is the result's.
            normalised_size = unicode::to_nfc_in_place(mapped, mapped_size, max_mapped);
            if (normalised_size == unicode::no_room) {
                return IDNA_ERR_NAME_TOO_LONG;
            }
        }
    }
    // The STD3 rules hold for the ASCII characters of the normalised text,
    // which may have composed one away (U+003D and U+0338 make U+2260).
    disallowed |= facts.std3 && (!normalised_anew ||
                                 std::any_of(mapped, mapped + normalised_size,
                                             [](char32_t c) { return c < 0x80 && !is_ldh(c); }));
    // The mapping gives only code points of a valid status, but for the
    // disallowed ones it kept, and the normalisation may compose others.
    const bool check_status = disallowed || normalised_anew;

    // Steps 3 and 4: each label, decoded where it is in ACE form, into the
    // result, with the first fault of each. A decoded label is no longer
    // than its ACE form, so the result never outgrows the normalised text,
    // and each label is written where it lies or before; a label that does
    // not decode stays in ACE form. An empty label other than a final root
    // label is noted for VerifyDnsLength.
    if (from == 0) {
        result.size = 0;
        result.labels = 0;
    }
    // Whether the name may hold a character of bidi class R, AL or AN.
    bool right_to_left = resumed.right_to_left || (!facts.simple && facts.highest >= 0x0590);
    bool empty = false;
    for_each_label(
        std::span<const Char>(mapped, normalised_size),
        [&](std::span<const Char> label, bool last) -> int32_t {
            char32_t *const at = result.text + result.size;
            std::size_t size = label.size();
            int32_t error = IDNA_ERR_OK;
            bool marks = !facts.plain;
            bool joiners = facts.joiner;
            bool unchecked = false;
            empty |= size == 0 && !(last && result.labels != 0);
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
                char bytes[std::is_same_v<Char, char32_t> ? max_mapped : 1];
                std::span<const char> ace;
                bool ascii = true;
                if constexpr (std::is_same_v<Char, char32_t>) {
                    ascii = ascii_bytes(label, bytes);
                    ace = {bytes, label.size()};
                } else {
                    ace = label;
                }
                uint32_t count = 0;
                if (!resumed.ready.empty() && label.data() == mapped + from) {
                    count = static_cast<uint32_t>(resumed.ready.size());
                    std::copy(resumed.ready.begin(), resumed.ready.end(), at);
                } else if (ascii && decode_punycode(ace, at, count)) {
                } else if (settings.ignore_invalid_punycode && ascii &&
                           is_undecodable_ascii(ace.subspan(ace_prefix.size()))) {
                    // IgnoreInvalidPunycode: the label stays as it is. The
                    // validity criteria would refuse any ACE label, so they
                    // are not applied to it.
                    unchecked = true;
                } else {
                    error = IDNA_ERR_INVALID_ACE;
                }
                const std::span<const char32_t> decoded(at, count);
                // (IDNA2008) The round trip.
                if (error == IDNA_ERR_OK && !unchecked && settings.round_trip &&
                    !idna2008::encodes_back(as_units(decoded), ace)) {
                    error = IDNA_ERR_INVALID_ACE;
                }
                if (error == IDNA_ERR_OK && !unchecked) {
                    error = check_ace_label(decoded, settings, marks, joiners, right_to_left);
                    size = count;
                }
                if (error != IDNA_ERR_OK || unchecked) {
                    // The ACE form again, over what the decoding wrote.
                    if (ascii) {
                        std::transform(ace.begin(), ace.end(), at, code_of<char>);
                    } else {
                        keep();
                    }
                    size = label.size();
                }
            } else {
                keep();
                if (check_status && !std::all_of(at, at + size, [&](char32_t c) {
                        return c < 0x80 ? !settings.std3_rules || is_ldh(c)
                                        : has_valid_status(c, settings);
                    })) {
                    error = IDNA_ERR_DISALLOWED;
                }
            }
            if (error == IDNA_ERR_OK && !unchecked) {
                error = check_label({at, size}, settings, marks, joiners);
            }
            result.errors[result.labels++] = static_cast<uint8_t>(error);
            result.size += size;
            if (!last) {
                result.text[result.size++] = full_stop;
            }
            return IDNA_ERR_OK;
        },
        from);

    const std::span<const char32_t> unicode_name = result.code_points();
    if (settings.check_bidi && right_to_left && is_bidi_domain(unicode_name)) {
        check_bidi_labels(result);
    }
    // The first error: the mapping's, then each label's in order, then an
    // empty label (no empty label but a final root label, and not an empty
    // name).
    if (disallowed) {
        return IDNA_ERR_DISALLOWED;
    }
    if (const int32_t error = first_fault(result)) {
        return error;
    }
    return settings.verify_dns_length && empty ? IDNA_ERR_EMPTY_LABEL : IDNA_ERR_OK;
}

// A label of a settled name: not empty, and no hyphen at its start or end
// or in its third and fourth places (as in an ACE label).
template <typename Code> bool is_settled_label(const Code *label, std::size_t size) {
    return size > 0 && label[0] != '-' && label[size - 1] != '-' &&
           !(size >= 4 && label[2] == '-' && label[3] == '-');
}

// A name that the processing leaves as it is, whatever the settings, is
// settled: simple code points and the ASCII characters that every setting
// keeps, and settled labels but for a final root label. Its processed
// form, which this writes into result where it is, is the name itself,
// every label without a fault.
template <typename Code> bool settle(std::span<const Code> name, processed &result) {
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
        } else if (!unicode::is_simple_valid(c)) {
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
// settled, or ACE labels of settled labels of plain code points with at
// least one beyond ASCII, is settled too: its processed form is the name
// with its ACE labels decoded, every label without a fault but for the
// bidi rules, which a right-to-left label brings. This writes it into
// result and returns the first fault, as far as the labels are settled;
// where one is not, not_settled, with where to go on in resumed (the
// decoded code points of that label at decoded, room for the name's size).
constexpr int32_t not_settled = -1;

int32_t settle_ace(std::string_view name, const settings &settings, processed &result,
                   char32_t *decoded, resumption &resumed) {
    std::size_t size = 0;
    bool &right_to_left = resumed.right_to_left;
    result.labels = 0;
    for (std::size_t start = 0;;) {
        resumed.from = start;
        result.size = size;
        const char *const label = name.data() + start;
        const void *const dot = std::memchr(label, '.', name.size() - start);
        const bool last = dot == nullptr;
        const std::size_t label_size =
            last ? name.size() - start
                 : static_cast<std::size_t>(static_cast<const char *>(dot) - label);
        char32_t *const at = result.text + size;
        if (const std::span<const char> whole(label, label_size); starts_with_ace_prefix(whole)) {
            uint32_t count = 0;
            if (!decode_punycode(whole, decoded, count) ||
                (settings.round_trip &&
                 !idna2008::encodes_back(as_units({decoded, count}), whole))) {
                return not_settled;
            }
            // Written as it is checked: a label that ends the shortcut is
            // written again.
            bool simple = true;
            char32_t any = 0;
            for (uint32_t i = 0; i < count; ++i) {
                const char32_t c = decoded[i];
                simple &= unicode::is_simple_valid(c);
                any |= c;
                at[i] = c;
            }
            if ((!simple && !std::all_of(decoded, decoded + count, unicode::is_plain_valid)) ||
                any < 0x80 || !is_settled_label(decoded, count)) {
                resumed.ready = {decoded, count};
                return not_settled;
            }
            right_to_left |= !simple;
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
    // A plain code point that is not simple is right to left: a bidi
    // domain.
    if (!right_to_left || !settings.check_bidi) {
        return IDNA_ERR_OK;
    }
    check_bidi_labels(result);
    return first_fault(result);
}

template <typename Code>
int32_t process_code_points(std::span<const Code> name, const settings &settings,
                            processed &result) {
    if (settle(name, result)) {
        return IDNA_ERR_OK;
    }
    mapped_text mapped(result.text);
    mapping_facts facts;
    if (const int32_t error = map(name, settings, mapped, facts)) {
        return error;
    }
    return after_mapping(result.text, mapped.size(), facts, settings, result);
}

// Step 1 for a name in a code page: its code points taken (into storage
// that is given back before the steps after it) and mapped into result,
// unless the name is settled (then processed already).
[[gnu::noinline]] int32_t take_and_map(const platform::codepage &code_page, const char *name,
                                       std::size_t size, const settings &settings,
                                       processed &result, mapping_facts &facts,
                                       std::size_t &mapped_size, bool &settled) {
    if (size > max_input) {
        return IDNA_ERR_NAME_TOO_LONG;
    }
    uint32_t taken[max_input];
    std::size_t used = 0;
    const std::size_t count = platform::to_code_points(code_page, name, size, taken, nullptr, used);
    if (used < size) {
        return IDNA_ERR_SYSTEM;
    }
    const std::span<const uint32_t> input(taken, count);
    settled = settle(input, result);
    if (settled) {
        return IDNA_ERR_OK;
    }
    mapped_text mapped(result.text);
    const int32_t error = map(input, settings, mapped, facts);
    mapped_size = mapped.size();
    return error;
}

} // namespace

int32_t process(const platform::codepage &code_page, const char *name, std::size_t size,
                const settings &settings, processed &result) {
    mapping_facts facts;
    std::size_t mapped_size = 0;
    bool settled = false;
    if (const int32_t error =
            take_and_map(code_page, name, size, settings, result, facts, mapped_size, settled)) {
        return error;
    }
    return settled ? IDNA_ERR_OK : after_mapping(result.text, mapped_size, facts, settings, result);
}

int32_t process(std::span<const char32_t> name, const settings &settings, processed &result) {
    return process_code_points(name, settings, result);
}

int32_t process(std::span<const uint32_t> name, const settings &settings, processed &result) {
    return process_code_points(name, settings, result);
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
        char32_t decoded[max_input];
        resumption resumed;
        if ((kinds & ~kind_end) == 0) {
            if (const int32_t error = settle_ace(name, settings, result, decoded, resumed);
                error != not_settled) {
                return error;
            }
        }
        return after_mapping(name.data(), name.size(), facts, settings, result, resumed);
    }
    char lowered[max_input];
    std::transform(name.begin(), name.end(), lowered, [](char c) {
        return (byte_kinds[static_cast<unsigned char>(c)] & kind_upper) != 0
                   ? static_cast<char>(c | 0x20)
                   : c;
    });
    return after_mapping<const char>(lowered, name.size(), facts, settings, result);
}

int32_t to_ascii(std::span<const char32_t> name, const settings &settings, char *out,
                 uint32_t capacity, uint32_t &length) {
    // With VerifyDnsLength every label is measured, room or not, so that a
    // name too long for the DNS is told from a buffer too small.
    const bool measure = settings.verify_dns_length;
    // A final root label too is an empty label for VerifyDnsLength (its
    // length is 0, not 1 to 63), found, as the others are, before the
    // lengths.
    if (measure && name.size() > 1 && name.back() == full_stop) {
        return IDNA_ERR_EMPTY_LABEL;
    }
    bool no_room = false;
    std::size_t written = 0;
    std::size_t name_length = 0; // the labels and the dots between them
    const char32_t *const end = name.data() + name.size();
    for (const char32_t *label = name.data();;) {
        // The label up to its dot, and whether it is ASCII.
        char32_t any = 0;
        const char32_t *stop = label;
        for (; stop != end && *stop != full_stop; ++stop) {
            any |= *stop;
        }
        const bool last = stop == end;
        auto size = static_cast<std::size_t>(stop - label);
        if (any < 0x80) {
            if (measure && size > max_dns_label) {
                return IDNA_ERR_DNS_LENGTH;
            }
            no_room = no_room || size > capacity - written;
            if (!no_room) {
                std::transform(label, stop, out + written,
                               [](char32_t c) { return static_cast<char>(c); });
                written += size;
            }
        } else {
            // With the DNS's limit the text goes straight into out where
            // the longest label fits, else apart first.
            const std::size_t room = no_room ? 0 : capacity - written;
            const bool direct = !measure || room >= max_dns_label;
            char apart[max_dns_label];
            char *const text = direct ? out + written : apart;
            const std::size_t text_room = measure ? max_dns_label : room;
            if (text_room < ace_prefix.size()) {
                return IDNA_ERR_NO_ROOM; // (only without the DNS's limit)
            }
            std::memcpy(text, ace_prefix.data(), ace_prefix.size());
            auto text_length = static_cast<uint32_t>(text_room - ace_prefix.size());
            const int status = punycode_encode(static_cast<uint32_t>(size), as_units(label),
                                               nullptr, &text_length, text + ace_prefix.size());
            if (status == PUNYCODE_BIG_OUTPUT) {
                return measure ? IDNA_ERR_DNS_LENGTH : IDNA_ERR_NO_ROOM;
            }
            if (status != PUNYCODE_SUCCESS) {
                return status + 2;
            }
            size = ace_prefix.size() + text_length;
            if (direct) {
                written += size;
            } else {
                no_room = no_room || size > capacity - written;
                if (!no_room) {
                    std::memcpy(out + written, apart, size);
                    written += size;
                }
            }
        }
        name_length += size;
        if (!last) {
            name_length += 1;
            no_room = no_room || written == capacity;
            if (!no_room) {
                out[written++] = '.';
            }
        }
        if (no_room && !measure) {
            return IDNA_ERR_NO_ROOM;
        }
        if (last) {
            break;
        }
        label = stop + 1;
    }
    if (measure && name_length > max_dns_name) {
        return IDNA_ERR_DNS_LENGTH;
    }
    if (no_room || written == capacity) {
        return IDNA_ERR_NO_ROOM;
    }
    out[written] = '\0';
    length = static_cast<uint32_t>(written);
    return IDNA_ERR_OK;
}

plain plain_ascii(const char *name, const settings &settings, bool to_ace, char *out,
                  uint32_t capacity, uint32_t &length, int32_t &error) {
    // One pass over the bytes: most are of no kind (small letters, digits,
    // hyphens) and cost a load and a test; the others are noted, and each
    // label is looked at where it ends. The errors are then given in the
    // order the steps find them: a control character, the mapping's, each
    // label's, the empty labels, and (to ACE) the lengths.
    uint8_t kinds = 0;
    int32_t label_error = IDNA_ERR_OK;
    bool empty = false;
    bool too_long = false;
    std::size_t label_start = 0;
    std::size_t size = 0;
    const auto ace_label_at = [name](std::size_t at) {
        return (name[at] | 0x20) == 'x' && (name[at + 1] | 0x20) == 'n' && name[at + 2] == '-' &&
               name[at + 3] == '-';
    };
    if (ace_label_at(0)) {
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
            ((label_size >= 4 && label[2] == '-' && label[3] == '-') || label[0] == '-' ||
             label[label_size - 1] == '-')) {
            label_error = IDNA_ERR_HYPHENS;
        }
        // To ACE, VerifyDnsLength refuses the final root label too.
        const bool root = byte == '\0' && label_size == 0 && size != 0;
        empty |= label_size == 0 && (!root || to_ace);
        too_long |= label_size > max_dns_label;
        if (byte == '\0') {
            break;
        }
        label_start = size + 1;
        if (ace_label_at(label_start)) {
            return plain::ace_label;
        }
    }
    too_long |= size > max_dns_name;
    if (size > max_input) {
        error = IDNA_ERR_NAME_TOO_LONG; // as for any other name
        return plain::done;
    }
    error = (kinds & kind_control) != 0                        ? IDNA_ERR_CONTROL_CHARACTER
            : settings.std3_rules && (kinds & kind_std3) != 0  ? IDNA_ERR_DISALLOWED
            : label_error != IDNA_ERR_OK                       ? label_error
            : settings.verify_dns_length && empty              ? IDNA_ERR_EMPTY_LABEL
            : settings.verify_dns_length && to_ace && too_long ? IDNA_ERR_DNS_LENGTH
                                                               : IDNA_ERR_OK;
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
