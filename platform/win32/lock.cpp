// SPDX-License-Identifier: MIT
// The lock as a Win32 critical section kept in the lock's storage.
#include "platform/platform.h"

#include <windows.h>

namespace {

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(platform_lock::storage));
static_assert(alignof(CRITICAL_SECTION) <= alignof(platform_lock));

CRITICAL_SECTION *section(platform_lock &lock) {
    return reinterpret_cast<CRITICAL_SECTION *>(lock.storage);
}

} // namespace

void platform_lock_init(platform_lock &lock) {
    InitializeCriticalSection(section(lock));
}

void platform_lock_delete(platform_lock &lock) {
    DeleteCriticalSection(section(lock));
}

void platform_lock_enter(platform_lock &lock) {
    EnterCriticalSection(section(lock));
}

void platform_lock_leave(platform_lock &lock) {
    LeaveCriticalSection(section(lock));
}
