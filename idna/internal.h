// State and operations shared by the library's source files; not part of
// the public interface.
#pragma once

#include "idna.h"
#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// ---- Library state ------------------------------------------------------

extern uint32_t idna_system_error; // system error number behind IDNA_ERR_SYSTEM
extern uint32_t idna_code_page;    // the code page in force, 0 before IDNA_init
extern platform_lock idna_lock;    // serialises the conversions
extern bool idna_lock_ready;       // idna_lock is set up (IDNA_init .. exit)

// Records a failure of the system's code page conversion: the system error
// number and IDNA_ERR_SYSTEM.
void record_system_error();

// ---- Tracing ------------------------------------------------------------

// Flushes standard output when the hook is the runtime library's printf.
void trace_flush(idna_trace_hook_t hook);

// True when a trace point of this level writes its line.
inline bool trace_on(int32_t level) {
    return idna_trace_hook != nullptr && idna_debug_level >= level;
}

// Writes one trace line, "file(line): " and then the message, when
// idna_debug_level is at least level and a hook is set. The message's
// arguments are evaluated only when the line is written.
#define TRACE(level, ...)                                                                          \
    do {                                                                                           \
        if (const idna_trace_hook_t trace_hook_ = idna_trace_hook;                                 \
            trace_hook_ != nullptr && idna_debug_level >= (level)) {                               \
            trace_hook_("%s(%u): ", __FILE_NAME__, static_cast<unsigned>(__LINE__));               \
            trace_hook_(__VA_ARGS__);                                                              \
            trace_flush(trace_hook_);                                                              \
        }                                                                                          \
    } while (0)

// ---- Labels -------------------------------------------------------------

inline constexpr std::size_t max_labels = 8;
inline constexpr std::size_t label_slot_size = 256; // a label of at most 255 bytes and its NUL

// Splits name at its dots into label_table and points labels at the labels
// there, NUL-terminated, in the name's order; a final dot adds no label.
// False, with the code recorded, when the name has more than max_labels
// labels or a label longer than 255 bytes. Only a holder of idna_lock may
// call it or read the labels.
bool split_labels(const char *name, std::span<const std::string_view> &labels);

// Copies the len bytes of a label at src into its slot, at most 255 of
// them, and terminates it.
char *copy_label(char *dst, const char *src, std::size_t len);

// Appends prefix, text and a dot at name[written]; false (with
// IDNA_ERR_NO_ROOM recorded) when that does not fit below capacity.
bool append_label(char *name, uint32_t capacity, uint32_t &written, std::string_view prefix,
                  std::string_view text);

// Turns the dot after the last label into the terminating NUL (or writes
// an empty name) and stores the name's length in size; false (with
// IDNA_ERR_NO_ROOM recorded) when not even the NUL fits.
bool finish_name(char *name, uint32_t capacity, uint32_t written, uint32_t &size);

// Runs a conversion under idna_lock; refuses it before IDNA_init.
template <typename Convert> int run_locked(Convert convert) {
    if (!idna_lock_ready) {
        idna_last_error = IDNA_ERR_NOT_INITIALISED;
        return 0;
    }
    platform_lock_enter(idna_lock);
    const int result = convert();
    platform_lock_leave(idna_lock);
    return result;
}

inline constexpr std::string_view ace_prefix = "xn--";
