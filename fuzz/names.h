// SPDX-License-Identifier: MIT
// What the two conversion targets share: the code page of a run, tracing
// into nowhere, the labels of a name and buffers of an exact size.
#pragma once

#include "check.h"

#include "idna.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline constexpr uint16_t code_pages[] = {1252, 437, 65001, 932, 20127};

// Formats each trace line, as printf would, and drops it.
__attribute__((format(printf, 1, 2))) inline int drop_trace(const char *format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return length;
}

// Selects the code page picked by the low bits of the mode byte and, with
// bit 7 set, traces at the highest level. Returns 0 for a code page that
// Windows lacks (Wine 8 lists no 65001), whose inputs the caller skips; a
// refused code page fails the run elsewhere.
inline uint16_t set_up(uint8_t mode) {
    static uint16_t current = 0;
    const uint16_t code_page = code_pages[(mode & 7u) % std::size(code_pages)];
    if (code_page != current) {
        idna_trace_hook = nullptr;
#if defined(_WIN32)
        if (IDNA_init(code_page) != 1) {
            ++skipped_inputs;
            return 0;
        }
#else
        FUZZ_CHECK(IDNA_init(code_page) == 1);
#endif
        current = code_page;
    }
    idna_debug_level = (mode & 0x80) != 0 ? 3 : 0;
    idna_trace_hook = (mode & 0x80) != 0 ? drop_trace : nullptr;
    return code_page;
}

// The labels that the conversions see: a final dot ends the last label,
// the empty name has none. The library takes at most 8 of at most 255
// bytes each and refuses other names.
inline std::vector<std::string_view> labels_of(std::string_view name) {
    if (name.ends_with('.')) {
        name.remove_suffix(1);
    }
    std::vector<std::string_view> labels;
    while (!name.empty() || !labels.empty()) {
        const std::size_t dot = name.find('.');
        labels.push_back(name.substr(0, dot));
        if (dot == std::string_view::npos) {
            break;
        }
        name.remove_prefix(dot + 1);
    }
    return labels;
}

inline bool within_limits(const std::vector<std::string_view> &labels) {
    if (labels.size() > 8) {
        return false;
    }
    for (const std::string_view label : labels) {
        if (label.size() > 255) {
            return false;
        }
    }
    return true;
}

inline std::string joined(const std::vector<std::string> &labels) {
    std::string name;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        name += (i > 0 ? "." : "") + labels[i];
    }
    return name;
}

// A name in a heap block of exactly capacity bytes (at least its length
// and NUL), so that AddressSanitizer reports a write past the capacity.
struct Buffer {
    std::vector<char> bytes;
    Buffer(std::string_view name, std::size_t capacity) : bytes(capacity) {
        FUZZ_CHECK(name.size() < capacity);
        std::memcpy(bytes.data(), name.data(), name.size());
        bytes[name.size()] = '\0';
    }
    char *data() { return bytes.data(); }
    std::string text() const { return bytes.data(); }
};

// The result of one conversion.
struct Outcome {
    int ok;
    uint32_t size;
    std::string text;
    int32_t code; // idna_last_error after a failure
};

inline constexpr uint32_t untouched = 0xDEADBEEF;

using convert_r = int32_t (*)(uint32_t, const char *, char *, uint32_t, uint32_t *);

// The re-entrant conversion of name at capacity, into a heap block of
// exactly that size and in place, gives what the legacy one gave.
inline void check_reentrant(convert_r convert, uint16_t code_page, std::string_view name,
                            uint32_t capacity, const Outcome &legacy) {
    const std::string text(name);
    std::vector<char> out(capacity);
    Buffer own(name, capacity);
    for (char *target : {out.data(), own.data()}) {
        uint32_t length = untouched;
        const int32_t code = convert(code_page, target == out.data() ? text.c_str() : own.data(),
                                     target, capacity, &length);
        if (legacy.ok == 1) {
            FUZZ_CHECK(code == IDNA_ERR_OK);
            FUZZ_CHECK(length == legacy.size);
            FUZZ_CHECK(std::string(target) == legacy.text);
        } else {
            FUZZ_CHECK(code == legacy.code);
            FUZZ_CHECK(length == untouched);
        }
    }
}

} // namespace fuzz
