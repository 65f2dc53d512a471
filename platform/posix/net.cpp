// Network start-up and name resolution on the C library's resolver, with
// its errors as Winsock numbers.
#include "platform/net.h"

namespace {

// Each thread's last entry, with room for its names and addresses, and its
// last error.
thread_local hostent entry;
alignas(hostent) thread_local char entry_data[8192];
thread_local int last_error = 0;

int winsock_error(int resolver_error) {
    switch (resolver_error) {
    case HOST_NOT_FOUND:
        return platform_host_not_found;
    case TRY_AGAIN:
        return platform_try_again;
    case NO_DATA:
        return platform_no_data;
    default: // NO_RECOVERY, and the resolver's own failures (too little room)
        return platform_no_recovery;
    }
}

hostent *answer(int status, hostent *found, int resolver_error) {
    if (status == 0 && found != nullptr) {
        return found;
    }
    last_error = winsock_error(resolver_error);
    return nullptr;
}

} // namespace

int platform_net_startup(uint16_t version, uint16_t &granted) {
    granted = version;
    return 0;
}

int platform_net_error() {
    return last_error;
}

hostent *platform_gethostbyname(const char *name) {
    hostent *found = nullptr;
    int resolver_error = 0;
    const int status =
        gethostbyname_r(name, &entry, entry_data, sizeof entry_data, &found, &resolver_error);
    return answer(status, found, resolver_error);
}

hostent *platform_gethostbyaddr(const char *address, int length, int type) {
    hostent *found = nullptr;
    int resolver_error = 0;
    const int status = gethostbyaddr_r(address, static_cast<socklen_t>(length), type, &entry,
                                       entry_data, sizeof entry_data, &found, &resolver_error);
    return answer(status, found, resolver_error);
}
