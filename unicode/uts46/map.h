// SPDX-License-Identifier: MIT
// Step 1 of UTS #46 processing, the mapping: each code point of the name
// by the mapping table, with the settings, into the working storage.
#pragma once

#include "unicode/unicode.h"
#include "unicode/uts46/process.h"
#include "unicode/uts46/scan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace idna::uts46 {

inline constexpr char32_t capital_sharp_s = 0x1E9E;

class mapped_text {
  public:
    explicit mapped_text(char32_t *storage, std::size_t capacity = max_mapped)
        : text_(storage), capacity_(capacity) {}

    bool add(char32_t c) {
        if (size_ == capacity_) {
            return false;
        }
        text_[size_++] = c;
        highest_ = std::max(highest_, c);
        return true;
    }
    bool add(std::span<const char32_t> mapping) {
        if (mapping.size() > capacity_ - size_) {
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
    std::size_t capacity_;
    std::size_t size_ = 0;
    char32_t highest_ = 0;
};

// What the mapping saw, so that the later steps look only where they
// must.
struct mapping_facts {
    bool disallowed = false; // a disallowed character, kept
    bool std3 = false;       // with the STD3 rules, an ASCII character they refuse written
    bool joiner = false;     // a ZWNJ or ZWJ, kept
    bool check_free = true;  // only ASCII and check-free code points written
    bool bidi_only = true;   // only ASCII, check-free and bidi-only code points written
    char32_t highest = 0;    // the highest code point written
};

// Maps name into out. A disallowed character stays, as the standard has
// it, and is noted in facts; the labels that hold one fail their checks. A
// control character, or a mapping too long for the storage, ends it.
template <typename Code>
[[gnu::always_inline]] inline int32_t map(std::span<const Code> name, const settings &settings,
                                          mapped_text &out, mapping_facts &facts) {
    using unicode::idna_status;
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
                facts.check_free &= entry.check_free;
                facts.bidi_only &= entry.check_free || unicode::is_bidi_only(c);
                fits = out.add(c);
                break;
            case idna_status::ignored:
                break;
            case idna_status::mapped:
                facts.check_free &= entry.check_free;
                facts.bidi_only &= entry.check_free;
                if (c == capital_sharp_s && settings.transitional) {
                    // Transitional processing maps U+1E9E as U+00DF, its
                    // mapping, to "ss".
                    fits = out.add(std::span<const char32_t>(U"ss", 2));
                    break;
                }
                facts.std3 |= settings.std3_rules && !entry.check_free &&
                              std::any_of(entry.mapping.begin(), entry.mapping.end(),
                                          [](char32_t m) { return m < 0x80 && !is_ldh(m); });
                fits = out.add(entry.mapping);
                break;
            case idna_status::deviation:
                facts.check_free = facts.bidi_only = false;
                if (settings.transitional) {
                    fits = out.add(entry.mapping);
                } else {
                    facts.joiner |= c == zwnj || c == zwj;
                    fits = out.add(c);
                }
                break;
            case idna_status::disallowed:
                facts.check_free = facts.bidi_only = false;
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

} // namespace idna::uts46
