// SPDX-License-Identifier: MIT
// The library's lookups against the DNS server of the end-to-end runner
// (records in cases.py), which starts this test inside its namespace.
#include "idna.h"
#include "platform/net.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/under_wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char untouched[] = "untouched";

struct Lookup : testing::Test {
    char buffer[IDNA_LOOKUP_BUFFER_SIZE];
    static void SetUpTestSuite() {
        uint16_t granted = 0;
        ASSERT_EQ(platform::net_startup(0x0101, granted), 0);
        ASSERT_EQ(IDNA_init(1252), 1);
    }
    void SetUp() override { std::strcpy(buffer, untouched); }
};

std::string first_address(const hostent *entry) {
    return inet_ntoa(*reinterpret_cast<const in_addr *>(entry->h_addr_list[0]));
}

hostent *by_address(char *buffer, const char *dotted) {
    const auto address = static_cast<uint32_t>(inet_addr(dotted));
    return IDNA_gethostbyaddr(buffer, reinterpret_cast<const char *>(&address), 4, AF_INET);
}

TEST_F(Lookup, NameKnownAsTypedLeavesTheBufferAlone) {
    const hostent *entry = IDNA_gethostbyname(buffer, "plain.example");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(first_address(entry), "192.0.2.1");
    EXPECT_STREQ(buffer, untouched);
}

TEST_F(Lookup, NameFoundThroughItsAceFormHasItAsFirstAlias) {
    const hostent *entry = IDNA_gethostbyname(buffer, "b\xFC"
                                                      "cher.example");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(first_address(entry), "192.0.2.2");
    EXPECT_STREQ(buffer, "xn--bcher-kva.example");
    // the resolver gave no alias: the list is the library's, still ended
    ASSERT_NE(entry->h_aliases, nullptr);
    EXPECT_EQ(entry->h_aliases[0], buffer);
    EXPECT_EQ(entry->h_aliases[1], nullptr);
}

TEST_F(Lookup, UnknownNameFailsWithTheResolversError) {
    EXPECT_EQ(IDNA_gethostbyname(buffer, "nobody.example"), nullptr);
    EXPECT_EQ(platform::net_error(), platform::host_not_found);
    EXPECT_STREQ(buffer, "nobody.example");
}

TEST_F(Lookup, NameBeyondTheBufferIsRefusedNotCut) {
    for (const std::size_t length : {std::size_t{512}, std::size_t{600}}) {
        const std::string name(length, 'a');
        idna_last_error = IDNA_ERR_OK;
        EXPECT_EQ(IDNA_gethostbyname(buffer, name.c_str()), nullptr) << length;
        EXPECT_EQ(idna_last_error, IDNA_ERR_NO_ROOM) << length;
        EXPECT_STREQ(buffer, untouched) << length;
    }
}

TEST_F(Lookup, AddressGetsItsLocalNameAndKeepsTheAceOneAsAlias) {
    const hostent *entry = by_address(buffer, "192.0.2.2");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->h_name, buffer);
    EXPECT_STREQ(buffer, "b\xFC"
                         "cher.example");
    ASSERT_NE(entry->h_aliases, nullptr);
    EXPECT_STREQ(entry->h_aliases[0], "xn--bcher-kva.example");
    EXPECT_EQ(entry->h_aliases[1], nullptr);
}

TEST_F(Lookup, AddressWhoseNameDoesNotDecodeComesBackUnchanged) {
    const hostent *entry = by_address(buffer, "192.0.2.9");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->h_name, "xn--x.example");
    EXPECT_NE(entry->h_name, buffer);
    EXPECT_EQ(idna_last_error, IDNA_ERR_PUNYCODE_BAD_INPUT);
}

TEST_F(Lookup, AddressWithoutNameGivesNull) {
    EXPECT_EQ(by_address(buffer, "192.0.2.99"), nullptr);
    EXPECT_EQ(platform::net_error(), platform::host_not_found);
}

// Each thread has its own entry, so each needs its own alias list.
TEST_F(Lookup, AliasListsOfThreadsAreTheirOwn) {
    const hostent *entry = by_address(buffer, "192.0.2.3");
    std::string other_alias;
    std::thread([&] {
        char other[IDNA_LOOKUP_BUFFER_SIZE];
        if (const hostent *mine = by_address(other, "192.0.2.2")) {
            other_alias = mine->h_aliases[0];
        }
    }).join();
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->h_aliases[0], "xn--e1afmkfd.example");
    EXPECT_EQ(other_alias, "xn--bcher-kva.example");
}

// ---- Lookups of both address families --------------------------------

// The runner tells whether its DNS server is up or was stopped.
bool server_stopped() {
    const char *state = std::getenv("IDNA_E2E_SERVER");
    return state != nullptr && std::strcmp(state, "stopped") == 0;
}

enum class Direction { forward, reverse };

