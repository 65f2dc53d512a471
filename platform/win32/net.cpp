// SPDX-License-Identifier: MIT
// Network start-up and name resolution on Winsock.
#include "platform/net.h"

namespace idna::platform {

int net_startup(uint16_t version, uint16_t &granted) {
    WSADATA data{};
    const int result = WSAStartup(version, &data);
    granted = data.wVersion;
    return result;
}

int net_error() {
    return WSAGetLastError();
}

hostent *gethostbyname(const char *name) {
    return ::gethostbyname(name);
}

hostent *gethostbyaddr(const char *address, int length, int type) {
    return ::gethostbyaddr(address, length, type);
}

// The numbers that both builds report are Winsock's own.
static_assert(EAI_NONAME == host_not_found && EAI_AGAIN == try_again && EAI_FAIL == no_recovery &&
              EAI_BADFLAGS == bad_flags && EAI_FAMILY == bad_family &&
              EAI_SOCKTYPE == bad_socket_type && EAI_SERVICE == bad_service);

namespace {

// Winsock's EAI_MEMORY is WSA_NOT_ENOUGH_MEMORY, 8, a number that callers
// of the library read as one of its own codes: it is reported as
// WSAENOBUFS instead.
int lookup_error(int error) {
    return error == EAI_MEMORY ? no_memory : error;
}

} // namespace

int getaddrinfo(const char *name, const char *service, const addrinfo *hints, addrinfo **result) {
    return lookup_error(::getaddrinfo(name, service, hints, result));
}

void freeaddrinfo(addrinfo *list) {
    ::freeaddrinfo(list);
}

int getnameinfo(const sockaddr *address, int address_length, char *host, uint32_t host_size,
                char *service, uint32_t service_size, int flags) {
    return lookup_error(
        ::getnameinfo(address, address_length, host, host_size, service, service_size, flags));
}

} // namespace idna::platform
