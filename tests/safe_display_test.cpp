// SPDX-License-Identifier: MIT
// IDNA_SAFE_DISPLAY: names from ACE whose labels are each shown decoded or
// kept in ACE form, in every code page that can write the result, both
// builds; each rule of the policy with a spoof it stops and a word it lets
// through; the faults that still fail the call; protected names.
#include "idna.h"
#include "platform/platform.h"
#include "support/conversions_ex.h"
#include "unicode/safe_display.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <thread>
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

// Whether this build has UTF-8, which writes every case (Wine 8 lists no
// 65001): where it has, each case must run.
bool has_utf8() {
    std::string text;
    return in_code_page(65001, "a", text);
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
        {"xn--mxaqk.example", safe, "xn--mxaqk.example"},   // "vai" in Greek
        // a Greek label that is no listed zone vouches for nothing
        {"xn--80a5ak.xn--mxaqk", safe, "xn--80a5ak.xn--mxaqk"},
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
        // Latin with Han, with Han and kana, with Han and Hangul (Han with
        // Bopomofo is kept: Bopomofo is not Allowed)
        {"xn--abc-s08fl0d.jp", safe, "\u65e5\u672cabc.jp"},
        {"xn--abc-o73b4fvb9jyka3rse4582bhk5c.jp", safe,
         "\u6771\u4eac\u3072\u3089\u304c\u306a\u30ab\u30bf\u30ab\u30caabc.jp"},
        {"xn--abc-lt8lk11n.kr", safe, "\ud55c\uad6dabc.kr"},
        {"xn--wgv71au55mln7a.kr", safe, "\u65e5\u672c\ud55c\uad6d.kr"},
        {"xn--5ekc105thxu.tw", safe, "xn--5ekc105thxu.tw"},
        // ASCII names as they are, in lower case
        {"EXAMPLE.com", safe, "example.com"},
        {"a..b", safe_url, "a..b"},
    });
    // The example of the header: of these code pages only UTF-8 writes the
    // palochka, and Wine 8 lists no 65001.
    run_table({{"xn--80ak6aa92e.xn--p1ai", safe, "\u0430\u0440\u0440\u04cf\u0435.\u0440\u0444"}},
              false);
}

