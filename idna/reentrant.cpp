// SPDX-License-Identifier: MIT
// The re-entrant conversions: the core with the code page of the call, no
// state, no lock and no trace.
#include "core.h"
#include "internal.h"

namespace {

// Hears of every step and does nothing: the base's members, whose calls
// compile away.
struct silent : idna::core::observer {};

} // namespace

int32_t detail::reentrant_codepage(uint32_t number, platform::codepage &code_page) {
    if (number == 0) {
        platform::codepage_get(platform::ansi_codepage() & 0xFFFFu, code_page);
        return IDNA_ERR_OK;
    }
    return platform::codepage_get(number, code_page) ? IDNA_ERR_OK : IDNA_ERR_BAD_CODEPAGE;
}

int32_t IDNA_convert_to_ACE_r(uint32_t code_page, const char *name, char *out, uint32_t capacity,
                              uint32_t *length) {
    platform::codepage converter;
    if (const int32_t error = detail::reentrant_codepage(code_page, converter)) {
        return error;
    }
    silent observer;
    return idna::core::to_ace(converter, name, out, capacity, *length, observer);
}

int32_t IDNA_convert_from_ACE_r(uint32_t code_page, const char *name, char *out, uint32_t capacity,
                                uint32_t *length) {
    platform::codepage converter;
    if (const int32_t error = detail::reentrant_codepage(code_page, converter)) {
        return error;
    }
    silent observer;
    return idna::core::from_ace(converter, name, out, capacity, *length, observer);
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
