// SPDX-License-Identifier: MIT
// Host lookups that convert the name between the code page and ACE.
#include "internal.h"

#include "platform/net.h"

#include <cstring>

namespace {

// The alias list given to an entry that came without aliases: one name and
// the terminating null. One per thread, as the resolver's entry is.
thread_local char *own_aliases[2];

// Makes name the entry's first alias, in place of the resolver's first one.
void set_first_alias(hostent *entry, char *name) {
    if (entry->h_aliases != nullptr && entry->h_aliases[0] != nullptr) {
        entry->h_aliases[0] = name;
        return;
    }
    own_aliases[0] = name;
    own_aliases[1] = nullptr;
    entry->h_aliases = own_aliases;
}

// Copies name with its NUL into the lookup buffer; a name that does not fit
// is refused with IDNA_ERR_NO_ROOM rather than cut.
bool copy_name(char *buffer, const char *name, uint32_t &length) {
    const std::size_t size = strnlen(name, IDNA_LOOKUP_BUFFER_SIZE);
    if (size == IDNA_LOOKUP_BUFFER_SIZE) {
        idna_last_error = IDNA_ERR_NO_ROOM;
        return false;
    }
    std::memcpy(buffer, name, size + 1);
    length = static_cast<uint32_t>(size);
    return true;
}

} // namespace

hostent *IDNA_gethostbyname(char *buffer, const char *name) {
    if (hostent *entry = platform::gethostbyname(name)) {
        return entry;
    }
    uint32_t size = 0;
    if (!copy_name(buffer, name, size)) {
        return nullptr;
    }
    size = IDNA_LOOKUP_BUFFER_SIZE;
    if (!IDNA_convert_to_ACE(buffer, &size)) {
        return nullptr;
    }
    hostent *entry = platform::gethostbyname(buffer);
    if (entry != nullptr) {
        set_first_alias(entry, buffer);
    }
    return entry;
}

hostent *IDNA_gethostbyaddr(char *buffer, const char *address, int length, int type) {
    hostent *entry = platform::gethostbyaddr(address, length, type);
    if (entry == nullptr || entry->h_name == nullptr) {
        return nullptr;
    }
    uint32_t size = 0;
    if (copy_name(buffer, entry->h_name, size) &&
        IDNA_convert_from_ACE_bounded(buffer, &size, IDNA_LOOKUP_BUFFER_SIZE)) {
        set_first_alias(entry, entry->h_name);
        entry->h_name = buffer;
    }
    return entry;
}
