// SPDX-License-Identifier: MIT
// State and operations shared by the library's source files; not part of
// the public interface.
#pragma once

#include "idna.h"
#include "platform/platform.h"

#include <cstdint>

namespace idna::detail {

// ---- Library state ------------------------------------------------------

extern uint32_t system_error;       // system error number behind IDNA_ERR_SYSTEM
extern uint32_t code_page_in_force; // the code page in force, 0 before IDNA_init
extern platform::lock lock;         // serialises the conversions
extern bool lock_ready;             // lock is set up (IDNA_init .. exit)

// The code page of a re-entrant call, 0 standing for the ANSI one, which
// IDNA_init takes unchecked too; IDNA_ERR_BAD_CODEPAGE for one IDNA_init
// refuses.
int32_t reentrant_codepage(uint32_t number, platform::codepage &code_page);

// IDNA_convert_from_ACE_r, but a character the code page cannot write as
// itself fails with IDNA_ERR_SYSTEM instead of becoming its default
// character.
int32_t reentrant_from_ace_exact(uint32_t code_page, const char *name, char *out, uint32_t capacity,
                                 uint32_t *length);

// The words for an error number of the address lookups; null for any other
// number.
const char *lookup_error_text(int32_t number);

// ---- Tracing ------------------------------------------------------------

// Flushes standard output when the hook is the runtime library's printf.
void trace_flush(idna_trace_hook_t hook);

// True when a trace point of this level writes its line.
inline bool trace_on(int32_t level) {
    return idna_trace_hook != nullptr && idna_debug_level >= level;
}

} // namespace idna::detail

namespace detail = idna::detail;

// Writes one trace line, "file(line): " and then the message, when
// idna_debug_level is at least level and a hook is set. The message's
// arguments are evaluated only when the line is written.
#define TRACE(level, ...)                                                                          \
    do {                                                                                           \
        if (const idna_trace_hook_t trace_hook_ = idna_trace_hook;                                 \
            trace_hook_ != nullptr && idna_debug_level >= (level)) {                               \
            trace_hook_("%s(%u): ", __FILE_NAME__, static_cast<unsigned>(__LINE__));               \
            trace_hook_(__VA_ARGS__);                                                              \
            ::idna::detail::trace_flush(trace_hook_);                                              \
        }                                                                                          \
    } while (0)
