// SPDX-License-Identifier: MIT
// The re-entrant conversions: the core with the code page of the call, no
// state, no lock and no trace.
#include "core.h"
#include "internal.h"

#include <atomic>

namespace {

// Hears of every step and does nothing: the base's members, whose calls
// compile away.
struct silent : idna::core::observer {};

// The code pages below 65536 that a call has found valid, a bit each. A
// code page stays valid once it is, so a name that the shortcut copies
// needs no look-up of its code page after the first.
std::atomic<uint32_t> valid_codepages[65536 / 32];

bool known_valid(uint32_t number) {
    return number == 0 ||
           (number < 65536 &&
            (valid_codepages[number / 32].load(std::memory_order_relaxed) >> (number % 32) & 1u) !=
                0);
}

} // namespace

int32_t detail::reentrant_codepage(uint32_t number, platform::codepage &code_page) {
    if (number == 0) {
        platform::codepage_get(platform::ansi_codepage() & 0xFFFFu, code_page);
        return IDNA_ERR_OK;
    }
    if (!platform::codepage_get(number, code_page)) {
        return IDNA_ERR_BAD_CODEPAGE;
    }
    if (number < 65536 && !known_valid(number)) {
        valid_codepages[number / 32].fetch_or(uint32_t{1} << (number % 32),
                                              std::memory_order_relaxed);
    }
    return IDNA_ERR_OK;
}

namespace {

// The conversions past the shortcut, which look the code page up: label by
// label where the shortcut has seen the name, else the whole way.
[[gnu::noinline]] int32_t to_ace_looked_up(uint32_t code_page, bool scanned, const char *name,
                                           char *out, uint32_t capacity, uint32_t *length) {
    platform::codepage converter;
    if (const int32_t error = detail::reentrant_codepage(code_page, converter)) {
        return error;
    }
    silent observer;
    return scanned ? idna::core::to_ace_by_labels(converter, name, out, capacity, *length, observer)
                   : idna::core::to_ace(converter, name, out, capacity, *length, observer);
}

[[gnu::noinline]] int32_t from_ace_looked_up(uint32_t code_page, bool scanned, const char *name,
                                             char *out, uint32_t capacity, uint32_t *length) {
    platform::codepage converter;
    if (const int32_t error = detail::reentrant_codepage(code_page, converter)) {
        return error;
    }
    silent observer;
    return scanned ? idna::core::from_ace_by_labels<false>(converter, name, out, capacity, *length,
                                                           observer)
                   : idna::core::from_ace(converter, name, out, capacity, *length, observer);
}

// The conversions after the shortcut's first block: the rest of its pass
// where the code page is known to be valid, else the whole way.
[[gnu::noinline]] int32_t to_ace_on(uint32_t code_page, const char *name, char *out,
                                    uint32_t capacity, uint32_t *length) {
    const bool known = known_valid(code_page);
    silent observer;
    if (int32_t error = IDNA_ERR_OK;
        known && idna::core::plain_to_ace(name, out, capacity, *length, observer, error)) {
        return error;
    }
    return to_ace_looked_up(code_page, known, name, out, capacity, length);
}

[[gnu::noinline]] int32_t from_ace_on(uint32_t code_page, const char *name, char *out,
                                      uint32_t capacity, uint32_t *length) {
    const bool known = known_valid(code_page);
    silent observer;
    if (int32_t error = IDNA_ERR_OK;
        known && idna::core::plain_from_ace(name, out, capacity, *length, observer, error)) {
        return error;
    }
    return from_ace_looked_up(code_page, known, name, out, capacity, length);
}

} // namespace

// A name that the shortcut copies needs its code page only to know that it
// is valid. Most names are settled by the first block of the pass, and take
// no more than that and the copy; the others go on in calls of their own.
int32_t IDNA_convert_to_ACE_r(uint32_t code_page, const char *name, char *out, uint32_t capacity,
                              uint32_t *length) {
    if (idna::core::plain_pass pass;
        known_valid(code_page) && idna::core::plain_pass_first<true>(name, pass)) {
        silent observer;
        if (int32_t error = IDNA_ERR_OK;
            idna::core::plain_to_ace<true>(name, pass, out, capacity, *length, observer, error)) {
            return error;
        }
        return to_ace_looked_up(code_page, true, name, out, capacity, length);
    }
    return to_ace_on(code_page, name, out, capacity, length);
}

int32_t IDNA_convert_from_ACE_r(uint32_t code_page, const char *name, char *out, uint32_t capacity,
                                uint32_t *length) {
    // Most ACE names start with their ACE label, which the shortcut does
    // not copy: they go label by label at once.
    if (name[0] == idna::core::ace_prefix[0]) {
        return from_ace_looked_up(code_page, true, name, out, capacity, length);
    }
    if (idna::core::plain_pass pass;
        known_valid(code_page) && idna::core::plain_pass_first<false>(name, pass)) {
        silent observer;
        if (int32_t error = IDNA_ERR_OK;
            idna::core::plain_from_ace<true>(name, pass, out, capacity, *length, observer, error)) {
            return error;
        }
        return from_ace_looked_up(code_page, true, name, out, capacity, length);
    }
    return from_ace_on(code_page, name, out, capacity, length);
}

int32_t detail::reentrant_from_ace_exact(uint32_t code_page, const char *name, char *out,
                                         uint32_t capacity, uint32_t *length) {
    platform::codepage converter;
    if (const int32_t error = detail::reentrant_codepage(code_page, converter)) {
        return error;
    }
    silent observer;
    return idna::core::from_ace<true>(converter, name, out, capacity, *length, observer);
}
