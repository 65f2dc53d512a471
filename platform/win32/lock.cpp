// SPDX-License-Identifier: MIT
// The lock as a Win32 critical section kept in the lock's storage.
#include "platform/platform.h"

#include <windows.h>

namespace idna::platform {

namespace {

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(lock::storage));
static_assert(alignof(CRITICAL_SECTION) <= alignof(lock));

CRITICAL_SECTION *section(lock &lock) {
    return reinterpret_cast<CRITICAL_SECTION *>(lock.storage);
}

} // namespace

void lock_init(lock &lock) {
    InitializeCriticalSection(section(lock));
}

void lock_delete(lock &lock) {
    DeleteCriticalSection(section(lock));
}

void lock_enter(lock &lock) {
    EnterCriticalSection(section(lock));
}

void lock_leave(lock &lock) {
    LeaveCriticalSection(section(lock));
}

} // namespace idna::platform
