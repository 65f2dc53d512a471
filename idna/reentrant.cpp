// SPDX-License-Identifier: MIT
// The re-entrant conversions: the core with the code page of the call, no
// state, no lock and no trace.
#include "core.h"

namespace {

// Hears of every step and does nothing: the base's members, whose calls
// compile away.
struct silent : idna::core::observer {};

// The code page of a call, 0 standing for the ANSI one, which IDNA_init
// takes unchecked too.
int32_t codepage_of(uint32_t number, platform_codepage &code_page) {
    if (number == 0) {
        platform_codepage_get(platform_ansi_codepage() & 0xFFFFu, code_page);
        return IDNA_ERR_OK;
    }
    return platform_codepage_get(number, code_page) ? IDNA_ERR_OK : IDNA_ERR_BAD_CODEPAGE;
}

} // namespace

int32_t IDNA_convert_to_ACE_r(uint32_t code_page, const char *name, char *out, uint32_t capacity,
                              uint32_t *length) {
    platform_codepage converter;
    if (const int32_t error = codepage_of(code_page, converter)) {
        return error;
    }
    silent observer;
    return idna::core::to_ace(converter, name, out, capacity, *length, observer);
}

int32_t IDNA_convert_from_ACE_r(uint32_t code_page, const char *name, char *out, uint32_t capacity,
                                uint32_t *length) {
    platform_codepage converter;
    if (const int32_t error = codepage_of(code_page, converter)) {
        return error;
    }
    silent observer;
    return idna::core::from_ace(converter, name, out, capacity, *length, observer);
}
