// The library's lookups against the DNS server of the end-to-end runner
// (records in cases.py), which starts this test inside its namespace.
#include "idna.h"
#include "platform/net.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr char untouched[] = "untouched";

struct Lookup : testing::Test {
    char buffer[IDNA_LOOKUP_BUFFER_SIZE];
    static void SetUpTestSuite() {
        uint16_t granted = 0;
        ASSERT_EQ(platform_net_startup(0x0101, granted), 0);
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
    EXPECT_EQ(platform_net_error(), platform_host_not_found);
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
    EXPECT_EQ(platform_net_error(), platform_host_not_found);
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

} // namespace
