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
#include <cstring>
#include <iterator>
#include <type_traits>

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
// order. Checking, it writes nothing: out is the text itself, and what
// would be written must be what is there. The last starter may still
// take a composite, so it is held apart until the next one (or finish).
template <bool checking> class composer {
  public:
    using place = std::conditional_t<checking, const char32_t, char32_t>;
    composer(place *out, std::size_t capacity, std::size_t used)
        : out_(out), capacity_(capacity), used_(used) {}
    std::size_t used() const { return used_; }
    // Folds c into the last starter or writes it; false when out is full
    // (checking: when what is there differs).
    bool add(char32_t c) {
        const properties &p = properties_of(c);
        // A code point that composes with a starter has NFC_Quick_Check
        // Maybe; it is blocked by any code point written after the starter
        // of a class not below its own.
        if (starter_ != none && (p.flags & tables::flag_nfc_maybe) != 0 &&
            (last_ccc_ == 0 || last_ccc_ < p.ccc)) {
            const char32_t composite = compose(starter_value(), c);
            if (composite != 0) {
                if constexpr (checking) {
                    held_ = composite;
                } else {
                    out_[starter_] = composite;
                }
                return true;
            }
        }
        if (used_ == capacity_) {
            return false;
        }
        if constexpr (checking) {
            if (p.ccc == 0) {
                if (!finish()) {
                    return false;
                }
                held_ = c;
            } else if (out_[used_] != c) {
                return false;
            }
        } else {
            out_[used_] = c;
        }
        if (p.ccc == 0) {
            starter_ = used_;
        }
        last_ccc_ = p.ccc;
        ++used_;
        return true;
    }
    // Checking: whether the last starter is the one there.
    bool finish() const { return !checking || starter_ == none || out_[starter_] == held_; }

  private:
    char32_t starter_value() const {
        if constexpr (checking) {
            return held_;
        } else {
            return out_[starter_];
        }
    }
    static constexpr std::size_t none = SIZE_MAX;
    place *out_;
    std::size_t capacity_;
    std::size_t used_;
    std::size_t starter_ = none; // where the last starter is in out
    uint8_t last_ccc_ = 0;       // class of the last code point written after it, 0: none
    char32_t held_ = 0;          // checking: the last starter, as composed so far
};

// Decomposes text[start, end), puts each run of non-starters into canonical
// order (stable by combining class) and composes the result into out.
template <typename Composer>
bool normalize_segment(const char32_t *text, std::size_t start, std::size_t end, Composer &out) {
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

namespace {

// The end of the run from i that passes the quick check (size where the
// text ends in it), and the last boundary in that run.
std::size_t quick_run(const char32_t *text, std::size_t i, std::size_t size,
                      std::size_t &boundary) {
    boundary = i;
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
    return j;
}

// The end of the segment that starts at a boundary and holds text[j].
std::size_t segment_end(const char32_t *text, std::size_t j, std::size_t size) {
    std::size_t end = j + 1;
    while (end < size && !is_boundary(properties_of(text[end]))) {
        ++end;
    }
    return end;
}

// NFC of text[0, size) into out (capacity code points), which lies at or
// before text in the same storage or apart from it: what is written never
// reaches what is still to be read (no_room where it would).
std::size_t normalise(const char32_t *text, std::size_t size, char32_t *out, std::size_t capacity) {
    // How far out may be written before the code point at text[i] (out
    // apart from text: capacity).
    const bool shared = out <= text && text - out <= static_cast<std::ptrdiff_t>(capacity);
    const auto room_before = [&](std::size_t i) {
        return shared ? std::min(capacity, static_cast<std::size_t>(text - out) + i) : capacity;
    };
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < size) {
        std::size_t boundary = 0;
        const std::size_t j = quick_run(text, i, size, boundary);
        // Copied: the run, or when it stopped short, what comes before its
        // last boundary.
        const std::size_t copied = (j == size ? size : boundary) - i;
        if (copied > capacity - used) {
            return no_room;
        }
        std::memmove(out + used, text + i, copied * sizeof(char32_t));
        used += copied;
        if (j == size) {
            break;
        }
        const std::size_t end = segment_end(text, j, size);
        if (shared) {
            // Apart first, then over what the segment was read from (and
            // the room before it); a segment that comes out longer than
            // that room is written only before it.
            char32_t apart[64];
            composer<false> composed(apart, std::size(apart), 0);
            if (normalize_segment(text, boundary, end, composed)) {
                const std::size_t count = composed.used();
                if (used + count > room_before(end)) {
                    return no_room;
                }
                std::copy_n(apart, count, out + used);
                used += count;
                i = end;
                continue;
            }
        }
        composer<false> composed(out, room_before(boundary), used);
        if (!normalize_segment(text, boundary, end, composed)) {
            return no_room;
        }
        used = composed.used();
        i = end;
    }
    return used;
}

} // namespace

std::size_t to_nfc(std::span<const char32_t> in, char32_t *out, std::size_t capacity) {
    return normalise(in.data(), in.size(), out, capacity);
}

std::size_t to_nfc_in_place(char32_t *text, std::size_t size, std::size_t capacity) {
    char32_t *const moved = text + (capacity - size);
    std::memmove(moved, text, size * sizeof(char32_t));
    return normalise(moved, size, text, capacity);
}

bool is_nfc(std::span<const char32_t> text) {
    if (is_nfc_quick(text)) {
        return true;
    }
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        std::size_t boundary = 0;
        const std::size_t j = quick_run(text.data(), i, size, boundary);
        if (j == size) {
            break;
        }
        // The segment must come out as it is, code point by code point.
        const std::size_t end = segment_end(text.data(), j, size);
        composer<true> checked(text.data(), end, boundary);
        if (!normalize_segment(text.data(), boundary, end, checked) || !checked.finish() ||
            checked.used() != end) {
            return false;
        }
        i = end;
    }
    return true;
}

} // namespace idna::unicode
