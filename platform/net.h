// Name resolution and network start-up. Brings in the system's socket
// declarations (hostent, in_addr, inet_addr, inet_ntoa, AF_INET,
// INADDR_NONE) so that callers need no system header of their own.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

// Winsock error numbers, which both builds report.
inline constexpr int platform_host_not_found = 11001; // WSAHOST_NOT_FOUND
inline constexpr int platform_try_again = 11002;      // WSATRY_AGAIN
inline constexpr int platform_no_recovery = 11003;    // WSANO_RECOVERY
inline constexpr int platform_no_data = 11004;        // WSANO_DATA

// Starts the network layer asking for version (major in the low byte);
// stores the version granted. Returns 0 on success, else the error number.
int platform_net_startup(uint16_t version, uint16_t &granted);

// The calling thread's last resolver error as a Winsock error number.
int platform_net_error();

// The system's resolver. The entry belongs to the calling thread and stays
// valid until its next lookup.
hostent *platform_gethostbyname(const char *name);
hostent *platform_gethostbyaddr(const char *address, int length, int type);
