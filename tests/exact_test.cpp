// SPDX-License-Identifier: MIT
// IDNA_EXACT: a character the code page cannot write as itself fails the
// call instead of becoming the code page's replacement character, alone and
// with the other options, both ways.
#include "idna.h"
#include "punycode.h"
#include "support/conversions_ex.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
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
        // Characters that 932 lacks, never written as similar ones, ASCII
        // among them: the yen sign, not the backslash; the minus sign, not
        // 0x817C, which reads back as the fullwidth hyphen-minus.
        {932, "xn--examplecom-3la.jp", "example?com.jp"},
        {932, "xn--paypallogin-yg8f.com", "paypal?login.com"},
        {932, ace_of({'a', 0x203E, 0x00A2, 0x00A3, 0x00AC, 'b'}), "a????b"},
        {932, ace_of({'a', 0x2014, 0x2016, 0x301C, 'b'}), "a???b"},
        // Private-use code points, which these code pages do not read.
        {932, "xn--ab-t09m", "a?b"},
        {932, ace_of({'a', 0xF8F0, 0xF8F2, 0xF8F3, 'b'}), "a???b"},
        {950, ace_of({'a', 0xF8F8, 'b'}), "a?b"},
        {864, ace_of({'a', 0xF8BE, 0xF8C0, 'b'}), "a??b"},
        {874, ace_of({'a', 0xF8C1, 0xF8C8, 'b'}), "a??b"},
        {1255, ace_of({'a', 0xF88D, 0xF896, 'b'}), "a??b"},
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

// Characters that a code page writes as their canonical equivalent, the
// same on both builds, with and without the options: 1258's Vietnamese
// letters as a base letter and a tone mark, 950's double box drawing as
// Big5's own bytes, 1255's presentation forms as a letter and its points.
TEST(Exact, FromAceWritesCanonicalEquivalents) {
    const struct {
        uint32_t code_page;
        std::string name;
        const char *written;
        bool uts46; // also with IDNA_UTS46, which maps the presentation forms
    } cases[] = {
        {1258, "xn--vit-5kz.vn", "vi\xea\xf2t.vn", true},
        {1258, ace_of({'h', 0xE0, 'n', 0x1ED9, 'i'}), "h\xe0n\xf4\xf2i", true},
        {1258, ace_of({'h', 'u', 0x1EBF}), "hu\xea\xec", true},
        {1258, ace_of({'c', 0x1EA7, 'n', '-', 't', 'h', 0x01A1}), "c\xe2\xccn-th\xf5", true},
        {1258, ace_of({0x0111, 0xE0, 'l', 0x1EA1, 't'}), "\xf0\xe0l\x61\xf2t", true},
        {1258, ace_of({0xE3, 0xEC, 0xF2, 0xF5, 0xFD}), "a\xdei\xcco\xcco\xdey\xec", true},
        {1258, ace_of({'a', 0x0340, 'b'}),
         "a\xcc"
         "b",
         false}, // a singleton, as its NFC
        {950, ace_of({0x2550, 0x255E, 0x2561, 0x256A}), "\xa2\xa4\xa2\xa5\xa2\xa7\xa2\xa6", true},
        {1255, ace_of({0xFB2A, 0xFB2C, 0xFB4B}), "\xf9\xd1\xf9\xcc\xd1\xe5\xc9", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.code_page << ", " << c.name);
        EXPECT_EQ(test::from_ace_r(c.code_page, c.name).name, c.written);
        std::vector<uint32_t> options = {0, IDNA_EXACT};
        if (c.uts46) {
            options.insert(options.end(), {IDNA_UTS46, IDNA_UTS46_DEFAULT | IDNA_EXACT});
        }
        for (const uint32_t with : options) {
            const test::ResultR r = run_ex(false, c.code_page, with, c.name);
            EXPECT_EQ(r.error, IDNA_ERR_OK) << with;
            EXPECT_EQ(r.name, c.written) << with;
        }
        // Read back, the bytes are the same name.
        if (c.uts46) {
            EXPECT_EQ(run_ex(true, c.code_page, IDNA_UTS46, c.written).name, c.name);
        }
    }
}

// Every Vietnamese letter comes back through 1258: written exactly, its
// bytes read back as the same name.
TEST(Exact, VietnameseLettersComeBackThrough1258) {
    std::vector<uint32_t> letters = {0xC3, 0xCC, 0xD2, 0xD5, 0xDD, 0xE3, 0xEC, 0xF2, 0xF5, 0xFD};
    for (uint32_t c = 0x1EA0; c <= 0x1EF9; ++c) {
        letters.push_back(c);
    }
    for (const uint32_t letter : letters) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << letter);
        const test::ResultR exact = run_ex(false, 1258, IDNA_EXACT, ace_of({'a', letter, 'b'}));
        ASSERT_EQ(exact.error, IDNA_ERR_OK);
        // The name as UTS #46 has it: in lower case, as its ACE form reads.
        const test::ResultR ace = run_ex(true, 1258, IDNA_UTS46, exact.name);
        ASSERT_EQ(ace.error, IDNA_ERR_OK);
        const test::ResultR back = run_ex(false, 1258, IDNA_UTS46, ace.name);
        ASSERT_EQ(back.error, IDNA_ERR_OK);
        EXPECT_EQ(run_ex(true, 1258, IDNA_UTS46, back.name).name, ace.name);
        if (letter >= 0x1EA0 && letter % 2 == 1) { // the lower-case letters
            EXPECT_EQ(back.name, exact.name);
            EXPECT_EQ(ace.name, ace_of({'a', letter, 'b'}));
        }
    }
}

// From ACE with IDNA_EXACT a name that is not well-formed in its code page
// is refused, as on the way to ACE; without it, it passes unchanged.
TEST(Exact, FromAceRefusesNamesNotWellFormed) {
    const struct {
        uint32_t code_page;
        const char *name;
    } cases[] = {
        {65001, "a\xC0\x80"
                "b.de"}, // an overlong NUL
        {65001, "a\xED\xA0\x80"
                "b.de"}, // a surrogate
        {65001, "a\xF8\x88\x80\x80\x80"
                "b.de"}, // five bytes
        {65001, "xn--bcher-kva.a\xC0\x80"
                "b"},
        {65001, "a.\xC3"}, // cut short
        {932, "ok.a\x82"}, // a lead byte without its trail byte
        {932, "a\x82.b"},
        {1252, "a\x81"
               "b"}, // a byte 1252 leaves undefined
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.code_page << ", " << c.name);
        const test::ResultR plain = test::from_ace_r(c.code_page, c.name);
        if (plain.error == IDNA_ERR_BAD_CODEPAGE) {
            continue; // Wine 8 lists no 65001
        }
        EXPECT_EQ(plain.error, IDNA_ERR_OK);
        if (!std::string_view(c.name).starts_with("xn--")) {
            EXPECT_EQ(plain.name, c.name);
        }
        EXPECT_EQ(run_ex(true, c.code_page, IDNA_EXACT, c.name).error, IDNA_ERR_SYSTEM);
        for (const uint32_t options : {IDNA_EXACT, IDNA_UTS46, IDNA_UTS46 | IDNA_EXACT}) {
            for (const bool in_place : {false, true}) {
                EXPECT_EQ(run_ex(false, c.code_page, options, c.name, 512, in_place).error,
                          IDNA_ERR_SYSTEM)
                    << options;
            }
        }
    }
    // Well-formed text of the code page passes.
    EXPECT_EQ(run_ex(false, 932, IDNA_EXACT, "ok.a\x82\xa0").name, "ok.a\x82\xa0");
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
