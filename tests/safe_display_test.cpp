// SPDX-License-Identifier: MIT
// IDNA_SAFE_DISPLAY: names from ACE whose labels are each shown decoded or
// kept in ACE form, in every code page that can write the result, both
// builds; the faults that still fail the call; the look-alike list of the
// header against the one the policy uses.
#include "idna.h"
#include "platform/platform.h"
#include "support/conversions_ex.h"
#include "unicode/safe_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test::untouched;

constexpr uint32_t safe = IDNA_UTS46_DEFAULT | IDNA_SAFE_DISPLAY;
constexpr uint32_t safe_url = IDNA_UTS46_URL | IDNA_SAFE_DISPLAY;
constexpr uint32_t safe_bare = IDNA_UTS46 | IDNA_SAFE_DISPLAY;

using test::in_code_page;

test::ResultR from_ace(uint32_t code_page, uint32_t options, const std::string &name,
                       uint32_t capacity = 512, bool in_place = false) {
    return test::run_ex(IDNA_convert_from_ACE_ex, code_page, options, name, capacity, in_place);
}

const uint32_t code_pages[] = {65001, 1252, 1251, 1253, 1255, 932, 936, 949};

struct Case {
    const char *name; // ASCII, or UTF-8 written in the code page of the run
    uint32_t options;
    const char *shown; // UTF-8
};

// Runs each case in every code page that can write both its name and what
// is shown, apart and in place; each case must run somewhere on this build
// unless anywhere is false.
void run_table(const std::vector<Case> &cases, bool anywhere = true) {
    for (const Case &c : cases) {
        int runs = 0;
        for (const uint32_t code_page : code_pages) {
            std::string name;
            std::string shown;
            if (!in_code_page(code_page, c.name, name) ||
                !in_code_page(code_page, c.shown, shown)) {
                continue;
            }
            ++runs;
            SCOPED_TRACE(testing::Message() << "code page " << code_page << ", \"" << c.name
                                            << "\", options 0x" << std::hex << c.options);
            for (const bool in_place : {false, true}) {
                const test::ResultR r = from_ace(code_page, c.options, name, 512, in_place);
                EXPECT_EQ(r.error, IDNA_ERR_OK) << "in place " << in_place;
                EXPECT_EQ(r.name, shown) << "in place " << in_place;
                // IDNA_EXACT changes nothing: the result is exact anyway.
                EXPECT_EQ(from_ace(code_page, c.options | IDNA_EXACT, name, 512, in_place).name,
                          shown);
            }
        }
        EXPECT_TRUE(runs > 0 || !anywhere)
            << "no code page here writes \"" << c.name << "\" and \"" << c.shown << "\"";
    }
}

