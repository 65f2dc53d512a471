// SPDX-License-Identifier: MIT
// System error numbers and their texts on Win32.
#include "platform/platform.h"

#include <windows.h>

namespace idna::platform {

uint32_t last_error() {
    return GetLastError();
}

uint32_t error_text(uint32_t error, char *buffer, uint32_t size) {
    // Asking for a text leaves the thread's last error as it was.
    const DWORD last = GetLastError();
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0, buffer, size, nullptr);
    SetLastError(last);
    return length;
}

} // namespace idna::platform
