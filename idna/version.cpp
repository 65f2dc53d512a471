// SPDX-License-Identifier: MIT
// The version of the library itself, as the headers it was built with
// give it.
#include "idna.h"

uint32_t IDNA_version_number(void) {
    return IDNA_VERSION_NUMBER;
}

const char *IDNA_version(void) {
    return IDNA_VERSION_STRING;
}
