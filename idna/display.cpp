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
template <typename Character>
[[gnu::always_inline]] inline int32_t add(exact_writer &writer,
                                          std::span<const Character> characters) {
    static_assert(sizeof(char32_t) == sizeof(uint32_t));
    constexpr std::size_t piece = 256;
    for (std::size_t at = 0; at < characters.size(); at += piece) {
        const std::size_t count = std::min(piece, characters.size() - at);
        uint32_t code_points[piece];
        if constexpr (sizeof(Character) == sizeof(uint32_t)) {
            std::memcpy(code_points, characters.data() + at, count * sizeof(uint32_t));
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                code_points[i] = static_cast<unsigned char>(characters[at + i]);
            }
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

// The same out of line, so that its piece of room is not taken in the
// frame of a caller that holds room of its own.
template <typename Character>
[[gnu::noinline]] int32_t add_apart(exact_writer &writer, std::span<const Character> characters) {
    return add(writer, characters);
}

// The label in ACE form: as it is when it is ASCII (as processing left it,
// so in lower case), else the prefix and its Punycode. (Apart: its room is
// taken only where a label is written in ACE form.)
[[gnu::noinline]] int32_t add_ace(exact_writer &writer, text label) {
    if (is_ascii(label)) {
        return add_apart(writer, label);
    }
    char ace[max_ace_label];
    std::memcpy(ace, ace_prefix.data(), ace_prefix.size());
    uint32_t length = max_ace_label - ace_prefix.size();
    const int status =
        punycode_encode(static_cast<uint32_t>(label.size()), uts46::as_units(label.data()), nullptr,
                        &length, ace + ace_prefix.size());
    if (status == PUNYCODE_BIG_OUTPUT) {
        return IDNA_ERR_NAME_TOO_LONG;
    }
    if (status != PUNYCODE_SUCCESS) {
        return status + 2;
    }
    return add_apart(writer, std::span<const char>(ace, ace_prefix.size() + length));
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

// The labels of a name, in one pass, each with what label_scan tells of
// it: most names have few, and those are kept here; a name of more takes
// them again as it goes.
struct label_pass {
    static constexpr std::size_t few = 8;
    struct label {
        uint32_t from;
        uint32_t to;
        bool shown; // by label_scan
    };

    explicit label_pass(const uts46::processed &processed) : name(processed.text, processed.size) {
        take();
    }

    // Takes in every label.
    void take() {
        const char32_t *const end = name.data() + name.size();
        const char32_t *at = name.data();
        for (;; ++count) {
            const char32_t *const from = at;
            safe_display::label_scan scan;
            for (; at != end && *at != full_stop; ++at) {
                scan.add(*at);
            }
            const label taken{static_cast<uint32_t>(from - name.data()),
                              static_cast<uint32_t>(at - name.data()), scan.shown()};
            if (count < few) {
                kept[count] = taken;
            }
            if (at != from) {
                last = taken;
                last_high = scan.high();
                last_index = count;
            }
            if (at == end) {
                ++count;
                return;
            }
            ++at;
        }
    }

    text text_of(const label &taken) const {
        return name.subspan(taken.from, taken.to - taken.from);
    }

    text name;
    std::size_t count = 0;
    label kept[few];
    // The last label that is not empty (final dots leave empty ones): a
    // listed zone, or one that vouches for the look-alikes of its script
    // when it is shown.
    label last{0, 0, false};
    bool last_high = false; // with a character beyond ASCII
    std::size_t last_index = 0;
};

bool scan_shows(text label) {
    safe_display::label_scan scan;
    for (const char32_t c : label) {
        scan.add(c);
    }
    return scan.shown();
}

// Whether the label is shown decoded, against the name's zone; UTF-8 writes
// every code point that a valid label holds.
bool shown(const platform::codepage &code_page, text label, bool scan_shown, uint8_t error,
           unicode::script zone) {
    return error == IDNA_ERR_OK && safe_display::is_safe_scanned(label, scan_shown, zone, false) &&
           (code_page.number == 65001 || writable(code_page, label));
}

// The most labels a processed name has.
constexpr std::size_t max_labels = uts46::max_mapped / 2 + 1;

// A set of labels by their index, a bit each.
class label_set {
  public:
    bool operator[](std::size_t i) const { return (words_[i / 64] >> (i % 64) & 1u) != 0; }
    void add(std::size_t i) { words_[i / 64] |= uint64_t{1} << (i % 64); }

  private:
    uint64_t words_[(max_labels + 63) / 64] = {};
};

// Whether the label's skeleton is the given one.
bool skeleton_is(text label, text skeleton) {
    std::size_t at = 0;
    bool same = true;
    safe_display::protection_skeleton(label, [&](char32_t c) {
        same = same && at < skeleton.size() && skeleton[at] == c;
        ++at;
    });
    return same && at == skeleton.size();
}

// Marks in spoof each label that, with the labels after it, has the
// skeletons of a protected name's labels but is not that name's label.
void find_spoofs(const IDNA_display &protect, const uts46::processed &processed, label_set &spoof) {
    const text name(processed.text, processed.size);
    labels all(processed);
    text label;
    uint8_t error = 0;
    for (std::size_t i = 0; all.next(label, error); ++i) {
        const uint64_t hash = skeleton_hash(label);
        const IDNA_display::entry *const end = protect.entries + protect.count;
        const IDNA_display::entry *candidate = std::lower_bound(
            protect.entries, end, hash,
            [](const IDNA_display::entry &e, uint64_t key) { return e.first_hash < key; });
        for (; candidate != end && candidate->first_hash == hash; ++candidate) {
            // The name's labels from this one, against the protected ones.
            const char32_t *stored = protect.pool + candidate->offset;
            std::size_t at = static_cast<std::size_t>(label.data() - name.data());
            bool matches = true;
            bool differs[max_protected_labels] = {};
            std::size_t k = 0;
            for (; k < candidate->labels && matches; ++k) {
                if (at > name.size()) {
                    matches = false;
                    break;
                }
                const auto from = name.begin() + static_cast<std::ptrdiff_t>(at);
                const auto dot = std::find(from, name.end(), full_stop);
                const text here(from, dot);
                const text own(stored + 1, stored[0]);
                const text skeleton(stored + 2 + stored[0], stored[1 + stored[0]]);
                stored += 2 + own.size() + skeleton.size();
                matches = skeleton_is(here, skeleton);
                differs[k] = !std::equal(here.begin(), here.end(), own.begin(), own.end());
                at = static_cast<std::size_t>(dot - name.begin()) + 1;
            }
            for (std::size_t j = 0; matches && j < k; ++j) {
                if (differs[j]) {
                    spoof.add(i + j);
                }
            }
        }
    }
}

// What one pass over the name's labels tells (label_scan): whether every
// label is valid and shown on what the pass saw; or every label but the
// last, which is valid but not shown on that alone; or neither.
enum class pass_shows { every_label, all_but_last, fewer };

pass_shows scan_labels(const uts46::processed &processed, text &last) {
    const char32_t *at = processed.text;
    const char32_t *const end = at + processed.size;
    for (std::size_t i = 0;; ++i) {
        const char32_t *const from = at;
        safe_display::label_scan scan;
        for (; at != end && *at != full_stop; ++at) {
            scan.add(*at);
        }
        if (processed.errors[i] != IDNA_ERR_OK) {
            return pass_shows::fewer;
        }
        if (!scan.shown()) {
            last = text(from, at);
            return at == end ? pass_shows::all_but_last : pass_shows::fewer;
        }
        if (at == end) {
            return pass_shows::every_label;
        }
        ++at;
    }
}

// The policy label by label: writes the name into writer a label at a time
// where a label is kept in ACE form, else nothing, with whole set. protect
// is null where no name is protected.
[[gnu::noinline]] int32_t by_labels(const platform::codepage &code_page,
                                    const uts46::processed &processed, const IDNA_display *protect,
                                    exact_writer &writer, bool &whole) {
    const label_pass pass(processed);
    constexpr std::size_t few = label_pass::few;
    const std::size_t count = pass.count;
    const auto &kept = pass.kept;
    const auto &last = pass.last;
    const std::size_t last_index = pass.last_index;
    const auto text_of = [&](const label_pass::label &label) { return pass.text_of(label); };
    const bool protecting = protect != nullptr;
    // Set up only where there are names to protect.
    label_set spoof;
    if (protecting) {
        find_spoofs(*protect, processed, spoof);
    }
    const bool has_last = last.to != last.from;
    const text last_text = text_of(last);
    unicode::script listed_script = unicode::script::Common;
    // (A listed zone has a character beyond ASCII.)
    const bool last_listed =
        pass.last_high && safe_display::is_listed_zone(last_text, listed_script);
    // A listed zone passes the root zone's rules for labels, which the
    // policy's would only repeat.
    const uint8_t last_error = processed.errors[last_index];
    const bool last_shown =
        has_last && !(protecting && spoof[last_index]) &&
        (last_listed
             ? last_error == IDNA_ERR_OK &&
                   (code_page.number == 65001 || writable(code_page, last_text))
             : shown(code_page, last_text, last.shown, last_error, unicode::script::Common));
    const unicode::script zone = !last_shown   ? unicode::script::Common
                                 : last_listed ? listed_script
                                               : safe_display::country_zone_script(last_text);
    const auto decoded = [&](std::size_t i, text label, bool scan_shown, uint8_t error) {
        return !(protecting && spoof[i]) &&
               (i == last_index && has_last ? last_shown
                                            : shown(code_page, label, scan_shown, error, zone));
    };

    bool all_decoded = true;
    if (count <= few) {
        for (std::size_t i = 0; all_decoded && i < count; ++i) {
            all_decoded = decoded(i, text_of(kept[i]), kept[i].shown, processed.errors[i]);
        }
    } else {
        labels all(processed);
        text label;
        uint8_t error = 0;
        for (std::size_t i = 0; all_decoded && all.next(label, error); ++i) {
            all_decoded = decoded(i, label, scan_shows(label), error);
        }
    }
    if (all_decoded) {
        whole = true;
        return IDNA_ERR_OK;
    }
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
        if (const int32_t failed =
                decoded(i, label, i < few ? kept[i].shown : scan_shows(label), error)
                    ? add(writer, label)
                    : add_ace(writer, label)) {
            return failed;
        }
    }
    return IDNA_ERR_OK;
}

} // namespace

uint64_t skeleton_hash(text label) {
    uint64_t hash = 0xCBF29CE484222325u; // FNV-1a
    safe_display::protection_skeleton(label,
                                      [&](char32_t c) { hash = (hash ^ c) * 0x100000001B3u; });
    return hash;
}

int32_t write(const platform::codepage &code_page, const uts46::processed &processed,
              const IDNA_display *protect, char *out, uint32_t capacity, uint32_t &length) {
    exact_writer writer(code_page, out, capacity);
    const bool protecting = protect != nullptr && protect->count != 0;
    // Most often every label is shown: the name goes out whole. Where no
    // name is protected, the code page is UTF-8 (which writes every valid
    // label) and the pass over the labels shows every one but maybe the
    // last, each of those is shown whatever the zone, which decides only of
    // labels that the pass does not show; the last is shown where it is a
    // listed zone or passes the rules (under no zone, as it is the name's).
    // Else the labels go through the policy one by one.
    text last;
    const pass_shows passed =
        protecting || code_page.number != 65001 ? pass_shows::fewer : scan_labels(processed, last);
    unicode::script listed_script = unicode::script::Common;
    if (passed == pass_shows::fewer ||
        (passed == pass_shows::all_but_last && !safe_display::is_listed_zone(last, listed_script) &&
         !safe_display::is_safe_by_rules(last, unicode::script::Common, false))) {
        bool whole = false;
        if (const int32_t failed =
                by_labels(code_page, processed, protecting ? protect : nullptr, writer, whole)) {
            return failed;
        }
        if (!whole) {
            return writer.finish(length);
        }
    }
    // (The writer reads the text where it lies, as ToUnicode's does.)
    if (const int32_t failed = writer.add(uts46::as_units(text(processed.text, processed.size)))) {
        return failed;
    }
    return writer.finish(length);
}

} // namespace idna::display
