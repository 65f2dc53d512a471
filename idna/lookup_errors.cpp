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
    {platform::host_not_found, "Host not found"},
    {platform::try_again, "The name server gave no answer for now; try again"},
    {platform::no_recovery, "The name server failed for good"},
    {platform::no_data, "Host has no address of the kind asked for"},
    {platform::bad_pointer, "Bad buffer, or a buffer too small"},
    {platform::bad_flags, "Bad lookup flags or arguments"},
    {platform::bad_socket_type, "Socket type not supported"},
    {platform::bad_family, "Address family not supported"},
    {platform::no_memory, "The resolver ran out of memory"},
    {platform::not_started, "Winsock was not started"},
    {platform::bad_service, "Service not known for the socket type"},
};

} // namespace

const char *detail::lookup_error_text(int32_t number) {
    for (const lookup_words &error : lookup_errors) {
        if (error.number == number) {
            return error.text;
        }
    }
    return nullptr;
}
