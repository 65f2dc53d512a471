// SPDX-License-Identifier: MIT
// The lock as a pthread mutex kept in the lock's storage. It is recursive,
// as a Win32 critical section is.
#include "platform/platform.h"

#include <pthread.h>

namespace {

static_assert(sizeof(pthread_mutex_t) <= sizeof(platform_lock::storage));
static_assert(alignof(pthread_mutex_t) <= alignof(platform_lock));

pthread_mutex_t *mutex(platform_lock &lock) {
    return reinterpret_cast<pthread_mutex_t *>(lock.storage);
}

} // namespace

void platform_lock_init(platform_lock &lock) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex(lock), &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void platform_lock_delete(platform_lock &lock) {
    pthread_mutex_destroy(mutex(lock));
}

void platform_lock_enter(platform_lock &lock) {
    pthread_mutex_lock(mutex(lock));
}

void platform_lock_leave(platform_lock &lock) {
    pthread_mutex_unlock(mutex(lock));
}
