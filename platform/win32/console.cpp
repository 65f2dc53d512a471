// SPDX-License-Identifier: MIT
#include "platform/platform.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace idna::platform {

void untranslated_stdio() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

} // namespace idna::platform
