// SPDX-License-Identifier: MIT
// The mapping, with the ASCII characters by their kind and the others by
// the mapping table.
#include "unicode/uts46/map.h"

#include "unicode/unicode.h"
#include "unicode/uts46/scan.h"

#include <algorithm>

namespace idna::uts46 {

namespace {

using unicode::idna_status;

constexpr char32_t capital_sharp_s = 0x1E9E;

} // namespace

// Makes one pass over the name, appending to out and gathering facts as it goes. The flags only
// move one way: simple and plain are only cleared, std3, joiner and disallowed only set, so the
// caller must start them at the opposite values. An early error return leaves out partly filled
// and facts.highest not updated.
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
                // A valid code point that is not simple clears simple, but plain survives if
                // is_plain_valid accepts it.
                facts.plain &= entry.simple || unicode::is_plain_valid(c);
                fits = out.add(c);
                break;
            // Adds nothing and changes no fact, so a name of ignored code points alone, such as
            // U+00AD, returns IDNA_ERR_OK with nothing appended.
            case idna_status::ignored:
                break;
            case idna_status::mapped:
                facts.simple &= entry.simple;
                facts.plain &= entry.simple;
                // What is appended is not mapped again, so the U+00DF from the table would stay as
                // it is without this case.
                if (c == capital_sharp_s && settings.transitional) {
                    // Transitional processing maps U+1E9E as U+00DF, its
                    // mapping, to "ss".
                    fits = out.add(std::span<const char32_t>(U"ss", 2));
                    break;
                }
                // A mapping can bring in ASCII that the switch above never sees: U+2100 maps to
                // "a/c", and its slash sets std3.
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
                    // Only the nontransitional branch keeps the joiners in the output.
                    facts.joiner |= c == zwnj || c == zwj;
                    fits = out.add(c);
                }
                break;
            case idna_status::disallowed:
                facts.simple = facts.plain = false;
                // Recorded rather than returned, so the pass goes on and a later control character
                // or overflow still decides the return value.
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

template int32_t map(std::span<const char32_t>, const settings &, mapped_text &, mapping_facts &);
template int32_t map(std::span<const uint32_t>, const settings &, mapped_text &, mapping_facts &);

} // namespace idna::uts46