// Names whose labels, or some of them, must be kept in ACE form.
TEST(SafeDisplay, KeptInAceForm) {
    run_table({
        // mixed scripts: a Cyrillic a in a Latin name, Latin with Greek
        {"xn--pple-43d.com", safe, "xn--pple-43d.com"},
        {"XN--PPLE-43D.Com", safe_bare, "xn--pple-43d.com"},
        {"xn--e1argc3h.com", safe, "xn--e1argc3h.com"}, // Latin c in Cyrillic "scope"
        {"xn--a-1lb.example", safe_url, "xn--a-1lb.example"},
        // typed as Unicode rather than ACE: its ACE form
        {"\u0430pple.com", safe, "xn--pple-43d.com"},
        {"\u0410PPLE.com", safe, "xn--pple-43d.com"},
        // whole-script look-alikes of Latin names under a Latin zone
        {"xn--80ak6aa92e.com", safe, "xn--80ak6aa92e.com"}, // "apple" in Cyrillic
        {"xn--80a5ak.com", safe, "xn--80a5ak.com"},         // "pay"
        {"xn--g1aoa.com", safe, "xn--g1aoa.com"},           // "3oo": a digit look-alike
        {"xn--mxaqk.example", safe, "xn--mxaqk.example"},   // "vai" in Greek
        {"xn--80a5ak.xn--mxaqk", safe, "xn--80a5ak.\u03bd\u03b1\u03b9"}, // a Greek zone
        // only the unsafe label stays in ACE form
        {"xn--pple-43d.xn--bcher-kva.de", safe, "xn--pple-43d.b\u00fccher.de"},
        // Hangul with Hiragana, and Han with Bopomofo and Hiragana
        {"xn--l8j3288aibza.example", safe, "xn--l8j3288aibza.example"},
        {"xn--l8j6vj63ehxu.example", safe, "xn--l8j6vj63ehxu.example"},
        // digits of two decimal systems
        {"xn--1-tud0w.example", safe, "xn--1-tud0w.example"},
        // invalid labels: bad Punycode, not in NFC, a disallowed character,
        // a bidi violation, the hyphen rules; the others are shown
        {"xn--x.xn--bcher-kva.de", safe, "xn--x.b\u00fccher.de"},
        {"xn--bucher-xyd.example", safe, "xn--bucher-xyd.example"},
        {"xn--a-so7g.xn--bcher-kva", safe_bare, "xn--a-so7g.b\u00fccher"},
        {"xn--a-zhc.example", safe, "xn--a-zhc.example"},    // and Hebrew with Latin
        {"xn--1-0hc.example", safe, "xn--1-0hc.example"},    // starts with a digit
        {"xn--1-0hc.example", safe_bare, "1\u05d0.example"}, // not checked without CheckBidi
        {"xn---bcher-4ya.de", safe, "xn---bcher-4ya.de"},
        {"xn---bcher-4ya.de", safe_url, "-b\u00fccher.de"},
        {"-abc.xn--bcher-kva", safe, "-abc.b\u00fccher"},
        {"a_b.xn--bcher-kva", safe, "a_b.b\u00fccher"},
        // a label that decodes to a control character (a terminal's CSI)
        {"xn--xy-lca.example", safe, "xn--xy-lca.example"},
        // typed as Unicode and invalid: the ACE form of what it holds
        {"\u05d0a.example", safe, "xn--a-zhc.example"},
    });
}

// Labels that the code page cannot write stay in ACE form, the others are
// shown.
TEST(SafeDisplay, KeptWhereTheCodePageCannotWriteIt) {
    const struct {
        uint32_t code_page;
        const char *name;
        const char *shown; // UTF-8
    } cases[] = {
        {1252, "xn--e1afmkfd.example", "xn--e1afmkfd.example"},
        {1252, "xn--e1afmkfd.xn--bcher-kva.de", "xn--e1afmkfd.b\u00fccher.de"},
        {1252, "xn--e1afmkfd.xn--p1ai", "xn--e1afmkfd.xn--p1ai"},
        {932, "xn--bcher-kva.jp", "xn--bcher-kva.jp"},
        {932, "xn--bcher-kva.xn--r8jz45g", "xn--bcher-kva.\u4f8b\u3048"},
        {932, "xn--fiq228c.xn--3e0bk47br7k", "\u4e2d\u6587.xn--3e0bk47br7k"},
        // 1251 lacks the palochka; the zone is shown
        {1251, "xn--80ak6aa92e.xn--p1ai", "xn--80ak6aa92e.\u0440\u0444"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.code_page << ", " << c.name);
        std::string shown;
        ASSERT_TRUE(in_code_page(c.code_page, c.shown, shown));
        for (const uint32_t options : {safe, safe_url, safe | IDNA_EXACT}) {
            EXPECT_EQ(from_ace(c.code_page, options, c.name).name, shown) << options;
        }
        // Without IDNA_SAFE_DISPLAY the call fails.
        EXPECT_EQ(from_ace(c.code_page, IDNA_UTS46_DEFAULT, c.name).error, IDNA_ERR_SYSTEM);
    }
    // A code page that writes Cyrillic: Shift JIS.
    std::string shown;
    ASSERT_TRUE(in_code_page(932, "\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444", shown));
    EXPECT_EQ(from_ace(932, safe, "xn--e1afmkfd.xn--p1ai").name, shown);
}

