// SPDX-License-Identifier: MIT
// demo-2: resolves one host name in the console's code page to an IPv4
// address, through its ACE form when the resolver does not know it as typed.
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

[[noreturn]] void usage() {
    std::puts("demo-2 [-d] name");
    std::exit(0);
}

} // namespace

int main(int argc, char **argv) {
    platform::untranslated_stdio();
    platform::arguments(argc, argv);
    int debug_count = 0;
    for (int option; (option = getopt(argc, argv, "dh?")) != -1;) {
        if (option != 'd') {
            usage();
        }
        ++debug_count;
    }
    if (optind >= argc) {
        usage();
    }

    winsock_start();
    // The name exactly as typed, in the code page the library will use.
    std::string operand;
    if (!platform::exact_argument(argv[optind], 0, operand)) {
        std::fprintf(stderr,
                     "demo-2: the host name has a character that code page %u cannot write\n",
                     static_cast<unsigned>(platform::ansi_codepage()));
        return -1;
    }
    const char *name = operand.c_str();
    // The lookup buffer holds the name's ACE form; a name that cannot fit
    // is refused rather than cut.
    if (std::strlen(name) >= IDNA_LOOKUP_BUFFER_SIZE) {
        std::fprintf(stderr, "demo-2: host name longer than %d bytes\n",
                     IDNA_LOOKUP_BUFFER_SIZE - 1);
        return -1;
    }
    std::printf("Resolving `%s'...", name);
    std::fflush(stdout);
    IDNA_init(0);

    char buffer[IDNA_LOOKUP_BUFFER_SIZE] = "";
    idna_debug_level = debug_count;
    idna_trace_hook = std::printf;
    if (const hostent *entry = IDNA_gethostbyname(buffer, name)) {
        std::printf("%s\n", inet_ntoa(*reinterpret_cast<const in_addr *>(entry->h_addr_list[0])));
    } else {
        std::printf("failed (h_errno %d)\n", platform::net_error());
    }
    return 0;
}
