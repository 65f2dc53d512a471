// SPDX-License-Identifier: MIT
// Whether the Windows build runs under Wine, for the few answers in which
// Wine differs from Windows.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#endif

namespace test {

inline bool under_wine() {
#if defined(_WIN32)
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace test
