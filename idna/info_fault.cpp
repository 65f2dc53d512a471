// SPDX-License-Identifier: MIT
// The fault of a failed call with UTS #46 or IDNA2008, in code points of
// the input: the processing runs again with its record of where the first
// error lies (fault_site, placed in the input by locate), through the same
// steps as the call (UTS #46, IDNA2008's lookup after it, or IDNA2008 on
// the name as it is; ToASCII to ACE). What lies after the processing is
// looked for here: from ACE, the first code point the code page cannot
// write.
#include "info.h"

#include "punycode.h"
#include "url.h"

#include "unicode/idna2008.h"
#include "unicode/uts46/fault.h"
#include "unicode/uts46/process.h"
#include "unicode/uts46/to_ascii.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>

namespace {

constexpr std::size_t ace_prefix_size = 4;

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
    return idna::info::none;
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

void find_fault(const platform::codepage &code_page, std::span<const uint32_t> input, bool whole,
                uint32_t options, way direction, int32_t error, fault &found) {
    const bool mapped = (options & IDNA_UTS46) != 0;
    const bool to_ace = direction == way::to_ace;
    const uts46::settings settings = uts46::settings_of(options);
    const std::span<const char32_t> name(reinterpret_cast<const char32_t *>(input.data()),
                                         input.size());
    // (IDNA_UTS46_URL to ACE) The URL Standard's domain parser refuses a
    // forbidden domain code point in the result: in an ASCII name as it is.
    const bool url_domain =
        to_ace && url::is_domain_parser(options) && error == IDNA_ERR_DISALLOWED;
    bool as_it_is = !mapped;
    uts46::processed processed;
    uts46::fault_site site;
    if (!whole) {
        // Bytes that are no text, after those taken: the label they lie in.
        site.input_at = input.size();
        processed.size = 0;
    } else if (url_domain &&
               std::all_of(input.begin(), input.end(), [](uint32_t c) { return c < 0x80; })) {
        std::copy(name.begin(), name.end(), processed.text);
        processed.size = name.size();
        site.at = url::first_forbidden(processed.text, processed.size);
        as_it_is = true;
        if (site.at == processed.size) {
            return;
        }
    } else {
        int32_t processed_error = IDNA_ERR_OK;
        // ToASCII's settings: IDNA2008 without UTS #46 keeps to the DNS's
        // lengths for registration alone.
        uts46::settings ascii_settings;
        if (mapped) {
            processed_error = uts46::process(name, settings, processed, site);
            if (processed_error == IDNA_ERR_OK && (options & IDNA_IDNA2008) != 0) {
                processed_error = idna2008::check_lookup_labels(processed, settings, site);
            }
            ascii_settings = settings;
        } else {
            const bool registration = (options & IDNA_REGISTRATION) != 0;
            processed_error = idna2008::process(input, registration, processed, site);
            ascii_settings.verify_dns_length = registration;
        }
        if (processed_error == error) {
            // The processing's fault.
        } else if (processed_error == IDNA_ERR_OK && url_domain) {
            site = {};
            site.at = url::first_forbidden(processed.text, processed.size);
            if (site.at == processed.size) {
                return;
            }
        } else if (processed_error != IDNA_ERR_OK && error == IDNA_ERR_EMPTY_LABEL) {
            // (IDNA_SAFE_DISPLAY, which keeps a faulty label in ACE form,
            // but refuses an empty one)
            const std::size_t empty = site.empty_label;
            if (empty == uts46::fault::nowhere) {
                return;
            }
            site = {};
            site.label = empty;
            site.broken = uts46::rule::X4_2;
        } else if (processed_error == IDNA_ERR_OK && to_ace) {
            // With VerifyDnsLength every label is measured whether it fits
            // or not; without it no error but the room's is left.
            char ace[256];
            uint32_t length = 0;
            if (uts46::to_ascii(processed.code_points(), ascii_settings, ace, sizeof ace, length,
                                &site) != error) {
                return;
            }
        } else if (error == IDNA_ERR_SYSTEM && !to_ace) {
            // A character that the code page cannot write.
            const std::size_t at = unwritable(code_page, processed);
            if (at == none) {
                return;
            }
            site = {};
            site.at = at;
            found.reason = IDNA_REASON_UNWRITABLE;
        } else {
            return;
        }
    }
    uts46::fault where;
    uts46::locate(name, settings, processed, site, to_ace, where, !as_it_is);
    found.label = where.label;
    found.label_start = where.label_offset;
    found.label_size = where.label_length;
    found.code_point = where.code_point != 0 ? where.code_point : IDNA_INFO_NONE;
    found.at = where.index;
    found.status = uts46::rule_name(where.broken);
    if (!whole) {
        found.at = input.size();
        found.reason = IDNA_REASON_BAD_BYTE;
    } else if (error == IDNA_ERR_CONTROL_CHARACTER) {
        found.reason = IDNA_REASON_CONTROL;
    }
}

} // namespace idna::info
