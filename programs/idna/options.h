// SPDX-License-Identifier: MIT
// The idna command's options: a table of them, each with its short and long
// name, what its value is when it takes one, and what it sets.
#pragma once

#include "convert.h"

#include <cstdint>
#include <cstdio>

// The most threads or lookups at a time that -j takes.
inline constexpr unsigned max_jobs = 256;

struct command_line {
    conversion how;
    unsigned jobs = 0; // -j, 0 when not given
    int first_operand = 1;
    // -u, --url, -t and -s, which give how.options.
    uint32_t processing = 0;
    bool transitional = false;
    bool safe = false;
    // --idna2008 or --register: IDNA2008's lookup or registration bits.
    uint32_t idna2008 = 0;
};

// The options in front of the operands (up to "--" or the first argument
// that is not an option). Ends the program for -h and -V, and with status 2
// and the usage text for an unknown option or a bad value.
command_line parse_command_line(int argc, char **argv);

// The usage text, with the default code page.
void usage(std::FILE *to);
