// SPDX-License-Identifier: MIT
// The command line on POSIX: argv as the system hands it over.
#include "platform/program.h"

void platform_arguments(int &, char **&) {}

bool platform_exact_argument(const char *argument, uint32_t, std::string &out) {
    out = argument;
    return true;
}