// Each rule: names it keeps in ACE form, and beside them legitimate names
// it lets through.
TEST(SafeDisplay, EachRuleStopsItsSpoofs) {
    run_table(
        {
            // Identifier status: U+0261 script g, U+01C0 dental click, U+00DF
            // sharp s is Allowed (from ACE, as a deviation it stays)
            {"xn--oogle-qmc.com", safe, "xn--oogle-qmc.com"},
            {"xn--googe-8tb.com", safe, "xn--googe-8tb.com"},
            {"xn--bcher-kva.de", safe, "b\u00fccher.de"},
            {"xn--zca.de", safe, "\u00df.de"},
            // Nothing invisible: U+2800 braille blank, two ZWJ that are in no
            // context (also without CheckJoiners); ZWNJ in Persian, ZWJ after
            // a virama
            {"xn--6ii.com", safe, "xn--6ii.com"},
            {"xn--google-pf0cb.com", safe_bare, "xn--google-pf0cb.com"},
            {"xn--google-pf0cb.com", safe_url, "xn--google-pf0cb.com"},
            {"xn--mgbn2ecje63gr19l.ir", safe_bare,
             "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645.ir"},
            {"xn--11b2ezcw70k.in", safe_bare, "\u0915\u094d\u200d\u0937.in"},
            // Whole-script look-alikes: Cyrillic "apple", Armenian "gooq",
            // Cherokee "APPLE", Lisu "GOOGLE", Greek "vai", under Latin zones, and
            // under one that no registry lists or that is the label itself
            {"xn--80ak6aa92e.com", safe, "xn--80ak6aa92e.com"},
            {"xn--vbbala.com", safe, "xn--vbbala.com"},
            {"xn--g9de3mpaa.org", safe, "xn--g9de3mpaa.org"},
            {"xn--9l8aa7aydma.com", safe, "xn--9l8aa7aydma.com"},
            {"www.xn--80ak6aa92e", safe, "www.xn--80ak6aa92e"},
            {"xn--80ak6aa92e.xn--80ak6aa92e", safe, "xn--80ak6aa92e.xn--80ak6aa92e"},
            {"xn--80ak6aa92e.xn--mxaqk", safe, "xn--80ak6aa92e.xn--mxaqk"},
            // ... and shown under a zone of their script, ASCII or listed, and
            // words of the script that are no look-alikes, under any zone
            {"xn--80ak6aa92e.ru", safe, "\u0430\u0440\u0440\u04cf\u0435.ru"},
            {"xn--vbbala.am", safe, "\u0581\u0585\u0585\u0581.am"},
            {"xn--mxaqk.gr", safe, "\u03bd\u03b1\u03b9.gr"},
            {"xn--mxaqk.xn--qxam", safe, "\u03bd\u03b1\u03b9.\u03b5\u03bb"},
            {"xn--80ab2al.com", safe, "\u0431\u0430\u043d\u043a.com"},
            {"xn--80adxhks.com", safe, "\u043c\u043e\u0441\u043a\u0432\u0430.com"},
            {"xn--e1aoddhq.ru", safe, "\u0440\u0435\u043c\u043e\u043d\u0442.ru"},
            // Mixed-script confusables: U+3007 for o among Latin; Latin with
            // kanji that reads as none
            {"xn--ggle-gx3ca.com", safe, "xn--ggle-gx3ca.com"},
            {"xn--abc-s08fl0d.jp", safe, "\u65e5\u672cabc.jp"},
            // Marks: dot above on i, an acute twice; one acute, two marks of
            // Vietnamese
            {"xn--baidu-9fd.com", safe, "xn--baidu-9fd.com"},
            {"xn--caf-dma49x.fr", safe, "xn--caf-dma49x.fr"},
            {"xn--caf-dma.fr", safe, "caf\u00e9.fr"},
            {"xn--vit-5kz.vn", safe, "vi\u1ec7t.vn"},
            // Digits: Bengali fours that read as eights, two decimal systems; a
            // Bengali word
            {"xn--47baa.net", safe, "xn--47baa.net"},
            {"xn--1-w6d.com", safe, "xn--1-w6d.com"},
            {"xn--54b7fta0cc.com", safe, "\u09ac\u09be\u0982\u09b2\u09be.com"},
            // Kana: no between Latin letters, a prolonged sound mark first,
            // a middle dot beside Latin; the same marks among Japanese
            {"xn--paypallogin-7e5j.com", safe, "xn--paypallogin-7e5j.com"},
            {"xn--abc-ss4b.jp", safe, "xn--abc-ss4b.jp"},
            {"xn--ab-3n4a.jp", safe, "xn--ab-3n4a.jp"},
            {"xn--fdkl2l.jp", safe, "\u30ce\u30fc\u30c8.jp"},
            {"xn--lcka3d1b0q.jp", safe, "\u30ab\u30bf\u30ab\u30ca\u30fc.jp"},
            {"xn--veku70g9fh8zo288c.jp", safe, "\u6771\u4eac\u30fb\u5927\u962a.jp"},
        },
        has_utf8());
}

// Words of many scripts, under their own zones and under .com.
TEST(SafeDisplay, WordsOfEachScriptAreShown) {
    run_table(
        {
            {"xn--e1afmkfd.xn--p1ai", safe, "\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444"},
            {"xn--e1afmkfd.com", safe, "\u043f\u0440\u0438\u043c\u0435\u0440.com"},
            {"xn--80aikifvh.xn--j1amh", safe,
             "\u043f\u0440\u0438\u043a\u043b\u0430\u0434.\u0443\u043a\u0440"},
            {"xn--80aikifvh.com", safe, "\u043f\u0440\u0438\u043a\u043b\u0430\u0434.com"},
            {"xn--hxargifdar.gr", safe, "\u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.gr"},
            {"xn--hxargifdar.com", safe, "\u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.com"},
            {"xn--y9aaa1d0ai1cq.am", safe, "\u0570\u0561\u0575\u0561\u057d\u057f\u0561\u0576.am"},
            {"xn--y9aaa1d0ai1cq.com", safe, "\u0570\u0561\u0575\u0561\u057d\u057f\u0561\u0576.com"},
            {"xn--lodamdjuvtg5b.ge", safe,
             "\u10e1\u10d0\u10e5\u10d0\u10e0\u10d7\u10d5\u10d4\u10da\u10dd.ge"},
            {"xn--lodamdjuvtg5b.com", safe,
             "\u10e1\u10d0\u10e5\u10d0\u10e0\u10d7\u10d5\u10d4\u10da\u10dd.com"},
            {"xn--fiq228c.cn", safe, "\u4e2d\u6587.cn"},
            {"xn--fiq228c.com", safe, "\u4e2d\u6587.com"},
            {"xn--wgv71a119e.jp", safe, "\u65e5\u672c\u8a9e.jp"},
            {"xn--wgv71a119e.com", safe, "\u65e5\u672c\u8a9e.com"},
            {"xn--3e0bk47br7k.kr", safe, "\ud55c\uad6d\uc5b4.kr"},
            {"xn--3e0bk47br7k.com", safe, "\ud55c\uad6d\uc5b4.com"},
            {"xn--mgbh0fb.xn--wgbh1c", safe, "\u0645\u062b\u0627\u0644.\u0645\u0635\u0631"},
            {"xn--mgbh0fb.com", safe, "\u0645\u062b\u0627\u0644.com"},
            {"xn--9dbne9b.il", safe, "\u05e9\u05dc\u05d5\u05dd.il"},
            {"xn--9dbne9b.com", safe, "\u05e9\u05dc\u05d5\u05dd.com"},
            {"xn--j2bd4cyah0f.xn--h2brj9c", safe,
             "\u0939\u093f\u0928\u094d\u0926\u0940.\u092d\u093e\u0930\u0924"},
            {"xn--j2bd4cyah0f.com", safe, "\u0939\u093f\u0928\u094d\u0926\u0940.com"},
            {"xn--o3cw4h.th", safe, "\u0e44\u0e17\u0e22.th"},
            {"xn--o3cw4h.com", safe, "\u0e44\u0e17\u0e22.com"},
        },
        has_utf8());
}

