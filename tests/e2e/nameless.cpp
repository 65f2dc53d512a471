// SPDX-License-Identifier: MIT
// Preloaded into a native program: every reverse lookup answers with an
// entry that has no name, which no real resolver gives but a program must
// survive.
#include "platform/net.h"

#include <algorithm>
#include <cstring>

extern "C" int gethostbyaddr_r(const void *address, socklen_t length, int type, hostent *entry,
                               char *, size_t, hostent **result, int *) {
    static char bytes[4];
    static char *addresses[] = {bytes, nullptr};
    static char *no_aliases[] = {nullptr};
    std::memcpy(bytes, address, std::min<std::size_t>(length, sizeof bytes));
    *entry = {};
    entry->h_aliases = no_aliases;
    entry->h_addrtype = type;
    entry->h_length = static_cast<int>(sizeof bytes);
    entry->h_addr_list = addresses;
    *result = entry;
    return 0;
}
