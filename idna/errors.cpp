// SPDX-License-Identifier: MIT
// The words for the library's error codes.
#include "internal.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// The words of each code, from the one list of the header; an empty text
// (IDNA_ERR_SYSTEM) stands for the system's.
#define IDNA_ERROR_TEXT_(name, number, text) text,
constexpr const char *constant_texts[] = {IDNA_ERRORS(IDNA_ERROR_TEXT_)};
#undef IDNA_ERROR_TEXT_
#define IDNA_ERROR_NAME_(name, number, text) #name,
constexpr const char *names[] = {IDNA_ERRORS(IDNA_ERROR_NAME_)};
#undef IDNA_ERROR_NAME_
#define IDNA_ERROR_NUMBER_(name, number, text) number,
constexpr int32_t numbers[] = {IDNA_ERRORS(IDNA_ERROR_NUMBER_)};
#undef IDNA_ERROR_NUMBER_
static_assert(
    std::size(numbers) == IDNA_ERR_END &&
        [] {
            for (std::size_t i = 0; i < std::size(numbers); ++i) {
                if (numbers[i] != static_cast<int32_t>(i)) {
                    return false;
                }
            }
            return true;
        }(),
    "the codes are numbered 0, 1, 2 and so on, in the order of the list");

const char *constant_text(int32_t code) {
    if (code < 0 || code >= IDNA_ERR_END || constant_texts[code][0] == '\0') {
        return nullptr;
    }
    return constant_texts[code];
}

// The words for a code without constant ones into text: the system's text
// of error for IDNA_ERR_SYSTEM, else "Unknown" and the code.
void variable_text(int32_t code, uint32_t error, char *text, uint32_t size) {
    if (code == IDNA_ERR_SYSTEM && platform::error_text(error, text, size) != 0) {
        return;
    }
    std::snprintf(text, size, "Unknown %d", static_cast<int>(code));
}

char error_text_buffer[200];

} // namespace

const char *IDNA_strerror(int32_t code) {
    if (const char *text = constant_text(code)) {
        return text;
    }
    // The system may fill all but the last character.
    variable_text(code, detail::system_error, error_text_buffer, sizeof error_text_buffer - 1);
    return error_text_buffer;
}

const char *IDNA_strerror_r(int32_t code, char *buffer, uint32_t size) {
    if (size == 0) {
        return buffer;
    }
    const char *words = constant_text(code);
    if (words == nullptr) {
        words = detail::lookup_error_text(code);
    }
    char text[IDNA_ERROR_TEXT_SIZE];
    if (words == nullptr) {
        variable_text(code, platform::last_error(), text, sizeof text);
        words = text;
    }
    // The system's texts end with a line end (and on Windows a space may
    // come before it); these words end where the text does, as every
    // other text of the library.
    std::size_t length = std::strlen(words);
    while (length > 0 &&
           (words[length - 1] == '\n' || words[length - 1] == '\r' || words[length - 1] == ' ')) {
        --length;
    }
    if (length >= size) {
        buffer[0] = '\0';
        return buffer;
    }
    std::memcpy(buffer, words, length);
    buffer[length] = '\0';
    return buffer;
}

const char *IDNA_err_name(int32_t code) {
    return code >= 0 && code < IDNA_ERR_END ? names[code] : nullptr;
}