// A space, which only the STD3 rules refuse, keeps a label in ACE form: the
// same as the way to ACE gives it.
TEST(SafeDisplay, WhiteSpaceIsNotShown) {
    const char *const name = "b\xfc cher.de";
    char ace[64];
    uint32_t length = 0;
    ASSERT_EQ(IDNA_convert_to_ACE_ex(1252, IDNA_UTS46, name, ace, sizeof ace, &length),
              IDNA_ERR_OK);
    EXPECT_EQ(from_ace(1252, IDNA_UTS46, ace).name, name);
    const test::ResultR r = from_ace(1252, safe_bare, ace);
    EXPECT_EQ(r.error, IDNA_ERR_OK);
    EXPECT_EQ(r.name, ace);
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

// IDNA_display_name with protected names: a label that passes for a
// protected one is kept in ACE form, the protected name itself and other
// names are shown as IDNA_SAFE_DISPLAY shows them.
TEST(SafeDisplay, ProtectedNames) {
    // Built in one code page, used in any: the skeletons are of code points.
    const char *const names[] = {"Google.com", "paypal", "apple",
                                 "b\xfc"
                                 "cher.example."};
    int32_t error = -1;
    IDNA_display *const display = IDNA_display_new(1252, names, 4, &error);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(error, IDNA_ERR_OK);
    const struct {
        const char *name;
        const char *shown; // UTF-8
    } cases[] = {
        // a mark, the dotless i, Cyrillic under its own zone, a Greek
        // omicron under a Greek zone
        {"xn--googl-fsa.com", "xn--googl-fsa.com"},
        {"xn--paypa-r4a.com", "xn--paypa-r4a.com"},
        {"www.xn--paypa-r4a.de", "www.xn--paypa-r4a.de"},
        {"xn--80ak6aa92e.xn--p1ai", "xn--80ak6aa92e.\u0440\u0444"},
        {"xn--gogle-rce.gr", "xn--gogle-rce.gr"},
        // "google.com" is protected as two labels: "googlé" elsewhere is
        // shown, and so is another label beside it
        {"xn--googl-fsa.de", "googl\u00e9.de"},
        {"google.com", "google.com"},
        {"xn--bcher-kva.example", "b\u00fccher.example"},
        {"xn--bcher-kva.de", "b\u00fccher.de"},
        {"xn--bcher-mgb.example", "xn--bcher-mgb.example"},
        {"apple.xn--p1ai", "apple.\u0440\u0444"},
        // and what the policy keeps stays kept
        {"xn--80ak6aa92e.com", "xn--80ak6aa92e.com"},
    };
    for (const auto &c : cases) {
        int runs = 0;
        for (const uint32_t code_page : code_pages) {
            std::string shown;
            if (!in_code_page(code_page, c.shown, shown)) {
                continue;
            }
            ++runs;
            SCOPED_TRACE(testing::Message() << "code page " << code_page << ", " << c.name);
            char out[256];
            uint32_t length = untouched;
            EXPECT_EQ(IDNA_display_name(display, code_page, IDNA_UTS46_DEFAULT, c.name, out,
                                        sizeof out, &length),
                      IDNA_ERR_OK);
            EXPECT_EQ(std::string(out, length == untouched ? 0 : length), shown);
            // Without the names: IDNA_SAFE_DISPLAY alone.
            EXPECT_EQ(IDNA_display_name(nullptr, code_page, IDNA_UTS46_DEFAULT, c.name, out,
                                        sizeof out, &length),
                      IDNA_ERR_OK);
            EXPECT_EQ(std::string(out, length), from_ace(code_page, safe, c.name).name);
        }
        EXPECT_GT(runs, 0) << c.name;
    }
    // Threads share the object.
    std::vector<std::thread> threads;
    std::vector<std::string> shown(4);
    for (std::size_t t = 0; t < shown.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                char out[64];
                uint32_t length = 0;
                IDNA_display_name(display, 1252, IDNA_UTS46_DEFAULT, "xn--paypa-r4a.com", out,
                                  sizeof out, &length);
                shown[t] = std::string(out, length);
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(shown, std::vector<std::string>(4, "xn--paypa-r4a.com"));
    // Its options: IDNA_UTS46 at least, and never to ACE bits.
    char out[64];
    uint32_t length = untouched;
    EXPECT_EQ(IDNA_display_name(display, 1252, 0, "xn--bcher-kva", out, sizeof out, &length),
              IDNA_ERR_BAD_OPTIONS);
    EXPECT_EQ(IDNA_display_name(display, 1252, IDNA_CHECK_BIDI, "a", out, sizeof out, &length),
              IDNA_ERR_BAD_OPTIONS);
    EXPECT_EQ(length, untouched);
    IDNA_display_free(display);
    IDNA_display_free(nullptr);
}

// What IDNA_display_new refuses, each with its code and no object.
TEST(SafeDisplay, ProtectedNamesThatAreRefused) {
    const struct {
        uint32_t code_page;
        const char *name;
        int32_t error;
    } cases[] = {
        {1, "google", IDNA_ERR_BAD_CODEPAGE},  {1252, "", IDNA_ERR_EMPTY_LABEL},
        {1252, "a..b", IDNA_ERR_EMPTY_LABEL},  {1252, ".a", IDNA_ERR_EMPTY_LABEL},
        {1252, "xn--x", IDNA_ERR_INVALID_ACE}, {1252, "a\x01", IDNA_ERR_CONTROL_CHARACTER},
        {20127, "b\xfc", IDNA_ERR_SYSTEM},
    };
    for (const auto &c : cases) {
        int32_t error = IDNA_ERR_OK;
        const char *const names[] = {"paypal", c.name};
        EXPECT_EQ(IDNA_display_new(c.code_page, names, 2, &error), nullptr) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // error may be null
        EXPECT_EQ(IDNA_display_new(c.code_page, names, 2, nullptr), nullptr) << c.name;
    }
    std::string labels;
    for (int i = 0; i < 129; ++i) {
        labels += "a.";
    }
    const char *const long_name[] = {labels.c_str()};
    int32_t error = IDNA_ERR_OK;
    EXPECT_EQ(IDNA_display_new(1252, long_name, 1, &error), nullptr);
    EXPECT_EQ(error, IDNA_ERR_NAME_TOO_LONG);
    // No names at all is an object that protects none.
    IDNA_display *const none = IDNA_display_new(1252, nullptr, 0, &error);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(error, IDNA_ERR_OK);
    EXPECT_EQ(from_ace(1252, safe, "xn--bcher-kva.de").name, "b\xfc"
                                                             "cher.de");
    char out[64];
    uint32_t length = 0;
    EXPECT_EQ(IDNA_display_name(none, 1252, IDNA_UTS46_DEFAULT, "xn--bcher-kva.de", out, sizeof out,
                                &length),
              IDNA_ERR_OK);
    EXPECT_EQ(std::string(out, length), "b\xfc"
                                        "cher.de");
    IDNA_display_free(none);
}

// The pass over a label's characters that shows the most common labels
// without the rules (label_scan) shows none that the rules would keep in
// ACE form: each code point beyond ASCII alone, after or before ASCII
// letters, digits and hyphens, twice, and after a letter of another script.
TEST(SafeDisplay, WhatThePassShowsTheRulesShow) {
    using idna::safe_display::label_scan;
    int shown = 0;
    for (char32_t c = 0x80; c < 0x110000; ++c) {
        const std::u32string labels[] = {
            {c}, {U'a', c}, {c, U'1', U'-', U'z'}, {U'0', c}, {c, c}, {0x0430, c}, {0x4E00, c},
        };
        for (const std::u32string &label : labels) {
            label_scan scan;
            for (const char32_t part : label) {
                scan.add(part);
            }
            if (!scan.shown()) {
                continue;
            }
            ++shown;
            ASSERT_TRUE(idna::safe_display::is_safe_by_rules(
                std::span<const char32_t>(label.data(), label.size()),
                idna::unicode::script::Common, false))
                << "U+" << std::hex << static_cast<uint32_t>(c) << " in a label of "
                << label.size();
        }
    }
    // Most Allowed code points are shown on their own.
    EXPECT_GT(shown, 100000);
}

} // namespace
