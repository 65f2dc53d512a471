// SPDX-License-Identifier: MIT
// The conversions with options: without any, the re-entrant ones; with
// IDNA_UTS46, Unicode's IDNA processing of the whole name between the code
// page and its ACE form.
#include "core.h"
#include "display.h"
#include "exact_writer.h"
#include "internal.h"
#include "plain.h"
#include "url.h"

#include "unicode/idna2008.h"
#include "unicode/uts46/process.h"
#include "unicode/uts46/scan.h"
#include "unicode/uts46/to_ascii.h"
#include "unicode/uts46/to_unicode.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <span>

namespace {

// The code pages below 65536 (but 0, the system's, which may change) that a
// call has found valid, with their bytes below 0x80 ASCII, a bit each. That
// stays so once it is, and a settled name in one of them needs no look-up
// of its code page after the first.
std::atomic<uint32_t> ascii_codepages[65536 / 32];

bool known_ascii(uint32_t number) {
    return number != 0 && number < 65536 &&
           (ascii_codepages[number / 32].load(std::memory_order_relaxed) >> (number % 32) & 1u) !=
               0;
}

// The bits of the processing's settings: the six after IDNA_UTS46, and
// IDNA_IGNORE_INVALID_PUNYCODE.
constexpr uint32_t low_setting_bits = 0x7E;
static_assert(IDNA_TRANSITIONAL == 2 && IDNA_VERIFY_DNS_LENGTH == 0x40 &&
              (IDNA_TRANSITIONAL | IDNA_STD3_RULES | IDNA_CHECK_HYPHENS | IDNA_CHECK_BIDI |
               IDNA_CHECK_JOINERS | IDNA_VERIFY_DNS_LENGTH) == low_setting_bits);
constexpr uint32_t uts46_bits = IDNA_UTS46 | low_setting_bits | IDNA_IGNORE_INVALID_PUNYCODE;

enum class direction { to_ace, from_ace };

// The settings of every combination of those bits, made once; and the
// same with IDNA_IDNA2008, whose A-labels must encode back to themselves.
constexpr uint32_t settings_index(uint32_t options) {
    return (options & low_setting_bits) >> 1 |
           ((options & IDNA_IGNORE_INVALID_PUNYCODE) != 0 ? 64u : 0u);
}
constexpr auto settings_table(uint32_t more) {
    std::array<idna::uts46::settings, 128> table{};
    for (uint32_t index = 0; index < table.size(); ++index) {
        table[index] = idna::uts46::settings_of(
            (index & 63) << 1 | (index >= 64 ? IDNA_IGNORE_INVALID_PUNYCODE : 0) | more);
    }
    return table;
}
constexpr auto all_settings = settings_table(0);
constexpr auto idna2008_settings = settings_table(IDNA_IDNA2008);
static_assert(settings_index(IDNA_UTS46_DEFAULT | IDNA_IGNORE_INVALID_PUNYCODE) ==
              (IDNA_UTS46_DEFAULT >> 1 | 64));

template <bool idna2008 = false> const idna::uts46::settings &settings_for(uint32_t options) {
    return (idna2008 ? idna2008_settings : all_settings)[settings_index(options)];
}

// IDNA2008's bits: its checks, and registration instead of lookup.
constexpr uint32_t idna2008_bits = IDNA_IDNA2008 | IDNA_REGISTRATION;

// Known bits only, and the check bits only with IDNA_UTS46; IDNA_EXACT
// with any of them or alone; IDNA_SAFE_DISPLAY from ACE with IDNA_UTS46.
bool valid_options(uint32_t options, direction way) {
    if ((options & ~(uts46_bits | IDNA_EXACT | IDNA_SAFE_DISPLAY)) != 0) {
        return false;
    }
    if ((options & IDNA_SAFE_DISPLAY) != 0 &&
        (way == direction::to_ace || (options & IDNA_UTS46) == 0)) {
        return false;
    }
    return (options & IDNA_UTS46) != 0 || (options & ~IDNA_EXACT) == 0;
}

// The code points of the whole name of size bytes, as the code page has
// them.
int32_t take_name(const platform::codepage &code_page, const char *name, std::size_t size,
                  uint32_t *code_points, std::size_t &count) {
    if (size > idna::uts46::max_input) {
        return IDNA_ERR_NAME_TOO_LONG;
    }
    std::size_t used = 0;
    count = platform::to_code_points(code_page, name, size, code_points, nullptr, used);
    return used < size ? IDNA_ERR_SYSTEM : IDNA_ERR_OK;
}

// Whether the processed name holds an empty label that VerifyDnsLength
// refuses from ACE.
bool has_empty_label(const idna::uts46::processed &processed) {
    const char32_t *const end = processed.text + processed.size;
    for (const char32_t *start = processed.text;;) {
        const char32_t *const dot = std::find(start, end, U'.');
        const bool last = dot == end;
        if (dot == start &&
            idna::uts46::refuses_empty_label(last && start != processed.text, false)) {
            return true;
        }
        if (last) {
            return false;
        }
        start = dot + 1;
    }
}

// The whole processing, for names that need more than the plain ASCII
// path; apart, so that its working storage is set up only for them. With
// idna2008 IDNA2008's lookup checks the processed name.
[[gnu::noinline]] int32_t convert_uts46(const platform::codepage &code_page,
                                        const idna::uts46::settings &settings, bool safe_display,
                                        const char *name, bool may_be_ascii, char *out,
                                        uint32_t capacity, uint32_t &length, direction way,
                                        bool idna2008, const IDNA_display *protect = nullptr) {
    int32_t error = IDNA_ERR_OK;
    idna::uts46::processed processed;
    std::size_t size = 0;
    bool ascii = false;
    if (may_be_ascii) {
        // ACE labels, most likely: where the bytes are all ASCII, they are
        // the code points.
        error = idna::uts46::process_ascii(name, settings, processed, size, ascii);
    } else {
        size = std::strlen(name);
    }
    if (!ascii && error == IDNA_ERR_OK) {
        error = idna::uts46::process(code_page, name, size, settings, processed);
        if (error == IDNA_ERR_NAME_TOO_LONG || error == IDNA_ERR_SYSTEM) {
            return error;
        }
    }
    if (error == IDNA_ERR_OK && idna2008) {
        error = idna::idna2008::check_lookup(processed, settings);
    }
    if (error != IDNA_ERR_OK) {
        // With IDNA_SAFE_DISPLAY a fault that a label carries keeps that
        // label in ACE form; one that no label carries is the name's, as
        // is an empty label that VerifyDnsLength refuses.
        const uint8_t *const errors = processed.errors;
        if (!safe_display ||
            std::none_of(errors, errors + processed.labels, [](uint8_t e) { return e != 0; })) {
            return error;
        }
        if (settings.verify_dns_length && has_empty_label(processed)) {
            return IDNA_ERR_EMPTY_LABEL;
        }
    }
    if (way == direction::to_ace) {
        return idna::uts46::to_ascii(processed.code_points(), settings, out, capacity, length);
    }
    if (safe_display) {
        return idna::display::write(code_page, processed, protect, out, capacity, length);
    }
    return idna::uts46::to_unicode(code_page, processed, out, capacity, length);
}

// IDNA2008 without UTS #46: lookup or registration of the name as it is.
int32_t convert_idna2008(uint32_t code_page, uint32_t options, const char *name, char *out,
                         uint32_t capacity, uint32_t *length, direction way) {
    platform::codepage converter;
    if (const int32_t error = detail::reentrant_codepage(code_page, converter)) {
        return error;
    }
    uint32_t taken[idna::uts46::max_input];
    std::size_t count = 0;
    if (const int32_t error = take_name(converter, name, std::strlen(name), taken, count)) {
        return error;
    }
    const bool registration = (options & IDNA_REGISTRATION) != 0;
    idna::uts46::processed processed;
    if (const int32_t error = idna::idna2008::process({taken, count}, registration, processed)) {
        return error;
    }
    if (way == direction::to_ace) {
        idna::uts46::settings settings;
        settings.verify_dns_length = registration; // a registry keeps to the DNS's lengths
        return idna::uts46::to_ascii(processed.code_points(), settings, out, capacity, *length);
    }
    return idna::uts46::to_unicode(converter, processed, out, capacity, *length);
}

// A conversion whose options are valid; idna2008 with IDNA_IDNA2008 (and
// IDNA_UTS46); protect, the names that IDNA_display_name protects, or null.
template <bool idna2008 = false>
int32_t convert_valid(uint32_t code_page, uint32_t options, const char *name, char *out,
                      uint32_t capacity, uint32_t *length, direction way,
                      const IDNA_display *protect = nullptr) {
    if ((options & IDNA_UTS46) == 0) {
        // The re-entrant conversion. Its way to ACE is exact as it stands:
        // a byte that is no character of the code page fails it.
        if (way == direction::to_ace) {
            return IDNA_convert_to_ACE_r(code_page, name, out, capacity, length);
        }
        return (options & IDNA_EXACT) != 0
                   ? detail::reentrant_from_ace_exact(code_page, name, out, capacity, length)
                   : IDNA_convert_from_ACE_r(code_page, name, out, capacity, length);
    }
    const bool safe_display = (options & IDNA_SAFE_DISPLAY) != 0;
    // IDNA2008 adds nothing to a name of ASCII labels that are no A-labels,
    // which the short ways below take.
    platform::codepage converter;
    const bool known = known_ascii(code_page);
    if (!known) {
        if (const int32_t error = detail::reentrant_codepage(code_page, converter)) {
            return error;
        }
        if (!platform::codepage_is_ascii(converter)) {
            const idna::uts46::settings &settings = settings_for<idna2008>(options);
            return convert_uts46(converter, settings, safe_display, name, false, out, capacity,
                                 *length, way, idna2008, protect);
        }
        if (code_page != 0 && code_page < 65536) {
            ascii_codepages[code_page / 32].fetch_or(uint32_t{1} << (code_page % 32),
                                                     std::memory_order_relaxed);
        }
    }
    // Where the bytes below 0x80 are ASCII: a short name that needs nothing
    // is copied as it is; a name of those bytes that needs no more than
    // lower case takes the short way (but with IDNA_SAFE_DISPLAY one with a
    // fault of a label, which keeps that label); the others the whole way.
    // A name that starts with an x is not settled, and one that starts with
    // an ACE label goes the whole way at once.
    idna::core::short_scan scan;
    const bool ace_start = idna::uts46::starts_with_ace_bytes(name);
    if ((name[0] | 0x20) != 'x') {
        scan = idna::core::scan_short(name);
    }
    // A settled name has no empty label but a final root label, which
    // VerifyDnsLength refuses to ACE.
    if (scan.settled &&
        !(idna::uts46::refuses_empty_label(true, way == direction::to_ace) &&
          (options & IDNA_VERIFY_DNS_LENGTH) != 0 && name[scan.length - 1] == '.')) {
        return idna::core::copy_unchanged<true>(name, scan.length, out, capacity, *length)
                   ? IDNA_ERR_OK
                   : IDNA_ERR_NO_ROOM;
    }
    if (known) {
        if (const int32_t error = detail::reentrant_codepage(code_page, converter)) {
            return error;
        }
    }
    if (ace_start) {
        return convert_uts46(converter, settings_for<idna2008>(options), safe_display, name, true,
                             out, capacity, *length, way, idna2008, protect);
    }
    const idna::uts46::settings &settings = settings_for<idna2008>(options);
    if (!scan.high) {
        int32_t error = IDNA_ERR_OK;
        switch (idna::uts46::plain_ascii(name, settings, way == direction::to_ace, out, capacity,
                                         *length, error)) {
        case idna::uts46::plain::done:
            if (!safe_display || error == IDNA_ERR_OK) {
                return error;
            }
            break;
        case idna::uts46::plain::ace_label:
            break;
        case idna::uts46::plain::high_byte:
            return convert_uts46(converter, settings, safe_display, name, false, out, capacity,
                                 *length, way, idna2008, protect);
        }
    }
    return convert_uts46(converter, settings, safe_display, name, !scan.high, out, capacity,
                         *length, way, idna2008, protect);
}

// The domain parser on a name whose code points, taken from the code page,
// are all ASCII (ascii tells; where not, nothing is done). Apart, so that
// their room is given back before any other name is processed.
[[gnu::noinline]] int32_t ascii_domain_taken(const platform::codepage &code_page, const char *name,
                                             std::size_t size, char *out, uint32_t capacity,
                                             uint32_t &length, bool &ascii) {
    uint32_t taken[idna::uts46::max_input];
    std::size_t count = 0;
    if (const int32_t error = take_name(code_page, name, size, taken, count)) {
        return error;
    }
    ascii = std::all_of(taken, taken + count, [](uint32_t c) { return c < 0x80; });
    if (!ascii) {
        return IDNA_ERR_OK;
    }
    char bytes[idna::uts46::max_input];
    std::transform(taken, taken + count, bytes, [](uint32_t c) { return static_cast<char>(c); });
    return idna::url::ascii_domain(bytes, count, out, capacity, length);
}

// The URL Standard's domain parser (idna/url.h): an ASCII name as it is in
// lower case, any other through the processing, each with the checks of
// the result, made before it is written so that room decides only whether
// it fits. The length is set only on success.
int32_t convert_url(uint32_t code_page, uint32_t options, const char *name, char *out,
                    uint32_t capacity, uint32_t *length) {
    platform::codepage converter;
    if (const int32_t error = detail::reentrant_codepage(code_page, converter)) {
        return error;
    }
    const std::size_t size = std::strlen(name);
    if (size > idna::uts46::max_input) {
        return IDNA_ERR_NAME_TOO_LONG; // as for any name under IDNA_UTS46
    }
    uint32_t result_length = 0;
    int32_t error = IDNA_ERR_OK;
    if (platform::codepage_is_ascii(converter) &&
        std::all_of(name, name + size, [](char c) { return (c & 0x80) == 0; })) {
        error = idna::url::ascii_domain(name, size, out, capacity, result_length);
    } else {
        // The code points, which are ASCII alone also where some bytes are
        // not (a code page whose bytes below 0x80 are not all ASCII).
        bool ascii = false;
        error = ascii_domain_taken(converter, name, size, out, capacity, result_length, ascii);
        if (!ascii && error == IDNA_ERR_OK) {
            const idna::uts46::settings &settings = settings_for(options);
            idna::uts46::processed processed;
            if ((error = idna::uts46::process(converter, name, size, settings, processed)) ==
                    IDNA_ERR_OK &&
                (error = idna::url::check_domain(processed.text, processed.size)) == IDNA_ERR_OK) {
                error = idna::uts46::to_ascii(processed.code_points(), settings, out, capacity,
                                              result_length);
            }
        }
    }
    if (error == IDNA_ERR_OK) {
        *length = result_length;
    }
    return error;
}

// A conversion with IDNA_IDNA2008 or IDNA_REGISTRATION: IDNA_IDNA2008 with
// IDNA_EXACT, with IDNA_UTS46 and its bits, or with IDNA_REGISTRATION and
// without IDNA_UTS46 (a registry maps nothing); never IDNA_SAFE_DISPLAY.
inline int32_t convert_with_idna2008(uint32_t code_page, uint32_t options, const char *name,
                                     char *out, uint32_t capacity, uint32_t *length,
                                     direction way) {
    const uint32_t rest = options & ~idna2008_bits;
    if ((options & IDNA_IDNA2008) == 0 || (rest & ~(uts46_bits | IDNA_EXACT)) != 0) {
        return IDNA_ERR_BAD_OPTIONS;
    }
    if ((rest & IDNA_UTS46) != 0) {
        return (options & IDNA_REGISTRATION) != 0
                   ? IDNA_ERR_BAD_OPTIONS
                   : convert_valid<true>(code_page, options, name, out, capacity, length, way);
    }
    return (rest & ~IDNA_EXACT) != 0
               ? IDNA_ERR_BAD_OPTIONS
               : convert_idna2008(code_page, options, name, out, capacity, length, way);
}

int32_t convert(uint32_t code_page, uint32_t options, const char *name, char *out,
                uint32_t capacity, uint32_t *length, direction way) {
    if (!valid_options(options, way)) {
        // (valid_options knows no IDNA2008 bits: they cost the other
        // conversions nothing)
        return (options & idna2008_bits) != 0
                   ? convert_with_idna2008(code_page, options, name, out, capacity, length, way)
                   : IDNA_ERR_BAD_OPTIONS;
    }
    if (way == direction::to_ace && idna::url::is_domain_parser(options)) {
        return convert_url(code_page, options, name, out, capacity, length);
    }
    return convert_valid(code_page, options, name, out, capacity, length, way);
}

} // namespace

