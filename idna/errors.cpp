// The words for the library's error codes.
#include "internal.h"

#include <cstdio>
#include <cstring>

namespace {

struct error_words {
    int32_t code;
    const char *text;
};

// The codes that have constant words; IDNA_ERR_SYSTEM takes the system's
// text instead.
constexpr error_words constant_texts[] = {
    {IDNA_ERR_OK, "No error"},
    {IDNA_ERR_NOT_INITIALISED, "Not initialised"},
    {IDNA_ERR_PUNYCODE_OK, "No Punycode error"},
    {IDNA_ERR_PUNYCODE_BAD_INPUT, "Bad Punycode input"},
    {IDNA_ERR_PUNYCODE_BIG_OUTPUT, "Punycode output buf too small"},
    {IDNA_ERR_PUNYCODE_OVERFLOW, "Punycode arithmetic overflow"},
    {IDNA_ERR_PUNYCODE_RESULT, "Mysterious Punycode encode result"},
    {IDNA_ERR_BAD_CODEPAGE, "Illegal or no Codepage defined"},
    {IDNA_ERR_TOO_MANY_LABELS, "Host name has more than 8 labels"},
    {IDNA_ERR_LABEL_TOO_LONG, "Label longer than 255 bytes"},
    {IDNA_ERR_DECODED_TOO_LONG, "Decoded label longer than 255 bytes"},
    {IDNA_ERR_NO_ROOM, "Host name does not fit in the buffer"},
    {IDNA_ERR_CONTROL_CHARACTER, "Decoded label holds a control character"},
};

const char *constant_text(int32_t code) {
    for (const error_words &entry : constant_texts) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return nullptr;
}

// The words for a code without constant ones into text: the system's text
// of error for IDNA_ERR_SYSTEM, else "Unknown" and the code.
void variable_text(int32_t code, uint32_t error, char *text, uint32_t size) {
    if (code == IDNA_ERR_SYSTEM && platform_error_text(error, text, size) != 0) {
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
    variable_text(code, idna_system_error, error_text_buffer, sizeof error_text_buffer - 1);
    return error_text_buffer;
}

const char *IDNA_strerror_r(int32_t code, char *buffer, uint32_t size) {
    if (size == 0) {
        return buffer;
    }
    const char *words = constant_text(code);
    char text[IDNA_ERROR_TEXT_SIZE];
    if (words == nullptr) {
        variable_text(code, platform_last_error(), text, sizeof text);
        words = text;
    }
    const std::size_t length = std::strlen(words);
    if (length >= size) {
        buffer[0] = '\0';
        return buffer;
    }
    std::memcpy(buffer, words, length + 1);
    return buffer;
}