// Names that must be shown.
TEST(SafeDisplay, Shown) {
    run_table({
        {"xn--bcher-kva.de", safe, "b\u00fccher.de"}, // German
        {"XN--BCHER-KVA.DE", safe, "b\u00fccher.de"}, // in any case
        {"b\u00fccher.de", safe, "b\u00fccher.de"},   // typed as Unicode
        {"xn--e1afmkfd.xn--p1ai", safe, "\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444"},
        {"xn--e1afmkfd.xn--p1ai.", safe, "\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444."},
        {"xn--e1afmkfd.com", safe, "\u043f\u0440\u0438\u043c\u0435\u0440.com"}, // not look-alikes
        {"xn--f1a7c.com", safe, "\u0451\u0436.com"},
        // look-alikes under a zone of their own script
        {"xn--80a5ak.xn--p1ai", safe, "\u0440\u0430\u0443.\u0440\u0444"},
        {"xn--mxaqk.xn--qxam", safe, "\u03bd\u03b1\u03b9.\u03b5\u03bb"},
        // Greek, Japanese (kanji and kana), Korean, Chinese, Hebrew
        {"xn--hxargifdar.xn--qxam", safe,
         "\u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.\u03b5\u03bb"},
        {"xn--hxargifdar.com", safe, "\u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.com"},
        {"xn--nckya0bk5909dcvb2w6i.jp", safe, "\u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8.jp"},
        {"xn--r8jz45g.example", safe, "\u4f8b\u3048.example"},
        {"xn--3e0bk47br7k.kr", safe, "\ud55c\uad6d\uc5b4.kr"},
        {"xn--fiq228c.cn", safe, "\u4e2d\u6587.cn"},
        {"xn--9dbne9b.il", safe, "\u05e9\u05dc\u05d5\u05dd.il"},
        // Latin with Han, with Han and kana, with Han and Hangul, Han with
        // Bopomofo
        {"xn--abc-s08fl0d.jp", safe, "\u65e5\u672cabc.jp"},
        {"xn--abc-o73b4fvb9jyka3rse4582bhk5c.jp", safe,
         "\u6771\u4eac\u3072\u3089\u304c\u306a\u30ab\u30bf\u30ab\u30caabc.jp"},
        {"xn--abc-lt8lk11n.kr", safe, "\ud55c\uad6dabc.kr"},
        {"xn--wgv71au55mln7a.kr", safe, "\u65e5\u672c\ud55c\uad6d.kr"},
        {"xn--5ekc105thxu.tw", safe, "\u4e2d\u6587\u3105\u3106.tw"},
        // ASCII names as they are, in lower case
        {"EXAMPLE.com", safe, "example.com"},
        {"a..b", safe_url, "a..b"},
    });
    // The example of the header: of these code pages only UTF-8 writes the
    // palochka, and Wine 8 lists no 65001.
    run_table({{"xn--80ak6aa92e.xn--p1ai", safe, "\u0430\u0440\u0440\u04cf\u0435.\u0440\u0444"}},
              false);
}

// What fails the call even so: faults of the name rather than of a label.
TEST(SafeDisplay, FaultsOfTheNameFailTheCall) {
    const struct {
        uint32_t options;
        std::string name;
        int32_t error;
    } cases[] = {
        {safe, "a\x01.xn--e1afmkfd", IDNA_ERR_CONTROL_CHARACTER},
        {safe, "a..b", IDNA_ERR_EMPTY_LABEL},
        {safe, "xn--pple-43d..com", IDNA_ERR_EMPTY_LABEL},
        {safe, "-a..com", IDNA_ERR_EMPTY_LABEL},
        {safe, "", IDNA_ERR_EMPTY_LABEL},
        {safe_url, std::string(IDNA_UTS46_MAX_INPUT + 1, 'a'), IDNA_ERR_NAME_TOO_LONG},
        {safe_url, "xn--pple-43d." + std::string(IDNA_UTS46_MAX_INPUT, 'a'),
         IDNA_ERR_NAME_TOO_LONG},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(from_ace(1252, c.options, c.name, 4096).error, c.error) << c.name;
    }
    EXPECT_EQ(from_ace(1, safe, "xn--bcher-kva").error, IDNA_ERR_BAD_CODEPAGE);
    // An empty label without VerifyDnsLength is shown as one.
    EXPECT_EQ(from_ace(1252, safe_url, "xn--pple-43d..com").name, "xn--pple-43d..com");
}

