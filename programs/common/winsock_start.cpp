// SPDX-License-Identifier: MIT
#include "winsock_start.h"

#include "platform/net.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

void winsock_start() {
    constexpr uint16_t version = 0x0101; // 1.1: major in the low byte
    uint16_t granted = 0;
    if (platform::net_startup(version, granted) == 0 && granted >= version) {
        return;
    }
    std::fprintf(stderr, "Winsock init failed; code %#08lx\n",
                 static_cast<unsigned long>(platform::last_error()));
    std::exit(-1);
}
