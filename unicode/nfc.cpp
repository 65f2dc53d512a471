// SPDX-License-Identifier: MIT
// NFC from the generated tables: full canonical decomposition, canonical
// ordering and canonical composition, Hangul syllables by their algorithm.
//
// Text that passes the quick check is copied. The rest is cut into
// segments, each from a code point with a boundary before it (combining
// class 0 and NFC_Quick_Check Yes: nothing before it composes with it or
// reorders with it) to the next such code point. A segment is decomposed
// on the fly, code point by code point, without being stored: a run of
// non-starters that is out of order is walked once per combining class in
// it. What comes out is composed straight into the output, where a code
// point is either written or folds into the last starter written; so the
// output never holds more than the result, and no_room means that the
// result itself does not fit.

#include "unicode/tables.h"
#include "unicode/unicode.h"

#include <algorithm>

namespace idna::unicode {

namespace {

using tables::properties;

constexpr char32_t s_base = 0xAC00;
constexpr char32_t l_base = 0x1100;
constexpr char32_t v_base = 0x1161;
constexpr char32_t t_base = 0x11A7;
constexpr char32_t l_count = 19;
constexpr char32_t v_count = 21;
constexpr char32_t t_count = 28;
constexpr char32_t n_count = v_count * t_count;
constexpr char32_t s_count = l_count * n_count;

constexpr unsigned mask(unsigned bits) {
    return (1U << bits) - 1;
}

constexpr unsigned decomposition_length_shift = tables::norm_decomposition_offset_bits;
constexpr unsigned compositions_offset_shift =
    decomposition_length_shift + tables::norm_decomposition_length_bits;
constexpr unsigned compositions_count_shift =
    compositions_offset_shift + tables::norm_compositions_offset_bits;
constexpr uint8_t nfc_not_yes = tables::flag_nfc_maybe | tables::flag_nfc_no;

bool is_boundary(const properties &p) {
    return p.ccc == 0 && (p.flags & nfc_not_yes) == 0;
}

// The composite of a starter and the code point after it, or 0.
char32_t compose(char32_t first, char32_t second) {
    if (first - l_base < l_count) {
        return second - v_base < v_count
                   ? s_base + ((first - l_base) * v_count + (second - v_base)) * t_count
                   : 0;
    }
    if (first - s_base < s_count) {
        const bool lv = (first - s_base) % t_count == 0;
        return lv && second - t_base - 1 < t_count - 1 ? first + (second - t_base) : 0;
    }
    const uint32_t entry = tables::normalization(first);
    const uint32_t *composition =
        tables::compositions +
        (entry >> compositions_offset_shift & mask(tables::norm_compositions_offset_bits));
    const uint32_t *end = composition + (entry >> compositions_count_shift);
    for (; composition != end; ++composition) {
        if (tables::composition_seconds[*composition >> tables::composition_composite_bits] ==
            second) {
            return *composition & mask(tables::composition_composite_bits);
        }
    }
    return 0;
}

} // namespace

std::size_t decompose(char32_t c, char32_t (&parts)[tables::max_decomposition]) {
    if (c - s_base < s_count) {
        const char32_t s = c - s_base;
        parts[0] = l_base + s / n_count;
        parts[1] = v_base + s % n_count / t_count;
        parts[2] = t_base + s % t_count;
        return parts[2] == t_base ? 2 : 3;
    }
    const uint32_t entry = tables::normalization(c);
    const std::size_t length =
        entry >> decomposition_length_shift & mask(tables::norm_decomposition_length_bits);
    if (length == 0) {
        parts[0] = c;
        return 1;
    }
    std::copy_n(tables::pool + (entry & mask(tables::norm_decomposition_offset_bits)), length,
                parts);
    return length;
}

namespace {

// A place in the full canonical decomposition of text[.., end): the code
// point of the text and the part of its decomposition.
class cursor {
  public:
    cursor(const char32_t *text, std::size_t index, std::size_t end)
        : text_(text), index_(index), end_(end) {
        load();
    }
    bool done() const { return index_ == end_; }
    char32_t get() const { return parts_[part_]; }
    void advance() {
        if (++part_ == length_) {
            ++index_;
            load();
        }
    }
    bool operator==(const cursor &other) const {
        return index_ == other.index_ && part_ == other.part_;
    }

  private:
    void load() {
        part_ = 0;
        if (index_ != end_) {
            length_ = static_cast<unsigned>(decompose(text_[index_], parts_));
        }
    }

    const char32_t *text_;
    std::size_t index_;
    std::size_t end_;
    char32_t parts_[tables::max_decomposition];
    unsigned part_ = 0;
    unsigned length_ = 0;
};

// Canonical composition into out as the code points come, in canonical
// order.
class composer {
  public:
    composer(char32_t *out, std::size_t capacity, std::size_t used)
        : out_(out), capacity_(capacity), used_(used) {}
    std::size_t used() const { return used_; }

