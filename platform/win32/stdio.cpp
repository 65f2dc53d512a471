// SPDX-License-Identifier: MIT
// Standard input and output through the C runtime's low-level files, which
// untranslated_stdio puts into binary mode.
#include "platform/program.h"

#include <io.h>

#include <climits>

namespace idna::platform {

namespace {

constexpr unsigned largest = INT_MAX / 2 + 1; // what one call moves at most

} // namespace

std::ptrdiff_t read_stdin(char *buffer, std::size_t size) {
    const int got = _read(0, buffer, static_cast<unsigned>(size < largest ? size : largest));
    return got;
}

bool write_stdout(const char *bytes, std::size_t size) {
    while (size > 0) {
        const unsigned part = static_cast<unsigned>(size < largest ? size : largest);
        const int written = _write(1, bytes, part);
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool stdout_is_terminal() {
    return _isatty(1) != 0;
}

bool stderr_is_terminal() {
    return _isatty(2) != 0;
}

} // namespace idna::platform
