// SPDX-License-Identifier: MIT
// Initialisation: the choice of code page and the set-up of the lock.
#include "internal.h"

#include <cstdlib>

namespace {

// The request and the answer of one check.
struct codepage_check {
    int32_t wanted;
    int found;
};

int check_codepage_cb(void *context, char *number) {
    auto &check = *static_cast<codepage_check *>(context);
    const int code_page = std::atoi(number);
    const auto value = static_cast<uint32_t>(code_page);
    if (!platform::is_valid_codepage(value)) {
        TRACE(1, "INVALID CODEPAGE: %u\n", value);
        return 1;
    }
    if (code_page == check.wanted) {
        check.found = 1;
    }
    TRACE(3, "CP: %5u, ", value);
    if (detail::trace_on(3)) {
        char name[platform::codepage_name_size];
        if (platform::codepage_name(value, name)) {
            TRACE(3, "name: %s\n", name);
        } else {
            TRACE(3, "name: <unknown>\n");
        }
    }
    return 1;
}

int check_codepage(uint32_t code_page) {
    codepage_check check{static_cast<int32_t>(code_page), 0};
    platform::enum_installed_codepages(check_codepage_cb, &check);
    return check.found;
}

void idna_cleanup() {
    if (detail::lock_ready) {
        detail::lock_ready = false;
        platform::lock_delete(detail::lock);
    }
}

} // namespace

uint32_t IDNA_default_codepage(void) {
    TRACE(2, "OEM codepage %u\n", platform::oem_codepage());
    const uint32_t code_page = platform::ansi_codepage();
    if (detail::trace_on(2)) {
        char name[platform::codepage_name_size];
        if (platform::codepage_name(code_page, name)) {
            TRACE(2, "ACP-name %s\n", name);
        }
    }
    return code_page;
}

int IDNA_init(uint16_t code_page) {
    uint32_t chosen = code_page;
    if (chosen == 0) {
        chosen = IDNA_default_codepage() & 0xFFFFu;
    } else if (check_codepage(chosen) == 0) {
        idna_last_error = IDNA_ERR_BAD_CODEPAGE;
        detail::system_error = platform::last_error();
        TRACE(0, "IDNA_init: %s\n", IDNA_strerror(idna_last_error));
        return 0;
    }
    detail::code_page_in_force = chosen;
    TRACE(2, "IDNA_init: Using codepage %u\n", chosen);
    // A second call only switches the code page: the lock is set up, and
    // its deletion registered, once.
    if (!detail::lock_ready) {
        platform::lock_init(detail::lock);
        detail::lock_ready = true;
        std::atexit(idna_cleanup);
    }
    return 1;
}
