// SPDX-License-Identifier: MIT
// The command line on POSIX: argv as the system hands it over.
#include "platform/program.h"

namespace idna::platform {

void arguments(int &, char **&) {}

bool exact_argument(const char *argument, uint32_t, std::string &out) {
    out = argument;
    return true;
}

} // namespace idna::platform
