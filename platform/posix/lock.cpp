// SPDX-License-Identifier: MIT
// The lock as a pthread mutex kept in the lock's storage. It is recursive,
// as a Win32 critical section is.
#include "platform/platform.h"

#include <pthread.h>

namespace idna::platform {

namespace {

static_assert(sizeof(pthread_mutex_t) <= sizeof(lock::storage));
static_assert(alignof(pthread_mutex_t) <= alignof(lock));

pthread_mutex_t *mutex(lock &lock) {
    return reinterpret_cast<pthread_mutex_t *>(lock.storage);
}

} // namespace

void lock_init(lock &lock) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex(lock), &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void lock_delete(lock &lock) {
    pthread_mutex_destroy(mutex(lock));
}

void lock_enter(lock &lock) {
    pthread_mutex_lock(mutex(lock));
}

void lock_leave(lock &lock) {
    pthread_mutex_unlock(mutex(lock));
}

} // namespace idna::platform
