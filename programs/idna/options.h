// SPDX-License-Identifier: MIT
// The idna command's options: a table of them, each with its short and long
// name, what its value is when it takes one, and what it sets.
#pragma once

#include "convert.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The most threads or lookups at a time that -j takes.
inline constexpr unsigned max_jobs = 256;

// What -u, -t, --url and --exact choose; UTS #46 processing with its
// conformance setting when none is given.
enum class profile { unset, uts46, transitional, url, exact };

struct command_line {
    conversion settings;
    unsigned jobs = 0; // -j, 0 when not given
    // The operands, wherever they stood among the options, in their order.
    std::vector<char *> operands;
    profile chosen = profile::unset;
    std::string chosen_by;         // the option that chose it, as given
    bool safe = false;             // -s
    const char *protect = nullptr; // --protect FILE
    // --idna2008 or --register: IDNA2008's lookup or registration bits.
    uint32_t idna2008 = 0;
};

// The options and the operands, in any order as GNU tools take them; "--"
// ends the options, and a lone "-" is an operand. Ends the program for -h,
// -V and --list-code-pages, and with status 2 and the usage text for an
// unknown option, a bad value or two profiles.
command_line parse_command_line(int argc, char **argv);

// The usage text, with the default code page.
void usage(std::FILE *to);