    // Folds c into the last starter or writes it; false when out is full.
    bool add(char32_t c) {
        const properties &p = properties_of(c);
        // A code point that composes with a starter has NFC_Quick_Check
        // Maybe; it is blocked by any code point written after the starter
        // of a class not below its own.
        if (starter_ != none && (p.flags & tables::flag_nfc_maybe) != 0 &&
            (last_ccc_ == 0 || last_ccc_ < p.ccc)) {
            const char32_t composite = compose(out_[starter_], c);
            if (composite != 0) {
                out_[starter_] = composite;
                return true;
            }
        }
        if (p.ccc == 0) {
            starter_ = used_;
        }
        last_ccc_ = p.ccc;
        if (used_ == capacity_) {
            return false;
        }
        out_[used_++] = c;
        return true;
    }

  private:
    static constexpr std::size_t none = SIZE_MAX;
    char32_t *out_;
    std::size_t capacity_;
    std::size_t used_;
    std::size_t starter_ = none; // where the last starter is in out
    uint8_t last_ccc_ = 0;       // class of the last code point written after it, 0: none
};

// Decomposes text[start, end), puts each run of non-starters into canonical
// order (stable by combining class) and composes the result into out.
bool normalize_segment(const char32_t *text, std::size_t start, std::size_t end, composer &out) {
    cursor at(text, start, end);
    while (!at.done()) {
        if (properties_of(at.get()).ccc == 0) {
            if (!out.add(at.get())) {
                return false;
            }
            at.advance();
            continue;
        }
        const cursor run = at;
        bool ordered = true;
        uint8_t previous = 0;
        for (; !at.done(); at.advance()) {
            const uint8_t ccc = properties_of(at.get()).ccc;
            if (ccc == 0) {
                break;
            }
            ordered = ordered && ccc >= previous;
            previous = ccc;
        }
        if (ordered) {
            for (cursor c = run; !(c == at); c.advance()) {
                if (!out.add(c.get())) {
                    return false;
                }
            }
            continue;
        }
        // Out of order: once through the run for each class in it, lowest first.
        unsigned level = 0;
        for (;;) {
            unsigned next = 256;
            for (cursor c = run; !(c == at); c.advance()) {
                const unsigned ccc = properties_of(c.get()).ccc;
                if (ccc > level && ccc < next) {
                    next = ccc;
                }
            }
            if (next == 256) {
                break;
            }
            for (cursor c = run; !(c == at); c.advance()) {
                if (properties_of(c.get()).ccc == next && !out.add(c.get())) {
                    return false;
                }
            }
            level = next;
        }
    }
    return true;
}

} // namespace

bool is_nfc_quick(std::span<const char32_t> text) {
    uint8_t previous = 0;
    for (const char32_t c : text) {
        if (c < 0x80) {
            previous = 0;
            continue;
        }
        const properties &p = properties_of(c);
        if ((p.flags & nfc_not_yes) != 0 || (p.ccc != 0 && p.ccc < previous)) {
            return false;
        }
        previous = p.ccc;
    }
    return true;
}

std::size_t to_nfc(std::span<const char32_t> in, char32_t *out, std::size_t capacity) {
    const char32_t *text = in.data();
    const std::size_t size = in.size();
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < size) {
        // The run that passes the quick check, and the last boundary in it.
        std::size_t boundary = i;
        std::size_t j = i;
        uint8_t previous = 0;
        for (; j < size; ++j) {
            const char32_t c = text[j];
            if (c < 0x80) {
                boundary = j;
                previous = 0;
                continue;
            }
            const properties &p = properties_of(c);
            if ((p.flags & nfc_not_yes) != 0 || (p.ccc != 0 && p.ccc < previous)) {
                break;
            }
            if (p.ccc == 0) {
                boundary = j;
            }
            previous = p.ccc;
        }
        // Copied: the run, or when it stopped short, what comes before its
        // last boundary.
        const std::size_t copied = (j == size ? size : boundary) - i;
        if (copied > capacity - used) {
            return no_room;
        }
        std::copy_n(text + i, copied, out + used);
        used += copied;
        if (j == size) {
            break;
        }
        std::size_t end = j + 1;
        while (end < size && !is_boundary(properties_of(text[end]))) {
            ++end;
        }
        composer composed(out, capacity, used);
        if (!normalize_segment(text, boundary, end, composed)) {
            return no_room;
        }
        used = composed.used();
        i = end;
    }
    return used;
}

} // namespace idna::unicode
