// SPDX-License-Identifier: MIT
// The labels of a name from ACE, each shown decoded or kept in ACE form.
#include "display.h"

#include "exact_writer.h"
#include "punycode.h"
#include "unicode/safe_display.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

namespace idna::display {

namespace {

using text = std::span<const char32_t>;

constexpr char32_t full_stop = U'.';
constexpr std::string_view ace_prefix = "xn--";

// Room for the ACE form of one label, prefix included.
constexpr std::size_t max_ace_label = 2 * uts46::max_mapped;

bool is_ascii(text label) {
    return std::all_of(label.begin(), label.end(), [](char32_t c) { return c < 0x80; });
}

// Appends characters (char32_t code points, or ASCII bytes), a piece at a
// time.
uint32_t code_point_of(char32_t c) {
    return c;
}
uint32_t code_point_of(char c) {
    return static_cast<unsigned char>(c);
}

template <typename Character>
int32_t add(exact_writer &writer, std::span<const Character> characters) {
    constexpr std::size_t piece = 256;
    for (std::size_t at = 0; at < characters.size(); at += piece) {
        const std::size_t count = std::min(piece, characters.size() - at);
        uint32_t code_points[piece];
        for (std::size_t i = 0; i < count; ++i) {
            code_points[i] = code_point_of(characters[at + i]);
        }
        if (const int32_t error = writer.add({code_points, count})) {
            return error;
        }
    }
    return IDNA_ERR_OK;
}

// Whether the code page writes every character of the label as itself,
// whatever room the result has.
bool writable(const platform::codepage &code_page, text label) {
    constexpr std::size_t piece = 64;
    for (std::size_t at = 0; at < label.size(); at += piece) {
        const auto count = static_cast<uint32_t>(std::min(piece, label.size() - at));
        uint32_t code_points[piece];
        std::copy_n(label.begin() + static_cast<std::ptrdiff_t>(at), count, code_points);
        char bytes[(piece + 1) * platform::max_character_size];
        std::size_t written = 0;
        if (platform::from_code_points_exact(code_page, code_points, count, bytes,
                                             piece * platform::max_character_size, nullptr,
                                             written) != count) {
            return false;
        }
    }
    return true;
}

// The label in ACE form: as it is when it is ASCII (as processing left it,
// so in lower case), else the prefix and its Punycode.
int32_t add_ace(exact_writer &writer, text label) {
    if (is_ascii(label)) {
        return add(writer, label);
    }
    uint32_t code_points[uts46::max_mapped];
    std::copy(label.begin(), label.end(), code_points);
    char ace[max_ace_label];
    std::memcpy(ace, ace_prefix.data(), ace_prefix.size());
    uint32_t length = max_ace_label - ace_prefix.size();
    const int status = punycode_encode(static_cast<uint32_t>(label.size()), code_points, nullptr,
                                       &length, ace + ace_prefix.size());
    if (status == PUNYCODE_BIG_OUTPUT) {
        return IDNA_ERR_NAME_TOO_LONG;
    }
    if (status != PUNYCODE_SUCCESS) {
        return status + 2;
    }
    return add(writer, std::span<const char>(ace, ace_prefix.size() + length));
}

// The labels of a processed name, with the fault of each.
class labels {
  public:
    explicit labels(const uts46::processed &processed)
        : name_(processed.text, processed.size), errors_(processed.errors) {}

    // The next label, false after the last one.
    bool next(text &label, uint8_t &error) {
        if (done_) {
            return false;
        }
        const auto from = name_.begin() + static_cast<std::ptrdiff_t>(at_);
        const auto dot = std::find(from, name_.end(), full_stop);
        label = text(from, dot);
        error = errors_[index_++];
        done_ = dot == name_.end();
        at_ = static_cast<std::size_t>(dot - name_.begin()) + 1;
        return true;
    }

  private:
    text name_;
    const uint8_t *errors_;
    std::size_t at_ = 0;
    std::size_t index_ = 0;
    bool done_ = false;
};

bool shown(const platform::codepage &code_page, text label, uint8_t error, text last_label) {
    return error == IDNA_ERR_OK && safe_display::is_safe_label(label, last_label) &&
           writable(code_page, label);
}

} // namespace

int32_t write(const platform::codepage &code_page, const uts46::processed &processed, char *out,
              uint32_t capacity, uint32_t &length) {
    // The last label that is not empty (a final dot leaves an empty one),
    // which tells the script of the name's own zone when it is shown
    // itself.
    text last;
    std::size_t last_index = 0;
    bool last_shown = false;
    {
        labels all(processed);
        text label;
        uint8_t error = 0;
        for (std::size_t i = 0; all.next(label, error); ++i) {
            if (!label.empty()) {
                last = label;
                last_index = i;
                last_shown = shown(code_page, label, error, label);
            }
        }
    }
    const text vouching = last_shown ? last : text();

    exact_writer writer(code_page, out, capacity);
    labels all(processed);
    text label;
    uint8_t error = 0;
    for (std::size_t i = 0; all.next(label, error); ++i) {
        if (i > 0) {
            const uint32_t dot = full_stop;
            if (const int32_t failed = writer.add({&dot, 1})) {
                return failed;
            }
        }
        const bool decoded = i == last_index && !last.empty()
                                 ? last_shown
                                 : shown(code_page, label, error, vouching);
        if (const int32_t failed = decoded ? add(writer, label) : add_ace(writer, label)) {
            return failed;
        }
    }
    return writer.finish(length);
}

} // namespace idna::display
