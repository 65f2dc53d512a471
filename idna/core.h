// SPDX-License-Identifier: MIT
// The conversions themselves, free of the library's state: each step takes
// the code page, the name and the output and returns its error code; all
// working storage is on the stack.
//
// The legacy functions and the re-entrant ones run the same steps and
// differ only in the observer they pass, which hears of each step: the
// legacy one writes the trace lines, the re-entrant one is the base below
// and compiles away.
#pragma once

#include "idna.h"
#include "plain.h"
#include "platform/platform.h"
#include "punycode.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace idna::core {

// The events of a conversion, each a member that does nothing. An observer
// derives from it and declares again the members it wants to hear of; the
// steps are templates on the observer's type and call its members directly,
// so the calls it leaves alone compile away. A new event is one member here
// and its calls in the steps.
struct observer {
    // Per-character events wanted (to_unicode, to_code_page).
    static constexpr bool detail() { return false; }
    // The name has been cut into count labels.
    void split(const char * /*name*/, std::size_t /*count*/) {}
    // A character of a label to encode (detail only).
    void to_unicode(std::string_view /*bytes*/, uint32_t /*code_point*/) {}
    // A character did not convert, for this reason.
    void to_unicode_failed(uint32_t /*system_error*/) {}
    // A label to convert holds a control character.
    void control_in_label(uint32_t /*code_point*/) {}
    // A label has been encoded.
    void encoded(int /*status*/, uint32_t /*length*/, const char * /*text*/) {}
    // An ACE label did not fit.
    void no_room() {}
    // The conversion to ACE succeeded.
    void converted_to_ace(const char * /*name*/, uint32_t /*length*/) {}
    // A decoded code point (detail only); upper: its case flag.
    void to_code_page(bool /*upper*/, uint32_t /*code_point*/, std::string_view /*bytes*/) {}
    // A code point did not convert, for this reason.
    void to_code_page_failed(uint32_t /*system_error*/) {}
    // A decoded label holds a control character.
    void control_character(uint32_t /*code_point*/) {}
    // A label has been decoded.
    void decoded(int /*status*/, uint32_t /*count*/, const char * /*text*/) {}
};

inline constexpr std::size_t max_labels = 8;
inline constexpr std::size_t max_label_size = 255;
inline constexpr std::string_view ace_prefix = "xn--";

// Room for the Punycode text of one label.
inline constexpr uint32_t punycode_capacity = 512;

// A decoded label may grow until it reaches this many bytes; the character
// that starts below it may take up to 4 more, and the NUL follows.
inline constexpr std::size_t decode_limit = max_label_size + 1 - platform::max_character_size;

// The longest results: 8 labels of the prefix, the Punycode text and a dot;
// 8 labels of 255 bytes and a dot.
inline constexpr std::size_t max_ace_name =
    max_labels * (ace_prefix.size() + punycode_capacity + 1);
inline constexpr std::size_t max_decoded_name = max_labels * (max_label_size + 1);

struct label {
    const char *data;
    uint32_t size;
    bool high; // holds a byte of 0x80 or above

    std::string_view text() const { return {data, size}; }
};

struct label_list {
    label labels[max_labels]; // the first count of them
    std::size_t count = 0;
};

// Cuts name at its dots into at most max_labels labels, pointing into the
// name; a final dot adds no label. A name of more labels, or with a label
// longer than max_label_size bytes, is refused rather than cut.
template <typename Observer> int32_t split(const char *name, label_list &list, Observer &observer) {
    bool too_long = false;
    const char *at = name;
    while (*at != '\0' && list.count < max_labels) {
        const char *end = at;
        unsigned char bits = 0;
        while (*end != '\0' && *end != '.') {
            bits |= static_cast<unsigned char>(*end);
            ++end;
        }
        const auto length = static_cast<std::size_t>(end - at);
        too_long = too_long || length > max_label_size;
        list.labels[list.count++] = {at, static_cast<uint32_t>(length), (bits & 0x80u) != 0};
        at = *end == '.' ? end + 1 : end;
    }
    observer.split(name, list.count);
    if (too_long) {
        return IDNA_ERR_LABEL_TOO_LONG;
    }
    return *at != '\0' ? IDNA_ERR_TOO_MANY_LABELS : IDNA_ERR_OK;
}

