// SPDX-License-Identifier: MIT
// IDNA_EXACT: a character the code page cannot write as itself fails the
// call instead of becoming the code page's replacement character, alone and
// with the other options, both ways.
#include "idna.h"
#include "punycode.h"
#include "support/conversions_ex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::untouched;

test::ResultR run_ex(bool to_ace, uint32_t code_page, uint32_t options, const std::string &name,
                     uint32_t capacity = 512, bool in_place = false) {
    return test::run_ex(to_ace ? IDNA_convert_to_ACE_ex : IDNA_convert_from_ACE_ex, code_page,
                        options, name, capacity, in_place);
}

using test::ace_of;

// From ACE: what the conversion without options writes, with its
// replacement characters, and what IDNA_EXACT makes of it.
TEST(Exact, FromAceFailsWhereTheReplacementWouldStand) {
    const std::string fullwidth =
        ace_of({0xFF45, 0xFF58, 0xFF41, 0xFF4D, 0xFF50, 0xFF4C, 0xFF45}); // "example"
    const struct {
        uint32_t code_page;
        std::string name;
        const char *replaced; // without options
    } cases[] = {
        {1252, "xn--e1afmkfd.example", "??????.example"}, // Cyrillic
        {1252, fullwidth + ".com", "???????.com"},        // no best fit either
        {1252, "ok." + ace_of({0x0100, 'b', 'c'}), "ok.?bc"},
        {1252, ace_of({'a', 0x110000}), "a?"}, // beyond U+10FFFF
        {1252, ace_of({'a', 0xD800}), "a?"},   // a surrogate
        {932, "xn--bcher-kva.jp", "b?cher.jp"},
        {932, "xn--r8jz45g." + ace_of({0x0101}), "\x97\xe1\x82\xa6.?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.code_page << ", " << c.name);
        const test::ResultR plain = test::from_ace_r(c.code_page, c.name);
        EXPECT_EQ(plain.error, IDNA_ERR_OK);
        EXPECT_EQ(plain.name, c.replaced);
        EXPECT_EQ(run_ex(false, c.code_page, 0, c.name).name, c.replaced);
        for (const bool in_place : {false, true}) {
            EXPECT_EQ(run_ex(false, c.code_page, IDNA_EXACT, c.name, 512, in_place).error,
                      IDNA_ERR_SYSTEM);
        }
    }
    // With IDNA_UTS46 the call is exact anyway, with IDNA_EXACT or not.
    for (const uint32_t options : {IDNA_UTS46, IDNA_UTS46 | IDNA_EXACT,
                                   IDNA_UTS46_DEFAULT | IDNA_EXACT, IDNA_UTS46_URL | IDNA_EXACT}) {
        EXPECT_EQ(run_ex(false, 1252, options, "xn--e1afmkfd.example").error, IDNA_ERR_SYSTEM)
            << options;
        EXPECT_EQ(run_ex(false, 932, options, "xn--bcher-kva.jp").error, IDNA_ERR_SYSTEM)
            << options;
    }
}

// What the code page can write comes out as without the option.
TEST(Exact, FromAceWritesWhatTheCodePageHas) {
    const char *const names[] = {"xn--bcher-kva.example", "X.xn--BCHER-KVA.Y", "plain.example",
                                 "xn--x.example",         "a.b.c.d.e.f.g.h.i", "xn--4ca"};
    for (const char *name : names) {
        const test::ResultR plain = test::from_ace_r(1252, name);
        for (const uint32_t capacity : {512u, static_cast<uint32_t>(plain.name.size()),
                                        static_cast<uint32_t>(plain.name.size() + 1)}) {
            SCOPED_TRACE(testing::Message() << name << ", capacity " << capacity);
            const test::ResultR r = test::from_ace_r(1252, name, capacity);
            const test::ResultR exact = run_ex(false, 1252, IDNA_EXACT, name, capacity);
            EXPECT_EQ(exact.error, r.error);
            EXPECT_EQ(exact.name, r.name);
        }
    }
    EXPECT_EQ(run_ex(false, 932, IDNA_EXACT, "xn--r8jz45g.example").name,
              "\x97\xe1\x82\xa6.example");
    EXPECT_EQ(run_ex(false, 1252, IDNA_EXACT | IDNA_UTS46_DEFAULT, "XN--BCHER-KVA.example").name,
              "b\xfc"
              "cher.example");
}

// To ACE the name is taken exactly already: IDNA_EXACT changes nothing,
// alone or with the other options.
TEST(Exact, ToAceIsExactAlready) {
    const char *const names[] = {"b\xfc"
                                 "cher.example",
                                 "B\xdc"
                                 "CHER.Example",
                                 "a\x81"
                                 "b.example", // a byte 1252 leaves undefined
                                 "a\x01\xfc",
                                 "a..b",
                                 "",
                                 "a.b.c.d.e.f.g.h.i"};
    for (const uint32_t code_page : {1252u, 932u}) {
        for (const char *name : names) {
            SCOPED_TRACE(testing::Message() << "code page " << code_page << ", " << name);
            const test::ResultR r = test::to_ace_r(code_page, name);
            const test::ResultR exact = run_ex(true, code_page, IDNA_EXACT, name);
            EXPECT_EQ(exact.error, r.error);
            EXPECT_EQ(exact.name, r.name);
            for (const uint32_t options : {IDNA_UTS46, IDNA_UTS46_DEFAULT, IDNA_UTS46_URL}) {
                const test::ResultR processed = run_ex(true, code_page, options, name);
                const test::ResultR with = run_ex(true, code_page, options | IDNA_EXACT, name);
                EXPECT_EQ(with.error, processed.error) << options;
                EXPECT_EQ(with.name, processed.name) << options;
            }
        }
    }
    EXPECT_EQ(run_ex(true, 932, IDNA_EXACT, "\x82\xa0").error, IDNA_ERR_OK);
    EXPECT_EQ(run_ex(true, 932, IDNA_EXACT, "ok.a\x82").error, IDNA_ERR_SYSTEM);
}

TEST(Exact, TheOptionsItGoesWith) {
    char out[64];
    uint32_t length = untouched;
    for (const uint32_t options :
         {IDNA_EXACT | IDNA_STD3_RULES, IDNA_EXACT | IDNA_TRANSITIONAL, IDNA_EXACT | 0x8000u}) {
        EXPECT_EQ(IDNA_convert_to_ACE_ex(1252, options, "a", out, sizeof out, &length),
                  IDNA_ERR_BAD_OPTIONS)
            << options;
        EXPECT_EQ(IDNA_convert_from_ACE_ex(1252, options, "a", out, sizeof out, &length),
                  IDNA_ERR_BAD_OPTIONS)
            << options;
    }
    EXPECT_EQ(length, untouched);
    EXPECT_EQ(IDNA_convert_from_ACE_ex(1, IDNA_EXACT, "a", out, sizeof out, &length),
              IDNA_ERR_BAD_CODEPAGE);
}

} // namespace
