// SPDX-License-Identifier: MIT
// The library's process-wide state and its trace step.
#include "internal.h"

#include <cstdio>

int32_t idna_debug_level = 0;
idna_trace_hook_t idna_trace_hook = printf;
int32_t idna_last_error = IDNA_ERR_OK;

uint32_t detail::system_error = 0;
uint32_t detail::code_page_in_force = 0;
platform::lock detail::lock;
bool detail::lock_ready = false;

void detail::trace_flush(idna_trace_hook_t hook) {
    if (hook == printf) {
        std::fflush(stdout);
    }
}
