// SPDX-License-Identifier: MIT
// The names that --protect FILE gives the idna command: one a line, in the
// code page of the names, built once into the library's object.
#pragma once

#include "idna.h"

#include <cstdint>

// The names of the file at path, protected (IDNA_display_new). Ends the
// program with status 2 and the reason when the file cannot be read or a
// name is refused.
IDNA_display *load_protected_names(const char *path, uint32_t code_page);
