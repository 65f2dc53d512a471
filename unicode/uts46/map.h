// SPDX-License-Identifier: MIT
// Step 1 of UTS #46 processing, the mapping: each code point of the name
// by the mapping table, with the settings, into the working storage.
#pragma once

#include "unicode/uts46/process.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace idna::uts46 {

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
    bool simple = true;      // only ASCII and simple code points written
    bool plain = true;       // only ASCII, simple and plain code points written
    char32_t highest = 0;    // the highest code point written
};

// Maps name into out. A disallowed character stays, as the standard has
// it, and is noted in facts; the labels that hold one fail their checks. A
// control character, or a mapping too long for the storage, ends it.
template <typename Code>
int32_t map(std::span<const Code> name, const settings &settings, mapped_text &out,
            mapping_facts &facts);

} // namespace idna::uts46