// The labels from i on that pass unchanged, up to the first one that
// converted picks, as one text with the dots between them; i moves past
// them.
template <typename Converted>
std::string_view unchanged_run(const label_list &list, std::size_t &i, Converted converted) {
    const label &first = list.labels[i];
    std::size_t last = i;
    while (last + 1 < list.count && !converted(list.labels[last + 1])) {
        ++last;
    }
    i = last + 1;
    const label &end = list.labels[last];
    return {first.data, static_cast<std::size_t>(end.data + end.size - first.data)};
}

// A label in ACE form: the prefix, recognised in lower case only, and at
// least one byte after it.
inline bool is_ace(const label &label) {
    return label.size > ace_prefix.size() && label.text().starts_with(ace_prefix);
}

// The result, written label by label, each followed by a dot, into out; in
// place (out is the name, still being read) into a buffer of its own first.
// A converted label is written straight into it where there is room for the
// longest one, Piece bytes, and apart first where the caller's buffer is
// nearly full.
template <std::size_t Size, std::size_t Piece> class output {
    static_assert(Size >= max_labels * Piece, "room() in the own buffer needs a piece per label");

  public:
    output(const char *name, char *out, uint32_t capacity)
        : final_(out), target_(out == name ? own_ : out), capacity_(capacity) {}

    // Where the next label may take up to Piece bytes, or null.
    char *room() {
        return target_ == own_ || capacity_ - written_ >= Piece ? target_ + written_ : nullptr;
    }

    // Where a label goes apart when room() is null: the own buffer, which
    // is then not the target (in place room() is never null), so that no
    // frame needs a piece of its own.
    char *apart() { return own_; }

    // Adds the label of length bytes written at room() + prefix.size():
    // false when prefix, text and the dot do not fit in the room left.
    bool commit(std::string_view prefix, std::size_t length) {
        const std::size_t total = prefix.size() + length + 1;
        if (total > capacity_ - written_) {
            return false;
        }
        char *at = target_ + written_;
        if (!prefix.empty()) {
            std::memcpy(at, prefix.data(), prefix.size());
        }
        at[prefix.size() + length] = '.';
        written_ += static_cast<uint32_t>(total);
        return true;
    }

    // False when prefix, text and the dot do not fit in the room left.
    bool append(std::string_view prefix, std::string_view text) {
        const std::size_t length = prefix.size() + text.size() + 1;
        if (length > capacity_ - written_) {
            return false;
        }
        char *at = target_ + written_;
        if (!prefix.empty()) {
            std::memcpy(at, prefix.data(), prefix.size());
        }
        std::memcpy(at + prefix.size(), text.data(), text.size());
        at[prefix.size() + text.size()] = '.';
        written_ += static_cast<uint32_t>(length);
        return true;
    }

    // Turns the dot after the last label into the NUL (or writes the empty
    // name) and sets length; false when not even the NUL fits.
    bool finish(uint32_t &length) {
        if (capacity_ == 0) {
            return false;
        }
        const uint32_t size = written_ == 0 ? 0 : written_ - 1;
        target_[size] = '\0';
        if (target_ != final_) {
            std::memcpy(final_, target_, size + 1);
        }
        length = size;
        return true;
    }

  private:
    // Every result fits: the callers' labels are checked before, and no
    // label takes more than Piece bytes.
    char own_[Size];
    char *final_;
    char *target_;
    uint32_t capacity_;
    uint32_t written_ = 0;
};

// The bytes of a name up to the end of its last label, that is without a
// final dot.
inline uint32_t unchanged_size(const char *name, const label_list &list) {
    const label *last = list.count == 0 ? nullptr : &list.labels[list.count - 1];
    return static_cast<uint32_t>(last == nullptr ? 0 : last->data + last->size - name);
}

// The result for a name whose labels all pass unchanged: its first size
// bytes copied at once (in place they only get their NUL). False when they
// do not fit. Short: size is below 32, and the bytes go in two moves that
// may overlap, without a call.
template <bool Short = false>
[[gnu::always_inline]] inline bool copy_unchanged(const char *name, uint32_t size, char *out,
                                                  uint32_t capacity, uint32_t &length) {
    if (size + 1 > capacity) {
        return false;
    }
    if (out != name) {
        const auto moves = [&]<std::size_t Width>() {
            char first[Width];
            char last[Width];
            std::memcpy(first, name, Width);
            std::memcpy(last, name + size - Width, Width);
            std::memcpy(out, first, Width);
            std::memcpy(out + size - Width, last, Width);
        };
        if (!Short) {
            std::memcpy(out, name, size);
        } else if (size >= 16) {
            moves.template operator()<16>();
        } else if (size >= 8) {
            moves.template operator()<8>();
        } else if (size >= 4) {
            moves.template operator()<4>();
        } else if (size != 0) {
            out[0] = name[0];
            out[size / 2] = name[size / 2];
            out[size - 1] = name[size - 1];
        }
    }
    out[size] = '\0';
    length = size;
    return true;
}