// One lookup. Forward: name in the code page, hints' family and flags,
// service and socket type; reverse: address as text, the getnameinfo flags
// and the size of the caller's host buffer. result is what the lookup
// gives: forward, the canonical name when asked for and the addresses,
// sorted; reverse, the host name.
struct AddressCase {
    Direction direction;
    uint16_t code_page;
    const char *input;
    int family;
    int flags;
    uint32_t host_size;
    int error;
    const char *result;
    bool stopped = false; // runs with the server stopped
    const char *service = nullptr;
    int socket_type = SOCK_STREAM;
};

// Windows, and so the native build, tell a name without an address of the
// family asked for (11004, no data) from an unknown one (11001); Wine,
// which maps the lookup onto the C library's, calls both unknown.
int expected_error(const AddressCase &c) {
    return c.error == platform::no_data && test::under_wine() ? platform::host_not_found : c.error;
}

constexpr uint32_t host_buffer = 256;
const std::string cjk_50 = [] {
    std::string name;
    for (int i = 0; i < 50; ++i) {
        name += "\x97\xE1"; // U+4F8B in 932
    }
    return name + ".example";
}();

const std::vector<AddressCase> &address_cases() {
    using enum Direction;
    static const std::vector<AddressCase> cases = {
        // A only, AAAA only, both; the family asked for
        {forward, 1252, "four.example", AF_UNSPEC, 0, 0, 0, "192.0.2.20"},
        {forward, 1252, "six.example", AF_UNSPEC, 0, 0, 0, "2001:db8::21"},
        {forward, 1252, "both.example", AF_UNSPEC, 0, 0, 0, "192.0.2.22 2001:db8::22"},
        {forward, 1252, "both.example", AF_INET, 0, 0, 0, "192.0.2.22"},
        {forward, 1252, "both.example", AF_INET6, 0, 0, 0, "2001:db8::22"},
        {forward, 1252, "four.example", AF_INET6, 0, 0, platform::no_data, ""},
        {forward, 1252, "six.example", AF_INET, 0, 0, platform::no_data, ""},
        // known only in ACE form; the canonical name in the code page
        {forward, 1252, "caf\xE9.example", AF_UNSPEC, 0, 0, 0, "192.0.2.23 2001:db8::23"},
        {forward, 1252, "caf\xE9.example", AF_UNSPEC, AI_CANONNAME, 0, 0,
         "caf\xE9.example 192.0.2.23 2001:db8::23"},
        {forward, 1252, "four.example", AF_INET, AI_CANONNAME, 0, 0, "four.example 192.0.2.20"},
        {forward, 932, "\x97\xE1\x82\xA6.example", AF_INET, AI_CANONNAME, 0, 0,
         "\x97\xE1\x82\xA6.example 192.0.2.5"},
        {forward, 932, cjk_50.c_str(), AF_INET, 0, 0, 0, "192.0.2.8"},
        // its local form is longer than the resolver's ACE text it replaces
        {forward, 932, cjk_50.c_str(), AF_INET, AI_CANONNAME, 0, IDNA_ERR_NO_ROOM, ""},
        // unknown names, the conversion's failure and the resolver's
        {forward, 1252, "nobody.example", AF_UNSPEC, 0, 0, platform::host_not_found, ""},
        {forward, 1252,
         "b\xFC"
         "cherei.example",
         AF_UNSPEC, 0, 0, platform::host_not_found, ""},
        {forward, 1252, "a.b.c.d.e.f.g.h.\xFC", AF_UNSPEC, 0, 0, IDNA_ERR_TOO_MANY_LABELS, ""},
        {forward, 1252, "x.servfail.example", AF_UNSPEC, 0, 0, platform::try_again, ""},
        {forward, 1252, "four.example", 12345, 0, 0, platform::bad_family, ""},
        {forward, 1252, nullptr, AF_UNSPEC, AI_CANONNAME, 0, platform::bad_flags, "", false, "80"},
        {forward, 1252, "four.example", AF_UNSPEC, 0, 0, platform::bad_service, "", false,
         "no-such-service"},
        {forward, 1252, "four.example", AF_UNSPEC, 0, 0, platform::bad_socket_type, "", false, "80",
         12345},
        {forward, 1252, "four.example", AF_UNSPEC, 0, 0, platform::try_again, "", true},
        {forward, 1252, "caf\xE9.example", AF_UNSPEC, 0, 0, platform::try_again, "", true},
        // PTR names in ACE form, of an IPv4 and an IPv6 address
        {reverse, 1252, "192.0.2.20", 0, NI_NAMEREQD, host_buffer, 0, "four.example"},
        {reverse, 1252, "192.0.2.23", 0, NI_NAMEREQD, host_buffer, 0, "caf\xE9.example"},
        {reverse, 1252, "2001:db8::23", 0, NI_NAMEREQD, host_buffer, 0, "caf\xE9.example"},
        {reverse, 1252, "192.0.2.23", 0, NI_NAMEREQD, 13, 0, "caf\xE9.example"},
        {reverse, 1252, "192.0.2.23", 0, NI_NAMEREQD, 12, IDNA_ERR_NO_ROOM, ""},
        // decoded it outgrows its ACE form: fits at its size, fails one byte short
        {reverse, 932, "192.0.2.8", 0, NI_NAMEREQD, 109, 0, cjk_50.c_str()},
        {reverse, 932, "192.0.2.8", 0, NI_NAMEREQD, 108, IDNA_ERR_NO_ROOM, ""},
        {reverse, 1252, "192.0.2.9", 0, NI_NAMEREQD, host_buffer, IDNA_ERR_PUNYCODE_BAD_INPUT, ""},
        {reverse, 1252, "192.0.2.99", 0, NI_NAMEREQD, host_buffer, platform::host_not_found, ""},
        {reverse, 1252, "192.0.2.99", 0, 0, host_buffer, 0, "192.0.2.99"},
        {reverse, 1252, "2001:db8::23", 0, NI_NAMEREQD, host_buffer, platform::try_again, "", true},
    };
    return cases;
}

