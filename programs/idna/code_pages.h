// SPDX-License-Identifier: MIT
// The usual names of the code pages, which -c takes besides the numbers
// and --list-code-pages shows: one table for both builds.
#pragma once

#include <cstdint>
#include <string_view>

// The number of the code page that name names, in any case ("UTF-8",
// "windows-1252", "cp1252", "Shift_JIS"); 0 for a name of none.
uint32_t code_page_named(std::string_view name);

// The names of a code page, separated by single spaces, the usual one
// first; empty for a code page the table does not name.
std::string_view code_page_names(uint32_t number);
