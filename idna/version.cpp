// SPDX-License-Identifier: MIT
// The version of the library itself, as the headers it was built with
// give it, and of the Unicode data its tables come from.
#include "idna.h"

#include "unicode/tables.h"

uint32_t IDNA_version_number(void) {
    return IDNA_VERSION_NUMBER;
}

const char *IDNA_version(void) {
    return IDNA_VERSION_STRING;
}

const char *IDNA_unicode_version(void) {
    return idna::unicode::tables::unicode_version;
}
