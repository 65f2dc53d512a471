// Network start-up and name resolution on Winsock.
#include "platform/net.h"

int platform_net_startup(uint16_t version, uint16_t &granted) {
    WSADATA data{};
    const int result = WSAStartup(version, &data);
    granted = data.wVersion;
    return result;
}

int platform_net_error() {
    return WSAGetLastError();
}

hostent *platform_gethostbyname(const char *name) {
    return gethostbyname(name);
}

hostent *platform_gethostbyaddr(const char *address, int length, int type) {
    return gethostbyaddr(address, length, type);
}
