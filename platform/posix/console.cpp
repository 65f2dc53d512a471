// SPDX-License-Identifier: MIT
#include "platform/platform.h"

// POSIX streams never translate line ends.
void platform_untranslated_stdio() {}
