// SPDX-License-Identifier: MIT
// The per-thread last error and the texts of the numbers this build sets.
#include "platform/platform.h"

#include "codepages.h"

#include <cstring>

namespace idna::platform {

namespace {

thread_local uint32_t thread_error = 0;

struct known_error {
    uint32_t error;
    const char *text;
};

constexpr known_error error_texts[] = {
    {error_invalid_parameter, "An argument is not valid.\n"},
    {error_insufficient_buffer, "The buffer is too small for the result.\n"},
    {error_no_unicode_translation,
     "The code page and Unicode have no mapping for this character.\n"},
};

} // namespace

void set_last_error(uint32_t error) {
    thread_error = error;
}

uint32_t last_error() {
    return thread_error;
}

uint32_t error_text(uint32_t error, char *buffer, uint32_t size) {
    for (const known_error &entry : error_texts) {
        if (entry.error != error) {
            continue;
        }
        // Like the system's message table: a text that does not fit is
        // not written at all.
        const std::size_t length = std::strlen(entry.text);
        if (length >= size) {
            return 0;
        }
        std::memcpy(buffer, entry.text, length + 1);
        return static_cast<uint32_t>(length);
    }
    return 0;
}

} // namespace idna::platform
