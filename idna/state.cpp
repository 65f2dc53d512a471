// The library's process-wide state, its trace step and its error texts.
#include "internal.h"

#include <cstdio>
#include <iterator>

int32_t idna_debug_level = 0;
idna_trace_hook_t idna_trace_hook = printf;
int32_t idna_last_error = IDNA_ERR_OK;

uint32_t idna_system_error = 0;
uint32_t idna_code_page = 0;
platform_lock idna_lock;
bool idna_lock_ready = false;

namespace {

// Texts of the codes that have a constant one; IDNA_ERR_SYSTEM takes the
// system's text instead.
constexpr const char *error_texts[] = {
    "No error",
    "Not initialised",
    "No Punycode error",
    "Bad Punycode input",
    "Punycode output buf too small",
    "Punycode arithmetic overflow",
    "Mysterious Punycode encode result",
    "Illegal or no Codepage defined",
    nullptr,
    "Host name has more than 8 labels",
    "Label longer than 255 bytes",
    "Decoded label longer than 255 bytes",
    "Host name does not fit in the buffer",
};

char error_text_buffer[200];

} // namespace

void trace_flush(idna_trace_hook_t hook) {
    if (hook == printf) {
        std::fflush(stdout);
    }
}

void record_system_error() {
    idna_system_error = platform_last_error();
    idna_last_error = IDNA_ERR_SYSTEM;
}

const char *IDNA_strerror(int32_t code) {
    if (code >= 0 && code < static_cast<int32_t>(std::size(error_texts)) &&
        error_texts[code] != nullptr) {
        return error_texts[code];
    }
    if (code == IDNA_ERR_SYSTEM && platform_error_text(idna_system_error, error_text_buffer,
                                                       sizeof error_text_buffer - 1) != 0) {
        return error_text_buffer;
    }
    std::snprintf(error_text_buffer, sizeof error_text_buffer, "Unknown %d",
                  static_cast<int>(code));
    return error_text_buffer;
}
