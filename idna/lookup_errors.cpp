// SPDX-License-Identifier: MIT
// The words for the error numbers of the address lookups: Winsock's
// numbers, the same on both builds.
#include "internal.h"

#include "platform/net.h"

namespace {

struct lookup_words {
    int32_t number;
    const char *text;
};

constexpr lookup_words lookup_errors[] = {
    {platform_host_not_found, "Host not found"},
    {platform_try_again, "The name server gave no answer for now; try again"},
    {platform_no_recovery, "The name server failed for good"},
    {platform_no_data, "Host has no address of the kind asked for"},
    {platform_bad_pointer, "Bad buffer, or a buffer too small"},
    {platform_bad_flags, "Bad lookup flags or arguments"},
    {platform_bad_socket_type, "Socket type not supported"},
    {platform_bad_family, "Address family not supported"},
    {platform_no_memory, "The resolver ran out of memory"},
    {platform_not_started, "Winsock was not started"},
    {platform_bad_service, "Service not known for the socket type"},
};

} // namespace

const char *lookup_error_text(int32_t number) {
    for (const lookup_words &error : lookup_errors) {
        if (error.number == number) {
            return error.text;
        }
    }
    return nullptr;
}