int32_t IDNA_convert_to_ACE_ex(uint32_t code_page, uint32_t options, const char *name, char *out,
                               uint32_t capacity, uint32_t *length) {
    return convert(code_page, options, name, out, capacity, length, direction::to_ace);
}

int32_t IDNA_convert_from_ACE_ex(uint32_t code_page, uint32_t options, const char *name, char *out,
                                 uint32_t capacity, uint32_t *length) {
    return convert(code_page, options, name, out, capacity, length, direction::from_ace);
}

int32_t IDNA_display_name(const IDNA_display *display, uint32_t code_page, uint32_t options,
                          const char *name, char *out, uint32_t capacity, uint32_t *length) {
    options |= IDNA_SAFE_DISPLAY;
    if (!valid_options(options, direction::from_ace)) {
        return IDNA_ERR_BAD_OPTIONS;
    }
    return convert_valid(code_page, options, name, out, capacity, length, direction::from_ace,
                         display);
}

int32_t IDNA_register_ex(uint32_t code_page, const char *u_name, const char *a_name, char *out,
                         uint32_t capacity, uint32_t *length) {
    constexpr uint32_t options = IDNA_IDNA2008 | IDNA_REGISTRATION;
    if (u_name == nullptr && a_name == nullptr) {
        return IDNA_ERR_BAD_OPTIONS;
    }
    if (u_name == nullptr || a_name == nullptr) {
        return IDNA_convert_to_ACE_ex(code_page, options, u_name != nullptr ? u_name : a_name, out,
                                      capacity, length);
    }
    // The A-labels' form apart first (out may be either name): registration
    // keeps to the DNS's 253 bytes, so it fits.
    char a_form[256];
    uint32_t a_length = 0;
    if (const int32_t error =
            IDNA_convert_to_ACE_ex(code_page, options, a_name, a_form, sizeof a_form, &a_length)) {
        return error;
    }
    uint32_t u_length = 0;
    if (const int32_t error =
            IDNA_convert_to_ACE_ex(code_page, options, u_name, out, capacity, &u_length)) {
        return error;
    }
    if (u_length != a_length || std::memcmp(out, a_form, a_length) != 0) {
        return IDNA_ERR_FORMS_DIFFER;
    }
    *length = u_length;
    return IDNA_ERR_OK;
}
