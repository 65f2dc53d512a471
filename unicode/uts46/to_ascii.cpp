// SPDX-License-Identifier: MIT
// ToASCII (section 4.2 of UTS #46) on a processed name: each label with a
// code point beyond ASCII as "xn--" and its Punycode, with the DNS's
// lengths under VerifyDnsLength.
#include "unicode/uts46/to_ascii.h"

#include "unicode/uts46/fault.h"

#include "punycode.h"
#include "unicode/uts46/scan.h"

#include <algorithm>
#include <cstring>

namespace idna::uts46 {

int32_t to_ascii(std::span<const char32_t> name, const settings &settings, char *out,
                 uint32_t capacity, uint32_t &length, fault_site *site) {
    // Where an error lies, for a caller that asks: the label's index and the
    // rule.
    std::size_t index = 0;
    const auto found = [&](int32_t error, rule broken, std::size_t at_label) {
        if (site != nullptr) {
            *site = {};
            site->label = at_label;
            site->broken = broken;
        }
        return error;
    };
    // With VerifyDnsLength every label is measured, room or not, so that a
    // name too long for the DNS is told from a buffer too small.
    const bool measure = settings.verify_dns_length;
    // A final root label too is an empty label for VerifyDnsLength to ACE
    // (refuses_empty_label, scan.h; the processing has refused the others),
    // found before the lengths, as name_error orders them.
    if (measure && name.size() > 1 && name.back() == full_stop) {
        return found(IDNA_ERR_EMPTY_LABEL, rule::A4_2,
                     static_cast<std::size_t>(std::count(name.begin(), name.end(), full_stop)));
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
                return found(IDNA_ERR_DNS_LENGTH, rule::A4_2, index);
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
                return measure ? found(IDNA_ERR_DNS_LENGTH, rule::A4_2, index) : IDNA_ERR_NO_ROOM;
            }
            if (status != PUNYCODE_SUCCESS) {
                return found(status + 2, rule::A3, index);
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
        ++index;
    }
    if (measure && name_length > max_dns_name) {
        return found(IDNA_ERR_DNS_LENGTH, rule::A4_1, fault::nowhere);
    }
    if (no_room || written == capacity) {
        return IDNA_ERR_NO_ROOM;
    }
    out[written] = '\0';
    length = static_cast<uint32_t>(written);
    return IDNA_ERR_OK;
}

} // namespace idna::uts46
