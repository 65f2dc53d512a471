// SPDX-License-Identifier: MIT
// The conversions of the library's first interface, as a layer of state
// over the core: the lock, the code page chosen by IDNA_init, the error
// variables and the trace lines.
#include "internal.h"

#include "core.h"

#include <cstring>

namespace {

// Writes the trace lines of the conversions and records the system error
// behind a failed character, which the lines quote.
struct tracer : idna::core::observer {
    bool detail() const { return detail::trace_on(3); }

    void split(const char *name, std::size_t count) {
        TRACE(3, "split_labels: `%s', %d labels\n", name, static_cast<int>(count));
    }

    void to_unicode(std::string_view bytes, uint32_t code_point) {
        TRACE(3, "%.*s -> u+%04X\n", static_cast<int>(bytes.size()), bytes.data(), code_point);
    }
    void to_unicode_failed(uint32_t system_error) {
        detail::system_error = system_error;
        TRACE(1, "conv_to_unicode failed; %s\n", IDNA_strerror(IDNA_ERR_SYSTEM));
    }
    void control_in_label(uint32_t code_point) {
        TRACE(1, "control character u+%04X in a label\n", code_point);
    }
    void encoded(int status, uint32_t length, const char *text) {
        TRACE(2, "punycode_encode: status %d, out_len %d, out_buf `%s'\n", status,
              static_cast<int>(length), text);
    }
    void no_room() { TRACE(1, "input length exceeded\n"); }
    void converted_to_ace(const char *name, uint32_t length) {
        TRACE(2, "IDNA_convert_to_ACE: `%s', %d bytes\n", name, static_cast<int>(length));
    }

    void to_code_page(bool upper, uint32_t code_point, std::string_view bytes) {
        TRACE(3, "%c+%04X -> %.*s\n", upper ? 'U' : 'u', code_point, static_cast<int>(bytes.size()),
              bytes.data());
    }
    void to_code_page_failed(uint32_t system_error) {
        detail::system_error = system_error;
        TRACE(1, "conv_to_ascii failed; %s\n", IDNA_strerror(IDNA_ERR_SYSTEM));
    }
    void control_character(uint32_t code_point) {
        TRACE(1, "control character u+%04X in a decoded label\n", code_point);
    }
    void decoded(int status, uint32_t count, const char *text) {
        TRACE(2, "punycode_decode: status %d, out_len %d, out_buf `%s'\n", status,
              static_cast<int>(count), text);
    }
};

// Runs a conversion under detail::lock and records its failure; refuses it
// before IDNA_init.
template <typename Convert> int run_locked(Convert convert) {
    if (!detail::lock_ready) {
        idna_last_error = IDNA_ERR_NOT_INITIALISED;
        return 0;
    }
    platform::lock_enter(detail::lock);
    tracer trace;
    const int32_t error = convert(trace);
    if (error != IDNA_ERR_OK) {
        idna_last_error = error;
    }
    platform::lock_leave(detail::lock);
    return error == IDNA_ERR_OK ? 1 : 0;
}

// The code page in force, which only the names past the shortcut need.
platform::codepage code_page_in_force() {
    platform::codepage code_page;
    platform::codepage_get(detail::code_page_in_force, code_page);
    return code_page;
}

} // namespace

int IDNA_convert_to_ACE(char *name, uint32_t *size) {
    return run_locked([=](tracer &trace) {
        if (int32_t error = IDNA_ERR_OK;
            idna::core::plain_to_ace(name, name, *size, *size, trace, error)) {
            return error;
        }
        return idna::core::to_ace_by_labels(code_page_in_force(), name, name, *size, *size, trace);
    });
}

int IDNA_convert_from_ACE_bounded(char *name, uint32_t *size, uint32_t capacity) {
    return run_locked([=](tracer &trace) {
        if (int32_t error = IDNA_ERR_OK;
            idna::core::plain_from_ace(name, name, capacity, *size, trace, error)) {
            return error;
        }
        return idna::core::from_ace_by_labels<false>(code_page_in_force(), name, name, capacity,
                                                     *size, trace);
    });
}

// Without a capacity, only the name's own bytes are known to be writable.
int IDNA_convert_from_ACE(char *name, uint32_t *size) {
    return IDNA_convert_from_ACE_bounded(name, size, static_cast<uint32_t>(std::strlen(name) + 1));
}
