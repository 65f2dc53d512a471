// SPDX-License-Identifier: MIT
// Unicode's IDNA Compatibility Processing (UTS #46), section 4: the
// settings, the processed form of a name, and the processing that gives
// it (the steps in map.h, normalize.h, validate.h beside this; ToASCII and
// ToUnicode of the result in to_ascii.h and to_unicode.h). Each step takes
// what it needs and returns an idna_error; the working storage is the
// caller's.
#pragma once

#include "idna.h"
#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace idna::uts46 {

// The working storage: code points of a name as taken from the code page,
// and after the mapping.
inline constexpr std::size_t max_input = IDNA_UTS46_MAX_INPUT;
inline constexpr std::size_t max_mapped = IDNA_UTS46_MAX_MAPPED;

// The code points of a text as the codec and the platform layer take
// them. char32_t and uint32_t have the same size and representation; a
// text is only ever read and written as char32_t here, and passed as
// uint32_t to the functions of other units, which read or write it as
// such (across units, so that no access of one type can be moved past one of
// the other).
static_assert(sizeof(char32_t) == sizeof(uint32_t) && alignof(char32_t) == alignof(uint32_t));
inline const uint32_t *as_units(const char32_t *text) {
    return reinterpret_cast<const uint32_t *>(text);
}
inline uint32_t *as_units(char32_t *text) {
    return reinterpret_cast<uint32_t *>(text);
}
inline std::span<const uint32_t> as_units(std::span<const char32_t> text) {
    return {as_units(text.data()), text.size()};
}

struct settings {
    bool transitional = false; // Transitional_Processing
    bool std3_rules = false;   // UseSTD3ASCIIRules
    bool check_hyphens = false;
    bool check_bidi = false;
    bool check_joiners = false;
    bool verify_dns_length = false;
    bool ignore_invalid_punycode = false; // IgnoreInvalidPunycode
    // (IDNA2008) an ACE label must be the encoding of what it decodes to
    bool round_trip = false;
};

// The settings of IDNA_UTS46 and its check bits.
constexpr settings settings_of(uint32_t options) {
    settings settings;
    settings.transitional = (options & IDNA_TRANSITIONAL) != 0;
    settings.std3_rules = (options & IDNA_STD3_RULES) != 0;
    settings.check_hyphens = (options & IDNA_CHECK_HYPHENS) != 0;
    settings.check_bidi = (options & IDNA_CHECK_BIDI) != 0;
    settings.check_joiners = (options & IDNA_CHECK_JOINERS) != 0;
    settings.verify_dns_length = (options & IDNA_VERIFY_DNS_LENGTH) != 0;
    settings.ignore_invalid_punycode = (options & IDNA_IGNORE_INVALID_PUNYCODE) != 0;
    settings.round_trip = (options & IDNA_IDNA2008) != 0;
    return settings;
}

// A name processed up to ToASCII: the Unicode form of the name, its labels
// separated by U+002E, each ACE label decoded (or, where that failed, as
// it is), and the first fault of each label, IDNA_ERR_OK for none.
struct processed {
    char32_t text[max_mapped];
    std::size_t size = 0;
    // A label at most for each code point the name was taken as, and one
    // more: no mapping holds more than one full stop (the generator checks
    // it), and no name of more than max_input code points is processed.
    uint8_t errors[max_input + 1];
    std::size_t labels = 0;

    std::span<const char32_t> code_points() const { return {text, size}; }
};

// Maps, normalises, breaks and validates name (code points as taken from
// the code page) into result, every label checked. The first error found
// is returned (the mapping's, then each label's in order, then an empty
// label's):
// IDNA_ERR_CONTROL_CHARACTER, _DISALLOWED, _INVALID_ACE, _HYPHENS,
// _LEADING_MARK, _JOINERS, _BIDI, _EMPTY_LABEL (with VerifyDnsLength) or
// _NAME_TOO_LONG when the mapping does not fit the working storage.
int32_t process(std::span<const char32_t> name, const settings &settings, processed &result);
// The same for code points as the platform layer gives them.
int32_t process(std::span<const uint32_t> name, const settings &settings, processed &result);

// The same, for a caller that wants to know where the first error lies:
// site tells where the steps found it, which locate places in name.
struct fault_site;
struct fault;
int32_t process(std::span<const char32_t> name, const settings &settings, processed &result,
                fault_site &site);
// The fault record of the first error of name, which process (or to_ascii
// after it) found at site: its rule, its label's index (fault::nowhere for
// an error of the whole name, whose place is then all of it), the label's
// offset and length in name, and the code point at fault with its index in
// name where it has one there (a decoded label's have none); to_ace names
// the rules as ToASCII does.
void locate(std::span<const char32_t> name, const settings &settings, const processed &result,
            const fault_site &site, bool to_ace, fault &found);

// The same for a name of size bytes in a code page, taken from it:
// IDNA_ERR_NAME_TOO_LONG for more than max_input bytes, IDNA_ERR_SYSTEM
// where the code page cannot take them all, before any other.
int32_t process(const platform::codepage &code_page, const char *name, std::size_t size,
                const settings &settings, processed &result);

// The same for a name of bytes in a code page whose bytes below 0x80 are
// ASCII characters, where they all are: size is set to the name's bytes
// before its NUL, and ascii to whether they all are below 0x80. Where not,
// nothing is processed (and IDNA_ERR_OK returned unless the name is too
// long for the working storage): the name goes through process.
int32_t process_ascii(const char *name, const settings &settings, processed &result,
                      std::size_t &size, bool &ascii);

// The whole processing of a name of ASCII bytes that needs nothing but
// lower case: no byte of 0x80 or above and no "xn--" label. For such a name
// ToASCII and ToUnicode both give the name in lower case, which this
// writes, NUL-terminated, into out (capacity bytes), with the checks that
// apply to it; to_ace adds the DNS lengths. Returns plain::done with the
// result in error (IDNA_ERR_OK or the code process and to_ascii would
// give); for any other name, which goes through process, what it met
// first, with nothing written.
enum class plain { done, high_byte, ace_label };
plain plain_ascii(const char *name, const settings &settings, bool to_ace, char *out,
                  uint32_t capacity, uint32_t &length, int32_t &error);

} // namespace idna::uts46
