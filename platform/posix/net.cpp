// SPDX-License-Identifier: MIT
// Network start-up and name resolution on the C library's resolver, with
// its errors as Winsock numbers.
#include "platform/net.h"

namespace idna::platform {

namespace {

// Each thread's last entry, with room for its names and addresses.
thread_local hostent entry;
alignas(hostent) thread_local char entry_data[8192];

int winsock_error(int resolver_error) {
    switch (resolver_error) {
    case NETDB_SUCCESS: // no lookup has failed on this thread
        return 0;
    case HOST_NOT_FOUND:
        return host_not_found;
    case TRY_AGAIN:
        return try_again;
    case NO_DATA:
        return no_data;
    default: // NO_RECOVERY, and the resolver's own failures (too little room)
        return no_recovery;
    }
}

// The C library's EAI_ codes as the numbers Winsock gives for the same
// cause. A host without an address of the family asked for is "no data",
// as on Windows; the C library's own failures (EAI_SYSTEM) are "no
// recovery".
int lookup_error(int error) {
    switch (error) {
    case 0:
        return 0;
    case EAI_NONAME:
        return host_not_found;
    case EAI_AGAIN:
        return try_again;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return no_data;
    case EAI_BADFLAGS:
        return bad_flags;
    case EAI_FAMILY:
        return bad_family;
    case EAI_SOCKTYPE:
        return bad_socket_type;
    case EAI_SERVICE:
        return bad_service;
    case EAI_MEMORY:
        return no_memory;
    case EAI_OVERFLOW:
        return bad_pointer;
    default:
        return no_recovery;
    }
}

hostent *answer(int status, hostent *found, int resolver_error) {
    if (status == 0 && found != nullptr) {
        return found;
    }
    // Kept in the C library's per-thread h_errno, as Winsock keeps its
    // error in the system: a program then reads the error of a lookup that
    // the shared library made, though each has its own copy of this file.
    h_errno = resolver_error != NETDB_SUCCESS ? resolver_error : NO_RECOVERY;
    return nullptr;
}

} // namespace

int net_startup(uint16_t version, uint16_t &granted) {
    granted = version;
    return 0;
}

int net_error() {
    return winsock_error(h_errno);
}

hostent *gethostbyname(const char *name) {
    hostent *found = nullptr;
    int resolver_error = 0;
    const int status =
        gethostbyname_r(name, &entry, entry_data, sizeof entry_data, &found, &resolver_error);
    return answer(status, found, resolver_error);
}

hostent *gethostbyaddr(const char *address, int length, int type) {
    hostent *found = nullptr;
    int resolver_error = 0;
    const int status = gethostbyaddr_r(address, static_cast<socklen_t>(length), type, &entry,
                                       entry_data, sizeof entry_data, &found, &resolver_error);
    return answer(status, found, resolver_error);
}

int getaddrinfo(const char *name, const char *service, const addrinfo *hints, addrinfo **result) {
    return lookup_error(::getaddrinfo(name, service, hints, result));
}

void freeaddrinfo(addrinfo *list) {
    ::freeaddrinfo(list);
}

int getnameinfo(const sockaddr *address, int address_length, char *host, uint32_t host_size,
                char *service, uint32_t service_size, int flags) {
    return lookup_error(::getnameinfo(address, static_cast<socklen_t>(address_length), host,
                                      host_size, service, service_size, flags));
}

} // namespace idna::platform
