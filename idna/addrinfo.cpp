// SPDX-License-Identifier: MIT
// Lookups of both address families through the ACE form of a name, on the
// system's getaddrinfo and getnameinfo.
#include "core.h"
#include "internal.h"

#include "platform/net.h"

#include <cstring>
#include <string_view>

namespace {

using idna::core::ace_prefix;

// The longest host name the resolvers give, with its NUL (NI_MAXHOST).
constexpr std::size_t resolver_name_size = 1025;
// The longest name a conversion from ACE can give, with its NUL.
constexpr std::size_t local_name_size = idna::core::max_decoded_name;

// True when a byte of name is 0x80 or above, so that its ACE form differs
// from it.
bool has_high_byte(const char *name) {
    for (; *name != '\0'; ++name) {
        if (static_cast<unsigned char>(*name) >= 0x80) {
            return true;
        }
    }
    return false;
}

// True when a label of name is an ACE label, "xn--" and more, so that its
// form in the code page differs from it.
bool has_ace_label(std::string_view name) {
    for (;;) {
        const std::size_t dot = name.find('.');
        const std::size_t length = dot == std::string_view::npos ? name.size() : dot;
        if (length > ace_prefix.size() && name.starts_with(ace_prefix)) {
            return true;
        }
        if (dot == std::string_view::npos) {
            return false;
        }
        name.remove_prefix(dot + 1);
    }
}

// The resolver's errors about the name itself, which its ACE form may
// mend; the others are about the arguments, which it would not.
bool is_name_error(int error) {
    return error == platform::host_not_found || error == platform::try_again ||
           error == platform::no_recovery || error == platform::no_data;
}

// Converts the NUL-terminated name in place from ACE into the code page
// set by IDNA_init, within capacity bytes. A name without ACE labels is
// left as it is, so that the conversion's limits (8 labels of 255 bytes)
// apply only to names that need it.
int32_t to_local(char *name, uint32_t capacity) {
    if (!has_ace_label(name)) {
        return IDNA_ERR_OK;
    }
    if (!detail::lock_ready) {
        return IDNA_ERR_NOT_INITIALISED;
    }
    uint32_t length = 0;
    return IDNA_convert_from_ACE_r(detail::code_page_in_force, name, name, capacity, &length);
}

} // namespace

int IDNA_getaddrinfo(const char *name, const char *service, const addrinfo *hints,
                     addrinfo **result) {
    addrinfo *list = nullptr;
    int error = platform::getaddrinfo(name, service, hints, &list);
    if (error != 0 && name != nullptr && is_name_error(error) && has_high_byte(name)) {
        if (!detail::lock_ready) {
            return IDNA_ERR_NOT_INITIALISED;
        }
        char ace[resolver_name_size];
        uint32_t length = 0;
        const int32_t code =
            IDNA_convert_to_ACE_r(detail::code_page_in_force, name, ace, sizeof ace, &length);
        if (code != IDNA_ERR_OK) {
            return code;
        }
        error = platform::getaddrinfo(ace, service, hints, &list);
    }
    if (error != 0) {
        return error;
    }
    // The canonical name, on the first entry only, takes the place of the
    // resolver's ACE text, so that freeaddrinfo frees it as its own.
    if (hints != nullptr && (hints->ai_flags & AI_CANONNAME) != 0 &&
        list->ai_canonname != nullptr) {
        const auto room = static_cast<uint32_t>(std::strlen(list->ai_canonname) + 1);
        const int32_t code = to_local(list->ai_canonname, room);
        if (code != IDNA_ERR_OK) {
            platform::freeaddrinfo(list);
            return code;
        }
    }
    *result = list;
    return 0;
}

int IDNA_getnameinfo(const sockaddr *address, int address_length, char *host, uint32_t host_size,
                     char *service, uint32_t service_size, int flags) {
    const bool wants_host = host != nullptr && host_size != 0;
    char name[local_name_size];
    const int error =
        platform::getnameinfo(address, address_length, wants_host ? name : nullptr,
                              wants_host ? resolver_name_size : 0, service, service_size, flags);
    if (error != 0 || !wants_host) {
        return error;
    }
    if (const int32_t code = to_local(name, sizeof name); code != IDNA_ERR_OK) {
        return code;
    }
    const std::size_t size = std::strlen(name) + 1;
    if (size > host_size) {
        return IDNA_ERR_NO_ROOM;
    }
    std::memcpy(host, name, size);
    return 0;
}
