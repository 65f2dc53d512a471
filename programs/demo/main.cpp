// SPDX-License-Identifier: MIT
// demo: resolves a host name through its ACE form, or an IPv4 address to
// its name, shown both as the resolver gave it and in the code page.
#include "common/winsock_start.h"
#include "idna.h"
#include "platform/net.h"
#include "platform/platform.h"
#include "platform/program.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Names are handled in buffers of this size, terminating NUL included.
constexpr uint32_t name_capacity = 100;

[[noreturn]] void usage(const char *program) {
    const auto code_page = static_cast<int>(IDNA_default_codepage());
    std::printf("%s [-d] [-c <codepage] hostname | ip-address\n"
                "   -d debug level, \"-dd\" for more details\n"
                "   -c select codepage (active is CP%d)\n",
                program, code_page);
    std::exit(0);
}

// Copies name with its NUL into buffer; false when it does not fit, so that
// a name is never cut.
bool copy_name(char (&buffer)[name_capacity], const char *name) {
    const std::size_t length = strnlen(name, name_capacity);
    if (length == name_capacity) {
        return false;
    }
    std::memcpy(buffer, name, length + 1);
    return true;
}

int print_idna_error() {
    std::printf("IDNA error: %s\n", IDNA_strerror(idna_last_error));
    return -1;
}

// Converts the name to ACE and looks the ACE form up.
int resolve_name(const char (&name)[name_capacity]) {
    char buffer[name_capacity];
    std::strcpy(buffer, name);
    uint32_t size = name_capacity;
    if (!IDNA_convert_to_ACE(buffer, &size)) {
        return print_idna_error();
    }
    if (const hostent *entry = platform::gethostbyname(buffer)) {
        std::printf("%s\n", inet_ntoa(*reinterpret_cast<const in_addr *>(entry->h_addr_list[0])));
    } else {
        std::printf("failed (h_errno %d)\n", platform::net_error());
    }
    return 0;
}

// Looks the address up and shows the entry's name raw and converted.
int resolve_address(uint32_t address) {
    const hostent *entry =
        platform::gethostbyaddr(reinterpret_cast<const char *>(&address), 4, AF_INET);
    if (entry == nullptr) {
        std::printf("failed (code %d)\n", platform::net_error());
        return -1;
    }
    if (entry->h_name == nullptr) {
        std::printf("failed (no name)\n");
        return -1;
    }
    char buffer[name_capacity];
    if (!copy_name(buffer, entry->h_name)) {
        std::puts("");
        std::fflush(stdout);
        std::fprintf(stderr, "demo: the name of the address is longer than %u bytes\n",
                     name_capacity - 1);
        return -1;
    }
    std::printf("raw ACE: \"%s\"\n", buffer);
    uint32_t length = static_cast<uint32_t>(std::strlen(buffer));
    if (!IDNA_convert_from_ACE_bounded(buffer, &length, name_capacity)) {
        return print_idna_error();
    }
    std::printf(" -> \"%.*s\"", static_cast<int>(length), buffer);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    platform::untranslated_stdio();
    platform::arguments(argc, argv);
    const char *program = argv[0];
    uint16_t code_page = 0;
    for (int option; (option = getopt(argc, argv, "c:dh?")) != -1;) {
        switch (option) {
        case 'c':
            code_page = static_cast<uint16_t>(std::atoi(optarg));
            break;
        case 'd':
            ++idna_debug_level;
            break;
        default:
            usage(program);
        }
    }
    if (optind >= argc) {
        usage(program);
    }

    winsock_start();
    if (!IDNA_init(code_page)) {
        std::printf("%s\n", IDNA_strerror(idna_last_error));
        return -1;
    }
    // The operand exactly as typed, in the code page in force.
    std::string operand;
    if (!platform::exact_argument(argv[optind], code_page, operand)) {
        const uint32_t in_force = code_page != 0 ? code_page : platform::ansi_codepage();
        std::fprintf(stderr,
                     "demo: the host name or address has a character that code page %u cannot "
                     "write\n",
                     static_cast<unsigned>(in_force));
        return -1;
    }
    char name[name_capacity];
    if (!copy_name(name, operand.c_str())) {
        std::fprintf(stderr, "demo: host name or address longer than %u bytes\n",
                     name_capacity - 1);
        return -1;
    }
    std::printf("Resolving `%s'...", name);
    std::fflush(stdout);
    const auto address = static_cast<uint32_t>(inet_addr(name));
    return address == INADDR_NONE ? resolve_name(name) : resolve_address(address);
}