// Only from ACE, and only with IDNA_UTS46.
TEST(SafeDisplay, TheOptionsItGoesWith) {
    char out[64];
    uint32_t length = untouched;
    for (const uint32_t options :
         {IDNA_SAFE_DISPLAY, IDNA_SAFE_DISPLAY | IDNA_EXACT, IDNA_SAFE_DISPLAY | IDNA_CHECK_BIDI}) {
        EXPECT_EQ(
            IDNA_convert_from_ACE_ex(1252, options, "xn--bcher-kva", out, sizeof out, &length),
            IDNA_ERR_BAD_OPTIONS)
            << options;
    }
    for (const uint32_t options : {safe, safe_url, safe_bare, IDNA_SAFE_DISPLAY}) {
        EXPECT_EQ(IDNA_convert_to_ACE_ex(1252, options,
                                         "b\xfc"
                                         "cher",
                                         out, sizeof out, &length),
                  IDNA_ERR_BAD_OPTIONS)
            << options;
    }
    EXPECT_EQ(length, untouched);
}

// Nothing is written at or past the capacity; a result that fits exactly
// is given whole, whether its labels are decoded or kept.
TEST(SafeDisplay, CapacityIsExact) {
    for (const auto &[name, result] :
         {std::pair{"xn--pple-43d.xn--bcher-kva.de", "xn--pple-43d.b\xfc"
                                                     "cher.de"},
          {"XN--E1AFMKFD.de", "xn--e1afmkfd.de"},
          {"b\xdc"
           "cher.xn--e1afmkfd",
           "b\xfc"
           "cher.xn--e1afmkfd"}}) {
        SCOPED_TRACE(name);
        const auto size = static_cast<uint32_t>(std::string(result).size());
        for (uint32_t capacity = 0; capacity <= size + 1; ++capacity) {
            std::string buffer(size + 16, '#');
            uint32_t length = untouched;
            const int32_t error =
                IDNA_convert_from_ACE_ex(1252, safe, name, buffer.data(), capacity, &length);
            EXPECT_EQ(buffer.substr(capacity), std::string(size + 16 - capacity, '#'))
                << "capacity " << capacity;
            if (capacity <= size) {
                EXPECT_EQ(error, IDNA_ERR_NO_ROOM) << "capacity " << capacity;
                EXPECT_EQ(length, untouched);
            } else {
                EXPECT_EQ(error, IDNA_ERR_OK);
                EXPECT_STREQ(buffer.c_str(), result);
                EXPECT_EQ(length, size);
            }
        }
    }
}

// The look-alikes that idna.h lists, "U+0430 a, 0431 6, ...", are the ones
// the policy knows, and no other letter of the two scripts is one.
TEST(SafeDisplay, TheHeaderListsTheLookAlikes) {
    const char *const header = std::getenv("IDNA_HEADER");
    ASSERT_NE(header, nullptr) << "IDNA_HEADER names idna.h";
    std::ifstream file(header);
    ASSERT_TRUE(file) << "cannot read " << header;
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    const std::size_t start = all.find("The look-alikes, lower case");
    const std::size_t end = all.find("Faults that are not about one label");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // Each entry: four hexadecimal digits, a space, one letter or digit.
    std::vector<std::pair<char32_t, char32_t>> listed;
    const std::string list = all.substr(start, end - start);
    for (std::size_t at = 0; at + 6 <= list.size(); ++at) {
        const std::string hex = list.substr(at, 4);
        if (hex.find_first_not_of("0123456789ABCDEF") == std::string::npos &&
            (at == 0 || list[at - 1] == ' ' || list[at - 1] == '+') && list[at + 4] == ' ' &&
            std::isalnum(static_cast<unsigned char>(list[at + 5])) &&
            (at + 6 == list.size() || list[at + 6] == ',' || list[at + 6] == '\n')) {
            listed.emplace_back(static_cast<char32_t>(std::stoul(hex, nullptr, 16)),
                                static_cast<char32_t>(list[at + 5]));
        }
    }
    EXPECT_GT(listed.size(), 50u);
    std::sort(listed.begin(), listed.end());
    std::vector<std::pair<char32_t, char32_t>> known;
    for (char32_t c = 0x0370; c < 0x0530; ++c) {
        if (const char32_t latin = idna::safe_display::lookalike_of(c)) {
            known.emplace_back(c, latin);
        }
    }
    EXPECT_EQ(listed, known);
}

} // namespace
