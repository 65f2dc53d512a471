// SPDX-License-Identifier: MIT
// Name resolution and network start-up. Brings in the system's socket
// declarations (hostent, addrinfo, sockaddr_in, sockaddr_in6, in_addr,
// inet_addr, inet_ntoa, AF_INET, AF_INET6, INADDR_NONE, the AI_ and NI_
// flags) so that callers need no system header of their own.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace idna::platform {

// Winsock error numbers, which both builds report.
inline constexpr int host_not_found = 11001; // WSAHOST_NOT_FOUND
inline constexpr int try_again = 11002;      // WSATRY_AGAIN
inline constexpr int no_recovery = 11003;    // WSANO_RECOVERY
inline constexpr int no_data = 11004;        // WSANO_DATA
// and those of the address lookups' arguments and resources.
inline constexpr int bad_pointer = 10014;     // WSAEFAULT: a buffer too small
inline constexpr int bad_flags = 10022;       // WSAEINVAL
inline constexpr int bad_socket_type = 10044; // WSAESOCKTNOSUPPORT
inline constexpr int bad_family = 10047;      // WSAEAFNOSUPPORT
inline constexpr int no_memory = 10055;       // WSAENOBUFS
inline constexpr int not_started = 10093;     // WSANOTINITIALISED
inline constexpr int bad_service = 10109;     // WSATYPE_NOT_FOUND

// Starts the network layer asking for version (major in the low byte);
// stores the version granted. Returns 0 on success, else the error number.
int net_startup(uint16_t version, uint16_t &granted);

// The calling thread's last resolver error as a Winsock error number.
int net_error();

// The system's resolver. The entry belongs to the calling thread and stays
// valid until its next lookup.
hostent *gethostbyname(const char *name);
hostent *gethostbyaddr(const char *address, int length, int type);

// The system's address lookups, 0 or a Winsock error number as above. The
// list of getaddrinfo is freed with freeaddrinfo (the
// system's freeaddrinfo). Flags and hints take the system's constants.
int getaddrinfo(const char *name, const char *service, const addrinfo *hints, addrinfo **result);
void freeaddrinfo(addrinfo *list);
int getnameinfo(const sockaddr *address, int address_length, char *host, uint32_t host_size,
                char *service, uint32_t service_size, int flags);

} // namespace idna::platform

namespace platform = idna::platform;
