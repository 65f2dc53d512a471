// SPDX-License-Identifier: MIT
// A buffer whose last byte sits right before an inaccessible page, so that
// writing one byte past it crashes the test.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace test {

struct GuardedBuffer {
    char *base = nullptr;
    std::size_t mapped = 0;
    char *data = nullptr; // capacity bytes, then the guard page

    explicit GuardedBuffer(std::size_t capacity) {
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const std::size_t page = info.dwPageSize;
#else
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
        const std::size_t pages = (capacity + page - 1) / page + 1;
        mapped = pages * page;
#if defined(_WIN32)
        base = static_cast<char *>(
            VirtualAlloc(nullptr, mapped, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(base + mapped - page, page, PAGE_NOACCESS, &old);
#else
        base = static_cast<char *>(
            mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base + mapped - page, page, PROT_NONE);
#endif
        data = base + mapped - page - capacity;
    }
    ~GuardedBuffer() {
#if defined(_WIN32)
        VirtualFree(base, 0, MEM_RELEASE);
#else
        munmap(base, mapped);
#endif
    }
    GuardedBuffer(const GuardedBuffer &) = delete;
    GuardedBuffer &operator=(const GuardedBuffer &) = delete;
};

} // namespace test
