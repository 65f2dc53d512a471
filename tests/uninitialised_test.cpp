// SPDX-License-Identifier: MIT
// A process that never calls IDNA_init: the re-entrant functions work in
// it, write no trace and leave idna_last_error as it was, while the legacy
// ones refuse to convert. (A test executable of its own, since every other
// one initialises the library.)
#include "idna.h"
#include "support/conversions.h"
#include "support/trace_capture.h"

#include <gtest/gtest.h>

namespace {

TEST(Uninitialised, ReentrantConversionsNeedNoInit) {
    constexpr int32_t earlier = IDNA_ERR_PUNYCODE_OVERFLOW;
    idna_last_error = earlier;
    test::TraceScope scope(3);

    const struct {
        uint32_t code_page;
        const char *name;
        const char *ace;
    } cases[] = {
        {1252,
         "X.b\xFC"
         "cher.Y",
         "X.xn--bcher-kva.Y"},
        {932, "www.\x83\x65\x83\x58\x83\x67.jp", "www.xn--zckzah.jp"},
        {0, "plain.example", "plain.example"},
    };
    for (const auto &c : cases) {
        const test::ResultR ace = test::to_ace_r(c.code_page, c.name);
        EXPECT_EQ(ace.error, IDNA_ERR_OK) << c.name;
        EXPECT_EQ(ace.name, c.ace);
        const test::ResultR back = test::from_ace_r(c.code_page, c.ace, 512, true);
        EXPECT_EQ(back.error, IDNA_ERR_OK) << c.ace;
        EXPECT_EQ(back.name, c.name);
    }
    // Failures too leave the variable alone.
    EXPECT_EQ(test::from_ace_r(1252, "xn--bcher-kv").error, IDNA_ERR_PUNYCODE_BAD_INPUT);
    EXPECT_EQ(test::to_ace_r(1252, "a.b", 3).error, IDNA_ERR_NO_ROOM);
    EXPECT_EQ(test::to_ace_r(1, "a").error, IDNA_ERR_BAD_CODEPAGE);
    EXPECT_EQ(idna_last_error, earlier);
    EXPECT_TRUE(test::trace_calls.empty());

    // The legacy functions, which need IDNA_init, refuse.
    EXPECT_EQ(test::to_ace("a.b").ok, 0);
    EXPECT_EQ(idna_last_error, IDNA_ERR_NOT_INITIALISED);
}

} // namespace