// C0 controls, DEL and C1 controls: no host name holds them, and on a
// terminal they start escape sequences.
inline bool is_control(uint32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

// A label that passes unchanged (bytes below 0x80, dots between labels
// allowed) is refused when it holds a C0 control or DEL.
template <typename Observer> int32_t refuse_controls(std::string_view text, Observer &observer) {
    if (!holds_control(text.data(), text.size())) {
        return IDNA_ERR_OK;
    }
    const auto control = std::find_if(
        text.begin(), text.end(), [](char c) { return is_control(static_cast<unsigned char>(c)); });
    observer.control_in_label(static_cast<unsigned char>(*control));
    return IDNA_ERR_CONTROL_CHARACTER;
}

// The Punycode text of one label, NUL-terminated, without the prefix.
template <typename Observer>
int32_t encode_label(const platform::codepage &code_page, std::string_view label,
                     std::span<char, punycode_capacity + 1> text, uint32_t &text_length,
                     Observer &observer) {
    uint32_t code_points[max_label_size];
    uint8_t sizes[max_label_size];
    const bool detail = observer.detail();
    std::size_t used = 0;
    const uint32_t count = platform::to_code_points(code_page, label.data(), label.size(),
                                                    code_points, detail ? sizes : nullptr, used);
    // Taken before any trace line can change it.
    const uint32_t system_error = used < label.size() ? platform::last_error() : 0;
    if (detail) {
        std::size_t at = 0;
        for (uint32_t i = 0; i < count; ++i) {
            observer.to_unicode(std::string_view(label.data() + at, sizes[i]), code_points[i]);
            at += sizes[i];
        }
    }
    // The first fault in the label: a control character, or a character
    // that did not convert.
    if (const uint32_t *const control = std::find_if(code_points, code_points + count, is_control);
        control != code_points + count) {
        observer.control_in_label(*control);
        return IDNA_ERR_CONTROL_CHARACTER;
    }
    if (used < label.size()) {
        observer.to_unicode_failed(system_error);
        return IDNA_ERR_SYSTEM;
    }

    // Zero flags: the encoder writes the label's letters in lower case.
    static constexpr unsigned char lower_case[max_label_size] = {};
    uint32_t length = punycode_capacity;
    const int status = punycode_encode(count, code_points, lower_case, &length, text.data());
    int32_t error = IDNA_ERR_OK;
    if (status != PUNYCODE_SUCCESS) {
        error = status + 2;
        length = 0;
    }
    // The text is printable ASCII as the encoder writes it: the label's
    // basic code points (no control among them), the delimiter and digits.
    // It is not read back to check: those reads would wait for the
    // encoder's stores to reach the cache.
    text[length] = '\0';
    observer.encoded(status, length, text.data());
    text_length = length;
    return error;
}

// The result on the way to ACE for a name of count labels, none of which
// changes.
template <bool Short = false, typename Observer>
int32_t unchanged_to_ace(const char *name, uint32_t size, std::size_t count, char *out,
                         uint32_t capacity, uint32_t &length, Observer &observer) {
    if (!copy_unchanged<Short>(name, size, out, capacity, length)) {
        if (count != 0) {
            observer.no_room();
        }
        return IDNA_ERR_NO_ROOM;
    }
    observer.converted_to_ace(out, length);
    return IDNA_ERR_OK;
}

// The way to ACE label by label.
template <typename Observer>
[[gnu::noinline]] int32_t to_ace_by_labels(const platform::codepage &code_page, const char *name,
                                           char *out, uint32_t capacity, uint32_t &length,
                                           Observer &observer) {
    label_list list;
    if (const int32_t error = split(name, list, observer)) {
        return error;
    }
    if (std::none_of(list.labels, list.labels + list.count,
                     [](const label &l) { return l.high; })) {
        const uint32_t size = unchanged_size(name, list);
        if (const int32_t error = refuse_controls({name, size}, observer)) {
            return error;
        }
        return unchanged_to_ace(name, size, list.count, out, capacity, length, observer);
    }
    output<max_ace_name, ace_prefix.size() + punycode_capacity + 1> result(name, out, capacity);
    for (std::size_t i = 0; i < list.count;) {
        const label &label = list.labels[i];
        bool fits = false;
        if (label.high) {
            char *const room = result.room();
            const std::span<char, punycode_capacity + 1> text(
                (room != nullptr ? room : result.apart()) + ace_prefix.size(),
                punycode_capacity + 1);
            uint32_t text_length = 0;
            if (const int32_t error =
                    encode_label(code_page, label.text(), text, text_length, observer)) {
                return error;
            }
            fits = room != nullptr ? result.commit(ace_prefix, text_length)
                                   : result.append(ace_prefix, {text.data(), text_length});
            ++i;
        } else {
            const std::string_view run =
                unchanged_run(list, i, [](const auto &l) { return l.high; });
            if (const int32_t error = refuse_controls(run, observer)) {
                return error;
            }
            fits = result.append({}, run);
        }
        if (!fits) {
            observer.no_room();
            return IDNA_ERR_NO_ROOM;
        }
    }
    if (!result.finish(length)) {
        return IDNA_ERR_NO_ROOM;
    }
    observer.converted_to_ace(out, length);
    return IDNA_ERR_OK;
}

// The text in the code page of one label's Punycode, NUL-terminated.
// Exact: a character the code page cannot write as itself fails, rather
// than become its default character.
template <bool Exact, typename Observer>
int32_t decode_label(const platform::codepage &code_page, std::string_view punycode,
                     std::span<char, max_label_size + 1> text, std::size_t &text_length,
                     Observer &observer) {
    uint32_t code_points[max_label_size + 1];
    unsigned char case_flags[max_label_size + 1];
    const bool detail = observer.detail();
    uint32_t count = max_label_size + 1;
    const int status = punycode_decode(static_cast<uint32_t>(punycode.size()), punycode.data(),
                                       &count, code_points, detail ? case_flags : nullptr);
    if (status != PUNYCODE_SUCCESS) {
        text[0] = '\0';
        observer.decoded(status, 0, text.data());
        return status + 2;
    }
    uint32_t convertible = 0;
    while (convertible < count && !is_control(code_points[convertible])) {
        ++convertible;
    }
    uint8_t sizes[max_label_size + 1];
    std::size_t written = 0;
    const uint32_t done = (Exact ? platform::from_code_points_exact : platform::from_code_points)(
        code_page, code_points, convertible, text.data(), decode_limit, detail ? sizes : nullptr,
        written);
    const uint32_t system_error = done < convertible ? platform::last_error() : 0;
    if (detail) {
        std::size_t at = 0;
        for (uint32_t i = 0; i < done; ++i) {
            observer.to_code_page(case_flags[i] != 0, code_points[i],
                                  std::string_view(text.data() + at, sizes[i]));
            at += sizes[i];
        }
    }
    int32_t error = IDNA_ERR_OK;
    if (done < count && written >= decode_limit) {
        error = IDNA_ERR_DECODED_TOO_LONG;
    } else if (done < convertible) {
        error = IDNA_ERR_SYSTEM;
        observer.to_code_page_failed(system_error);
    } else if (done < count) {
        error = IDNA_ERR_CONTROL_CHARACTER;
        observer.control_character(code_points[done]);
    }
    text[written] = '\0';
    observer.decoded(status, count, text.data());
    text_length = written;
    return error;
}

// Whether text is well-formed in the code page: each of its bytes part of
// a whole, valid character, as the way to ACE takes them.
inline bool well_formed(const platform::codepage &code_page, std::string_view text) {
    if (platform::codepage_is_ascii(code_page) &&
        std::none_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        return true;
    }
    uint32_t code_points[max_label_size + 1];
    for (std::size_t at = 0; at < text.size();) {
        // A character cut at the end of a part is taken whole by the next.
        const std::size_t part = std::min(text.size() - at, std::size(code_points));
        std::size_t used = 0;
        platform::to_code_points(code_page, text.data() + at, part, code_points, nullptr, used);
        if (used == 0 || (used < part && at + part == text.size())) {
            return false;
        }
        at += used;
    }
    return true;
}

// The way back label by label. Exact: a label that passes unchanged must be
// well-formed in the code page, as on the way to ACE.
template <bool Exact, typename Observer>
[[gnu::noinline]] int32_t from_ace_by_labels(const platform::codepage &code_page, const char *name,
                                             char *out, uint32_t capacity, uint32_t &length,
                                             Observer &observer) {
    label_list list;
    if (const int32_t error = split(name, list, observer)) {
        return error;
    }
    output<max_decoded_name, max_label_size + 1> result(name, out, capacity);
    for (std::size_t i = 0; i < list.count;) {
        bool fits = false;
        if (is_ace(list.labels[i])) {
            // Not substr: its range check would need the C++ runtime.
            const std::string_view punycode(list.labels[i].data + ace_prefix.size(),
                                            list.labels[i].size - ace_prefix.size());
            char *const room = result.room();
            const std::span<char, max_label_size + 1> text(room != nullptr ? room : result.apart(),
                                                           max_label_size + 1);
            std::size_t text_length = 0;
            if (const int32_t error =
                    decode_label<Exact>(code_page, punycode, text, text_length, observer)) {
                return error;
            }
            fits = room != nullptr ? result.commit({}, text_length)
                                   : result.append({}, {text.data(), text_length});
            ++i;
        } else {
            const bool first = i == 0;
            const std::string_view run = unchanged_run(list, i, is_ace);
            if (Exact && !well_formed(code_page, run)) {
                return IDNA_ERR_SYSTEM;
            }
            if (first && i == list.count) { // no label to decode
                return copy_unchanged(name, unchanged_size(name, list), out, capacity, length)
                           ? IDNA_ERR_OK
                           : IDNA_ERR_NO_ROOM;
            }
            fits = result.append({}, run);
        }
        if (!fits) {
            return IDNA_ERR_NO_ROOM;
        }
    }
    return result.finish(length) ? IDNA_ERR_OK : IDNA_ERR_NO_ROOM;
}

// The conversions' shortcut: a plain name (see plain_pass) within the
// limit of labels is copied as it is, without being cut into labels, and
// error is its result. False, with nothing done, for a name that takes the
// way label by label. Short: the pass told from the name's first 32 bytes.
template <bool Short = false, typename Observer>
bool plain_to_ace(const char *name, const plain_pass &pass, char *out, uint32_t capacity,
                  uint32_t &length, Observer &observer, int32_t &error) {
    if (!pass.plain || pass.labels > max_labels) {
        return false;
    }
    observer.split(name, pass.labels);
    error = unchanged_to_ace<Short>(name, pass.size, pass.labels, out, capacity, length, observer);
    return true;
}

template <bool Short = false, typename Observer>
bool plain_from_ace(const char *name, const plain_pass &pass, char *out, uint32_t capacity,
                    uint32_t &length, Observer &observer, int32_t &error) {
    if (!pass.plain || pass.labels > max_labels) {
        return false;
    }
    observer.split(name, pass.labels);
    error = copy_unchanged<Short>(name, pass.size, out, capacity, length) ? IDNA_ERR_OK
                                                                          : IDNA_ERR_NO_ROOM;
    return true;
}

// The same with the whole pass. Most ACE names start with their ACE label:
// they skip it.
template <typename Observer>
bool plain_to_ace(const char *name, char *out, uint32_t capacity, uint32_t &length,
                  Observer &observer, int32_t &error) {
    return plain_to_ace(name, plain_pass_of<true>(name), out, capacity, length, observer, error);
}

template <typename Observer>
bool plain_from_ace(const char *name, char *out, uint32_t capacity, uint32_t &length,
                    Observer &observer, int32_t &error) {
    return name[0] != ace_prefix[0] &&
           plain_from_ace(name, plain_pass_of<false>(name), out, capacity, length, observer, error);
}

// The conversions: the shortcut, else label by label.
template <typename Observer>
int32_t to_ace(const platform::codepage &code_page, const char *name, char *out, uint32_t capacity,
               uint32_t &length, Observer &observer) {
    if (int32_t error = IDNA_ERR_OK; plain_to_ace(name, out, capacity, length, observer, error)) {
        return error;
    }
    return to_ace_by_labels(code_page, name, out, capacity, length, observer);
}

// Exact: a character the code page cannot write as itself fails, rather
// than become its default character, and so does a name that is not
// well-formed in the code page.
template <bool Exact = false, typename Observer>
int32_t from_ace(const platform::codepage &code_page, const char *name, char *out,
                 uint32_t capacity, uint32_t &length, Observer &observer) {
    const uint32_t length_before = length;
    if (int32_t error = IDNA_ERR_OK; plain_from_ace(name, out, capacity, length, observer, error)) {
        if (Exact && error == IDNA_ERR_OK && !well_formed(code_page, {out, length})) {
            length = length_before; // unchanged on failure
            return IDNA_ERR_SYSTEM;
        }
        return error;
    }
    return from_ace_by_labels<Exact>(code_page, name, out, capacity, length, observer);
}

} // namespace idna::core
