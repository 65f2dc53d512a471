// SPDX-License-Identifier: MIT
#include "platform/platform.h"

namespace idna::platform {

// POSIX streams never translate line ends.
void untranslated_stdio() {}

} // namespace idna::platform