std::string numeric(const addrinfo *entry) {
    char text[64] = {};
    getnameinfo(entry->ai_addr, static_cast<socklen_t>(entry->ai_addrlen), text, sizeof text,
                nullptr, 0, NI_NUMERICHOST);
    return text;
}

// Forward: the lookup's error, and its canonical name and addresses.
std::pair<int, std::string> resolve(const AddressCase &c) {
    addrinfo hints{};
    hints.ai_family = c.family;
    hints.ai_flags = c.flags;
    hints.ai_socktype = c.socket_type;
    addrinfo *list = nullptr;
    const int error = IDNA_getaddrinfo(c.input, c.service, &hints, &list);
    if (error != 0) {
        return {error, ""};
    }
    std::vector<std::string> addresses;
    for (const addrinfo *entry = list; entry != nullptr; entry = entry->ai_next) {
        addresses.push_back(numeric(entry));
    }
    std::sort(addresses.begin(), addresses.end());
    std::string result = list->ai_canonname != nullptr ? list->ai_canonname : "";
    for (const std::string &address : addresses) {
        result += (result.empty() ? "" : " ") + address;
    }
    freeaddrinfo(list);
    return {error, result};
}

// Reverse, into a host buffer of host_size bytes right before a guard page.
// A failure leaves the buffer as it was.
std::pair<int, std::string> name_of(const char *text, int flags, uint32_t host_size) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo *address = nullptr;
    if (getaddrinfo(text, nullptr, &hints, &address) != 0) {
        return {-1, "bad address in the table"};
    }
    test::GuardedBuffer host(host_size);
    std::memset(host.data, '#', host_size);
    const int error = IDNA_getnameinfo(address->ai_addr, static_cast<int>(address->ai_addrlen),
                                       host.data, host_size, nullptr, 0, flags);
    freeaddrinfo(address);
    if (error != 0) {
        const bool as_it_was =
            std::all_of(host.data, host.data + host_size, [](char c) { return c == '#'; });
        return {error, as_it_was ? "" : "host buffer written"};
    }
    return {error, std::string(host.data, strnlen(host.data, host_size))};
}

struct AddressLookups : testing::Test {
    static void SetUpTestSuite() {
        uint16_t granted = 0;
        ASSERT_EQ(platform::net_startup(0x0202, granted), 0);
    }
};

TEST_F(AddressLookups, Table) {
    const bool stopped = server_stopped();
    int run = 0;
    for (const AddressCase &c : address_cases()) {
        if (c.stopped != stopped) {
            continue;
        }
        ++run;
        SCOPED_TRACE(testing::Message()
                     << (c.direction == Direction::forward ? "forward " : "reverse ") << c.input
                     << " in " << c.code_page);
        ASSERT_EQ(IDNA_init(c.code_page), 1);
        const auto [error, result] =
            c.direction == Direction::forward ? resolve(c) : name_of(c.input, c.flags, c.host_size);
        EXPECT_EQ(error, expected_error(c));
        EXPECT_EQ(result, c.result);
    }
    EXPECT_GT(run, 0);
}

// Several threads resolve the names of the table at once, each checking its
// own answers; under ThreadSanitizer the run shows that the lookups share
// nothing unguarded.
TEST_F(AddressLookups, ThreadsResolveAtOnce) {
    if (server_stopped()) {
        GTEST_SKIP() << "needs the server";
    }
    ASSERT_EQ(IDNA_init(1252), 1);
    std::vector<const AddressCase *> cases;
    for (const AddressCase &c : address_cases()) {
        if (c.direction == Direction::forward && c.code_page == 1252 && !c.stopped) {
            cases.push_back(&c);
        }
    }
    constexpr std::size_t thread_count = 8;
    constexpr std::size_t rounds = 20;
    std::vector<int> mismatches(thread_count);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < rounds * cases.size(); ++i) {
                const AddressCase &c = *cases[(i + t) % cases.size()];
                const auto [error, result] = resolve(c);
                if (error != expected_error(c) || result != c.result) {
                    ++mismatches[t];
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(thread_count, 0));
}

} // namespace
