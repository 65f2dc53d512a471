// SPDX-License-Identifier: MIT
// Unicode's IDNA processing through the conversions with options: a table
// of cases per rule of UTS #46 (and of RFC 5892's joiner and RFC 5893's
// bidi rules), each run in UTF-8 and in the code pages 1252, 932 and 1256
// that can write it, in place and apart.
#include "idna.h"
#include "idna/plain.h"
#include "platform/platform.h"
#include "punycode.h"
#include "support/conversions_ex.h"
#include "support/pseudo_random.h"
#include "unicode/unicode.h"
#include "unicode/uts46/fault.h"
#include "unicode/uts46/process.h"
#include "unicode/uts46/to_ascii.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t standard = IDNA_UTS46_DEFAULT;
constexpr uint32_t url = IDNA_UTS46_URL;
constexpr uint32_t bare = IDNA_UTS46; // nontransitional, no STD3 rules, no checks
constexpr uint32_t transitional = IDNA_UTS46_DEFAULT | IDNA_TRANSITIONAL;
constexpr uint32_t ignore_punycode = IDNA_UTS46_DEFAULT | IDNA_IGNORE_INVALID_PUNYCODE;

constexpr int32_t ok = IDNA_ERR_OK;

// The settings that the shortcuts are set against the whole processing in.
constexpr uint32_t compared_options[] = {standard, url, bare, transitional,
                                         IDNA_UTS46 | IDNA_CHECK_HYPHENS | IDNA_VERIFY_DNS_LENGTH};

// Two processings of the same name: the same text, the same faults.
void expect_same(const idna::uts46::processed &got, const idna::uts46::processed &expected) {
    EXPECT_EQ(std::u32string(got.text, got.size), std::u32string(expected.text, expected.size));
    EXPECT_EQ(std::vector<uint8_t>(got.errors, got.errors + got.labels),
              std::vector<uint8_t>(expected.errors, expected.errors + expected.labels));
}

// A name of the table in both directions. to_ace and to_unicode are the
// expected results when ace_error and unicode_error are IDNA_ERR_OK; the
// Unicode form is UTF-8 here, written in the code page of the run.
struct Case {
    const char *name;
    uint32_t options;
    int32_t ace_error;
    const char *to_ace;
    int32_t unicode_error;
    const char *to_unicode;
};

using test::code_points_of;
using test::in_code_page;

test::ResultR run_ex(test::convert_ex convert, uint32_t code_page, uint32_t options,
                     const std::string &name, uint32_t capacity = 1024, bool in_place = false) {
    return test::run_ex(convert, code_page, options, name, capacity, in_place);
}

const uint32_t code_pages[] = {65001, 1252, 932, 1256};

// Runs every case of the table in every code page that can write its name,
// both ways, apart and in place.
void run_table(const std::vector<Case> &cases) {
    for (const uint32_t code_page : code_pages) {
        platform::codepage probe{};
        if (!platform::codepage_get(code_page, probe)) {
            continue; // Wine 8 lists no 65001
        }
        for (const Case &c : cases) {
            std::string name;
            if (!in_code_page(code_page, c.name, name)) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "code page " << code_page << ", \"" << c.name
                                            << "\", options 0x" << std::hex << c.options);
            for (const bool in_place : {false, true}) {
                const test::ResultR ace =
                    run_ex(IDNA_convert_to_ACE_ex, code_page, c.options, name, 1024, in_place);
                EXPECT_EQ(ace.error, c.ace_error) << "to ACE, in place " << in_place;
                if (c.ace_error == ok) {
                    EXPECT_EQ(ace.name, c.to_ace) << "to ACE, in place " << in_place;
                }
                if (c.to_unicode == nullptr && c.unicode_error == ok) {
                    continue;
                }
                const test::ResultR decoded =
                    run_ex(IDNA_convert_from_ACE_ex, code_page, c.options, name, 1024, in_place);
                std::string expected;
                if (c.unicode_error == ok && !in_code_page(code_page, c.to_unicode, expected)) {
                    // The result is one the code page cannot write.
                    EXPECT_EQ(decoded.error, IDNA_ERR_SYSTEM) << "from ACE";
                    continue;
                }
                EXPECT_EQ(decoded.error, c.unicode_error) << "from ACE, in place " << in_place;
                if (c.unicode_error == ok) {
                    EXPECT_EQ(decoded.name, expected) << "from ACE, in place " << in_place;
                }
            }
        }
    }
}

TEST(Uts46, EachMappingStatus) {
    run_table({
        // valid
        {"b\u00fccher.example", standard, ok, "xn--bcher-kva.example", ok, "b\u00fccher.example"},
        {"\u2603.example", standard, ok, "xn--n3h.example", ok, "\u2603.example"}, // valid, NV8
        // mapped: case, width, compatibility
        {"B\u00dcCHER.example", standard, ok, "xn--bcher-kva.example", ok, "b\u00fccher.example"},
        {"\u041f\u0420\u0418\u041c\u0415\u0420.example", standard, ok, "xn--e1afmkfd.example", ok,
         "\u043f\u0440\u0438\u043c\u0435\u0440.example"},
        {"\uff47\uff4f\uff4f\uff47\uff4c\uff45.example", standard, ok, "google.example", ok,
         "google.example"},
        {"\u2121.example", standard, ok, "tel.example", ok, "tel.example"},
        {"EXAMPLE.COM", standard, ok, "example.com", ok, "example.com"},
        // mapped since Unicode 16.0: Georgian capitals, U+1E9E to U+00DF (a
        // deviation, which transitional processing maps to "ss")
        {"\u10a0.example", standard, ok, "xn--rkj.example", ok, "\u2d00.example"},
        {"FA\u1e9e.de", standard, ok, "xn--fa-hia.de", ok, "fa\u00df.de"},
        {"FA\u1e9e.de", transitional, ok, "fass.de", ok, "fass.de"},
        // ignored
        {"ab\u00adcd.example", standard, ok, "abcd.example", ok, "abcd.example"},
        // deviation: kept, or mapped in transitional processing
        {"fa\u00df.de", standard, ok, "xn--fa-hia.de", ok, "fa\u00df.de"},
        {"fa\u00df.de", transitional, ok, "fass.de", ok, "fass.de"},
        {"\u03c2.example", standard, ok, "xn--3xa.example", ok, "\u03c2.example"},
        {"\u03c2.example", transitional, ok, "xn--4xa.example", ok, "\u03c3.example"},
        // disallowed
        {"a\ue000.example", standard, IDNA_ERR_DISALLOWED, "", IDNA_ERR_DISALLOWED, ""},
        {"a\uffff.example", bare, IDNA_ERR_DISALLOWED, "", IDNA_ERR_DISALLOWED, ""},
        {"\u2488.example", bare, IDNA_ERR_DISALLOWED, "", IDNA_ERR_DISALLOWED, ""},
        // the STD3 rules: ASCII but for a-z, 0-9 and the hyphen in the mapped
        // and normalised name is an error with them, valid without them
        {"a_b.example", standard, IDNA_ERR_DISALLOWED, "", IDNA_ERR_DISALLOWED, ""},
        {"a_b.example", url, ok, "a_b.example", ok, "a_b.example"},
        {"A B.example", bare, ok, "a b.example", ok, "a b.example"},
        {"\u2474.example", standard, IDNA_ERR_DISALLOWED, "", IDNA_ERR_DISALLOWED, ""},
        {"\u2474.example", url, ok, "(1).example", ok, "(1).example"},
        {"a\u00a0b.example", bare, ok, "a b.example", ok, "a b.example"},
        {"\u2260.example", standard, ok, "xn--1ch.example", ok, "\u2260.example"},
        {"=\u0338.example", standard, ok, "xn--1ch.example", ok, "\u2260.example"},
        {"=\u0301.example", standard, IDNA_ERR_DISALLOWED, "", IDNA_ERR_DISALLOWED, ""},
        // control characters are refused in every mode
        {"a\x01"
         "b.example",
         url, IDNA_ERR_CONTROL_CHARACTER, "", IDNA_ERR_CONTROL_CHARACTER, ""},
        {"a\x7f"
         "b.example",
         bare, IDNA_ERR_CONTROL_CHARACTER, "", IDNA_ERR_CONTROL_CHARACTER, ""},
        {"a\u0085b.example", bare, IDNA_ERR_CONTROL_CHARACTER, "", IDNA_ERR_CONTROL_CHARACTER, ""},
    });
}

TEST(Uts46, NormalisationAndFullStops) {
    run_table({
        {"bu\u0308cher.example", standard, ok, "xn--bcher-kva.example", ok, "b\u00fccher.example"},
        {"\u1112\u1161\u11ab.example", standard, ok, "xn--6q8b.example", ok, "\ud55c.example"},
        // the ideographic, fullwidth and halfwidth ideographic full stops
        {"\u043f\u0440\u0438\u043c\u0435\u0440\u3002example", standard, ok, "xn--e1afmkfd.example",
         ok, "\u043f\u0440\u0438\u043c\u0435\u0440.example"},
        {"b\u00fccher\uff0eexample", standard, ok, "xn--bcher-kva.example", ok,
         "b\u00fccher.example"},
        {"b\u00fccher\uff61example", standard, ok, "xn--bcher-kva.example", ok,
         "b\u00fccher.example"},
    });
}

TEST(Uts46, AceLabels) {
    run_table({
        // in any case, decoded and checked; to ACE gives the lower case
        {"XN--BCHER-KVA.EXAMPLE", standard, ok, "xn--bcher-kva.example", ok, "b\u00fccher.example"},
        {"xn--bcher-kva.example", url, ok, "xn--bcher-kva.example", ok, "b\u00fccher.example"},
        // nothing after the prefix, no Punycode, only ASCII, not in NFC, a
        // character that is not valid, upper case (mapped, so not valid)
        {"xn--.example", standard, IDNA_ERR_INVALID_ACE, "", IDNA_ERR_INVALID_ACE, ""},
        {"xn--ab-.example", bare, IDNA_ERR_INVALID_ACE, "", IDNA_ERR_INVALID_ACE, ""},
        {"xn--99999999999.example", bare, IDNA_ERR_INVALID_ACE, "", IDNA_ERR_INVALID_ACE, ""},
        {"xn--bcher-.example", bare, IDNA_ERR_INVALID_ACE, "", IDNA_ERR_INVALID_ACE, ""},
        {"xn--bucher-xyd.example", standard, IDNA_ERR_INVALID_ACE, "", IDNA_ERR_INVALID_ACE, ""},
        {"xn--a-so7g.example", bare, IDNA_ERR_INVALID_ACE, "", IDNA_ERR_INVALID_ACE, ""},
        {"xn--bcher-2pa.example", standard, IDNA_ERR_INVALID_ACE, "", IDNA_ERR_INVALID_ACE, ""},
        {"xn--9rh.example", bare, IDNA_ERR_INVALID_ACE, "", IDNA_ERR_INVALID_ACE, ""}, // (2)
        // a deviation is valid in a decoded label even in transitional
        // processing, and stays as it is
        {"xn--fa-hia.de", transitional, ok, "xn--fa-hia.de", ok, "fa\u00df.de"},
        // a decoded label that holds a control character
        {"xn--xy-lca.example", bare, IDNA_ERR_CONTROL_CHARACTER, "", IDNA_ERR_CONTROL_CHARACTER,
         ""},
        // IgnoreInvalidPunycode keeps a label that does not decode as it
        // is, but not an empty one, one beyond ASCII, or one that decodes to
        // a label that is not valid (ASCII alone, here)
        {"XN--0.example", ignore_punycode, ok, "xn--0.example", ok, "xn--0.example"},
        {"xn--ab-.example", ignore_punycode, IDNA_ERR_INVALID_ACE, "", IDNA_ERR_INVALID_ACE, ""},
        {"b\u00fccher.xn--99999999999", ignore_punycode, ok, "xn--bcher-kva.xn--99999999999", ok,
         "b\u00fccher.xn--99999999999"},
        {"xn--.example", ignore_punycode, IDNA_ERR_INVALID_ACE, "", IDNA_ERR_INVALID_ACE, ""},
        {"xn--a-\u00e4.example", ignore_punycode, IDNA_ERR_INVALID_ACE, "", IDNA_ERR_INVALID_ACE,
         ""},
        {"xn--bcher-.example", ignore_punycode, IDNA_ERR_INVALID_ACE, "", IDNA_ERR_INVALID_ACE, ""},
        {"xn--bcher-kva.example", ignore_punycode, ok, "xn--bcher-kva.example", ok,
         "b\u00fccher.example"},
    });
}

// The fault record of the first error: the rule as the conformance file
// names it, the label, the label's place in the code points as they were
// taken (what the mapping ignores before a label's first code point is
// not the label's), and the code point at fault with its place, where it
// has one.
TEST(Uts46, FaultRecords) {
    constexpr std::size_t nowhere = idna::uts46::fault::nowhere;
    const std::u32string long_label(64, U'a');
    const std::u32string label63(63, U'a');
    const std::u32string long_name = label63 + U"." + label63 + U"." + label63 + U"." + label63;
    const struct {
        std::u32string name;
        uint32_t options;
        bool to_ace;
        int32_t error;
        const char *rule;
        std::size_t label, offset, length;
        char32_t code_point;
        std::size_t index;
    } cases[] = {
        {U"a.b\u0007c", standard, false, IDNA_ERR_CONTROL_CHARACTER, "U1", 1, 2, 3, 0x07, 3},
        {U"ab.c\u0378d", standard, false, IDNA_ERR_DISALLOWED, "V7", 1, 3, 3, 0x378, 4},
        {U"x.A_b", standard, false, IDNA_ERR_DISALLOWED, "U1", 1, 2, 3, U'_', 3},
        // the mapping's fault comes first, in a label after one with its own
        {U"a-.b_c", standard, false, IDNA_ERR_DISALLOWED, "U1", 1, 3, 3, U'_', 4},
        // not in a decoded label, whose deviation Transitional_Processing
        // keeps: "xn--zca" is "\u00DF"
        {U"xn--zca.a_b", standard | IDNA_TRANSITIONAL, false, IDNA_ERR_DISALLOWED, "U1", 1, 8, 3,
         U'_', 9},
        {U"ab--cd.ef", standard, false, IDNA_ERR_HYPHENS, "V2", 0, 0, 6, U'-', 2},
        {U"a.bc-", standard, false, IDNA_ERR_HYPHENS, "V3", 1, 2, 3, U'-', 4},
        {U"a.\u00AD-b", standard, true, IDNA_ERR_HYPHENS, "V3", 1, 3, 2, U'-', 3},
        {U"a.\u0301b", standard, false, IDNA_ERR_LEADING_MARK, "V6", 1, 2, 2, 0x301, 2},
        {U"ab.a\u200Cb", standard, false, IDNA_ERR_JOINERS, "C1", 1, 3, 3, 0x200C, 4},
        {U"a\u200Db", standard, false, IDNA_ERR_JOINERS, "C2", 0, 0, 3, 0x200D, 1},
        {U"a\u05D0.b", standard, false, IDNA_ERR_BIDI, "B5", 0, 0, 2, 0x5D0, 1},
        {U"\u05D0.1a", standard, false, IDNA_ERR_BIDI, "B1", 1, 2, 2, U'1', 2},
        // a control character: C1 disallowed, C0 refused by the STD3 rules
        // alone; one decoded, which the input does not hold
        {U"a\u0085.b", standard, false, IDNA_ERR_CONTROL_CHARACTER, "V7", 0, 0, 2, 0x85, 1},
        {U"a\tb", standard & ~IDNA_STD3_RULES, false, IDNA_ERR_CONTROL_CHARACTER, "", 0, 0, 3,
         U'\t', 1},
        {U"ok.xn--a", standard, false, IDNA_ERR_CONTROL_CHARACTER, "V7", 1, 3, 5, 0x80, nowhere},
        // an ACE label's decoded code point at fault, or one beyond ASCII in it
        {U"xn--acom-0w1b", standard, false, IDNA_ERR_INVALID_ACE, "V7", 0, 0, 13, 0x2488, nowhere},
        {U"a.xn--a-\u00E4", standard, false, IDNA_ERR_INVALID_ACE, "P4", 1, 2, 7, 0xE4, 8},
        // a mapped code point at fault: the input's that maps to it
        {U"a\u2474", standard, false, IDNA_ERR_DISALLOWED, "U1", 0, 0, 2, 0x2474, 1},
        // ToASCII's final root label
        {U"bu.de.", standard, true, IDNA_ERR_EMPTY_LABEL, "A4_2", 2, 6, 0, 0, nowhere},
        {U"a.xn--0", standard, false, IDNA_ERR_INVALID_ACE, "P4", 1, 2, 5, 0, nowhere},
        {U"xn--ab-.c", standard, false, IDNA_ERR_INVALID_ACE, "P4", 0, 0, 7, 0, nowhere},
        {U"a..b", standard, false, IDNA_ERR_EMPTY_LABEL, "X4_2", 1, 2, 0, 0, nowhere},
        {U"a..b", standard, true, IDNA_ERR_EMPTY_LABEL, "A4_2", 1, 2, 0, 0, nowhere},
        // U+3002 and U+FF0E map to a full stop, which ends the label; U+2488
        // DIGIT ONE FULL STOP is disallowed, no full stop.
        {U"-a\u3002b", standard, false, IDNA_ERR_HYPHENS, "V3", 0, 0, 2, U'-', 0},
        {U"x\uFF0E", standard, true, IDNA_ERR_EMPTY_LABEL, "A4_2", 1, 2, 0, 0, nowhere},
        {U"x\uFF0E\u00AD-", standard, false, IDNA_ERR_HYPHENS, "V3", 1, 3, 1, U'-', 3},
        {U"a\u2488b", standard, false, IDNA_ERR_DISALLOWED, "V7", 0, 0, 3, 0x2488, 1},
        {long_label + U".b", standard, true, IDNA_ERR_DNS_LENGTH, "A4_2", 0, 0, 64, 0, nowhere},
        {long_name, standard, true, IDNA_ERR_DNS_LENGTH, "A4_1", nowhere, 0, long_name.size(), 0,
         nowhere},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << " to ACE " << c.to_ace);
        const idna::uts46::settings settings = idna::uts46::settings_of(c.options);
        idna::uts46::processed processed;
        idna::uts46::fault_site site;
        int32_t error = idna::uts46::process(c.name, settings, processed, site);
        // The same error as without the record.
        idna::uts46::processed plain;
        ASSERT_EQ(error, idna::uts46::process(c.name, settings, plain));
        if (error == IDNA_ERR_OK && c.to_ace) {
            char out[512];
            uint32_t length = 0;
            error = idna::uts46::to_ascii(processed.code_points(), settings, out, sizeof out,
                                          length, &site);
        }
        ASSERT_EQ(error, c.error);
        idna::uts46::fault found;
        idna::uts46::locate(c.name, settings, processed, site, c.to_ace, found);
        EXPECT_STREQ(idna::uts46::rule_name(found.broken), c.rule);
        EXPECT_EQ(found.label, c.label);
        EXPECT_EQ(found.label_offset, c.offset);
        EXPECT_EQ(found.label_length, c.length);
        EXPECT_EQ(static_cast<uint32_t>(found.code_point), static_cast<uint32_t>(c.code_point));
        EXPECT_EQ(found.index, c.index);
    }
}

// IDNA_UTS46_URL to ACE is the URL Standard's domain parser: an ASCII name
// stands in lower case whatever its ACE labels are, any other is processed;
// an empty result or a forbidden domain code point fails. From ACE it is
// ToUnicode with its bits.
TEST(Uts46, UrlDomainParser) {
    run_table({
        {"XN--8I7CAA.Example", url, ok, "xn--8i7caa.example", IDNA_ERR_INVALID_ACE, ""},
        {"xn--ab-.example", url, ok, "xn--ab-.example", IDNA_ERR_INVALID_ACE, ""},
        {"xn--8i7caa.example", url | IDNA_IGNORE_INVALID_PUNYCODE, IDNA_ERR_INVALID_ACE, "",
         IDNA_ERR_INVALID_ACE, ""},
        {"-A_B-.example", url, ok, "-a_b-.example", ok, "-a_b-.example"},
        {"", url, IDNA_ERR_EMPTY_LABEL, "", ok, ""},
        {"A B.example", url, IDNA_ERR_DISALLOWED, "", ok, "a b.example"},
        {"a%b.example", url, IDNA_ERR_DISALLOWED, "", ok, "a%b.example"},
        {"a\u00a0b.example", url, IDNA_ERR_DISALLOWED, "", ok, "a b.example"},
        {"a\uff20b.example", url, IDNA_ERR_DISALLOWED, "", ok, "a@b.example"},
        {"fran\u00e7ais.\u4e2d@\u56fd", url, IDNA_ERR_DISALLOWED, "", ok,
         "fran\u00e7ais.\u4e2d@\u56fd"},
        {"B\u00dcCHER.example.", url, ok, "xn--bcher-kva.example.", ok, "b\u00fccher.example."},
        {"\u3002", url, ok, ".", ok, "."},
        {"a\x7f"
         "b.example",
         url, IDNA_ERR_CONTROL_CHARACTER, "", IDNA_ERR_CONTROL_CHARACTER, ""},
    });
}

TEST(Uts46, Hyphens) {
    run_table({
        {"-abc.example", standard, IDNA_ERR_HYPHENS, "", IDNA_ERR_HYPHENS, ""},
        {"abc-.example", standard, IDNA_ERR_HYPHENS, "", IDNA_ERR_HYPHENS, ""},
        {"ab--cd.example", standard, IDNA_ERR_HYPHENS, "", IDNA_ERR_HYPHENS, ""},
        {"-b\u00fccher.example", standard, IDNA_ERR_HYPHENS, "", IDNA_ERR_HYPHENS, ""},
        {"a-b-c.example", standard, ok, "a-b-c.example", ok, "a-b-c.example"},
        // without CheckHyphens
        {"-abc.example", url, ok, "-abc.example", ok, "-abc.example"},
        {"ab--cd.example", url, ok, "ab--cd.example", ok, "ab--cd.example"},
        {"-b\u00fccher-.example", url, ok, "xn---bcher--o2a.example", ok, "-b\u00fccher-.example"},
    });
}

TEST(Uts46, LeadingCombiningMark) {
    run_table({
        {"\u0308a.example", standard, IDNA_ERR_LEADING_MARK, "", IDNA_ERR_LEADING_MARK, ""},
        {"a.\u0301b", bare, IDNA_ERR_LEADING_MARK, "", IDNA_ERR_LEADING_MARK, ""},
        {"a\u0301.example", standard, ok, "xn--1ca.example", ok, "\u00e1.example"},
    });
}

TEST(Uts46, Joiners) {
    run_table({
        // after a virama (both), or ZWNJ between joining characters
        {"\u0915\u094d\u200c\u0937", standard, ok, "xn--11b2ezcs70k", ok,
         "\u0915\u094d\u200c\u0937"},
        {"\u0915\u094d\u200d\u0937", standard, ok, "xn--11b2ezcw70k", ok,
         "\u0915\u094d\u200d\u0937"},
        {"\u0628\u200c\u0628", standard, ok, "xn--ngba799q", ok, "\u0628\u200c\u0628"},
        // out of context
        {"a\u200cb.example", standard, IDNA_ERR_JOINERS, "", IDNA_ERR_JOINERS, ""},
        {"a\u200db.example", standard, IDNA_ERR_JOINERS, "", IDNA_ERR_JOINERS, ""},
        {"\u0628\u200c", standard, IDNA_ERR_JOINERS, "", IDNA_ERR_JOINERS, ""},
        // not checked, or mapped away in transitional processing
        {"a\u200cb.example", bare, ok, "xn--ab-j1t.example", ok, "a\u200cb.example"},
        {"a\u200cb.example", transitional, ok, "ab.example", ok, "ab.example"},
    });
}

TEST(Uts46, BidiRules) {
    constexpr uint32_t bidi_only = IDNA_UTS46 | IDNA_CHECK_BIDI;
    run_table({
        {"\u05e9\u05dc\u05d5\u05dd.example", standard, ok, "xn--9dbne9b.example", ok,
         "\u05e9\u05dc\u05d5\u05dd.example"},
        // rule 1: the first character L, R or AL
        {"1\u05d0.example", standard, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""},
        {"1.\u05d0", standard, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""},
        {"1.example", standard, ok, "1.example", ok, "1.example"}, // not a bidi domain
        // rule 2: no L in a right-to-left label
        {"\u05d0a.example", standard, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""},
        // rule 3: it ends with R, AL, EN or AN, then marks
        {"\u05d0-", bidi_only, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""},
        {"\u05d01", standard, ok, "xn--1-zhc", ok, "\u05d01"},
        {"\u05d0\u05b7", standard, ok, "xn--fdb3c", ok, "\u05d0\u05b7"},
        // rule 4: not both EN and AN
        {"\u05d01\u0661", standard, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""},
        {"\u06281\u0661", standard, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""},
        // rule 5: no R in a left-to-right label of a bidi domain
        {"a\u05d0.example", standard, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""},
        // rule 6: it ends with L or EN, then marks
        {"a-.\u05d0", bidi_only, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""},
        // not checked without CheckBidi
        {"\u05d0a.example", bare, ok, "xn--a-zhc.example", ok, "\u05d0a.example"},
        // right-to-left labels in ACE form
        {"xn--9dbne9b.example", standard, ok, "xn--9dbne9b.example", ok,
         "\u05e9\u05dc\u05d5\u05dd.example"},
        {"xn--9dbne9b.1a", standard, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""},
        {"xn--a-zhc.example", standard, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""},
    });
}

TEST(Uts46, DnsLengths) {
    const std::string l63(63, 'a');
    const std::string l64(64, 'a');
    // A name of 253 bytes: three labels of 63, one of 61.
    const std::string n253 = l63 + "." + l63 + "." + l63 + "." + std::string(61, 'b');
    const std::string n254 = n253 + "b";
    const std::string n253_root = n253 + ".";
    // IDN labels whose ACE forms take 63 bytes and 64.
    const std::string u63 = "\u00fc" + std::string(55, 'a');
    const std::string u64 = "\u00fc" + std::string(56, 'a');
    const std::string a63 = "xn--" + std::string(55, 'a') + "-oxf";
    const std::vector<Case> cases = {
        {l63.c_str(), standard, ok, l63.c_str(), ok, l63.c_str()},
        {l64.c_str(), standard, IDNA_ERR_DNS_LENGTH, "", ok, l64.c_str()},
        {l64.c_str(), url, ok, l64.c_str(), ok, l64.c_str()},
        {n253.c_str(), standard, ok, n253.c_str(), ok, n253.c_str()},
        // To ACE, VerifyDnsLength refuses the final root label (UTS #46
        // since Unicode 16.0); from ACE it stands.
        {n253_root.c_str(), standard, IDNA_ERR_EMPTY_LABEL, "", ok, n253_root.c_str()},
        {n253_root.c_str(), url, ok, n253_root.c_str(), ok, n253_root.c_str()},
        {n254.c_str(), standard, IDNA_ERR_DNS_LENGTH, "", ok, n254.c_str()},
        {u63.c_str(), standard, ok, a63.c_str(), ok, u63.c_str()},
        {u64.c_str(), standard, IDNA_ERR_DNS_LENGTH, "", ok, u64.c_str()},
    };
    run_table(cases);
}

TEST(Uts46, EmptyLabelsAndTheFinalDot) {
    run_table({
        {"b\u00fccher.de.", standard, IDNA_ERR_EMPTY_LABEL, "", ok, "b\u00fccher.de."},
        {"bucher.de.", standard, IDNA_ERR_EMPTY_LABEL, "", ok, "bucher.de."},
        {"b\u00fccher.de.", url, ok, "xn--bcher-kva.de.", ok, "b\u00fccher.de."},
        {"a..b", standard, IDNA_ERR_EMPTY_LABEL, "", IDNA_ERR_EMPTY_LABEL, ""},
        {"\u3002", standard, IDNA_ERR_EMPTY_LABEL, "", IDNA_ERR_EMPTY_LABEL, ""},
        {".example", standard, IDNA_ERR_EMPTY_LABEL, "", IDNA_ERR_EMPTY_LABEL, ""},
        {"", standard, IDNA_ERR_EMPTY_LABEL, "", IDNA_ERR_EMPTY_LABEL, ""},
        {"a.b..", standard, IDNA_ERR_EMPTY_LABEL, "", IDNA_ERR_EMPTY_LABEL, ""},
        // without VerifyDnsLength empty labels pass
        {"a..b", url, ok, "a..b", ok, "a..b"},
        {"\u3002", url, ok, ".", ok, "."},
        {"", bare, ok, "", ok, ""},
    });
}

// What the conversion takes and refuses as such: the options, the storage,
// the limits of the conversion without options, which do not apply.
TEST(Uts46, OptionsAndLimits) {
    char out[64];
    uint32_t length = test::untouched;
    for (const uint32_t options : {0x8000u, IDNA_STD3_RULES, IDNA_CHECK_BIDI | IDNA_TRANSITIONAL,
                                   0x80000000u | IDNA_UTS46}) {
        EXPECT_EQ(IDNA_convert_to_ACE_ex(1252, options, "a", out, sizeof out, &length),
                  IDNA_ERR_BAD_OPTIONS)
            << options;
        EXPECT_EQ(IDNA_convert_from_ACE_ex(1252, options, "a", out, sizeof out, &length),
                  IDNA_ERR_BAD_OPTIONS)
            << options;
    }
    EXPECT_EQ(IDNA_convert_to_ACE_ex(1, standard, "a", out, sizeof out, &length),
              IDNA_ERR_BAD_CODEPAGE);
    EXPECT_EQ(length, test::untouched);

    // More than 8 labels and labels of more than 255 bytes are fine.
    std::string many;
    for (int i = 0; i < 40; ++i) {
        many += "l\u00e9.";
    }
    many += "example";
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        expected += "xn--l-bga.";
    }
    expected += "example";
    EXPECT_EQ(run_ex(IDNA_convert_to_ACE_ex, 1252, url, std::string(300, 'a')).name,
              std::string(300, 'a'));
    std::string many_1252;
    ASSERT_TRUE(in_code_page(1252, many, many_1252));
    EXPECT_EQ(run_ex(IDNA_convert_to_ACE_ex, 1252, url, many_1252).name, expected);

    // The working storage: the bytes taken, and what the mapping gives.
    EXPECT_EQ(
        run_ex(IDNA_convert_to_ACE_ex, 1252, url, std::string(IDNA_UTS46_MAX_INPUT, 'a'), 2048)
            .error,
        ok);
    EXPECT_EQ(
        run_ex(IDNA_convert_to_ACE_ex, 1252, url, std::string(IDNA_UTS46_MAX_INPUT + 1, 'a'), 2048)
            .error,
        IDNA_ERR_NAME_TOO_LONG);
    std::string ligatures; // U+FDFA maps to 18 code points
    for (int i = 0; i < 250; ++i) {
        ligatures += "\xef\xb7\xba";
    }
    platform::codepage utf8{};
    if (platform::codepage_get(65001, utf8)) { // not under Wine 8
        EXPECT_EQ(run_ex(IDNA_convert_to_ACE_ex, 65001, url, ligatures, 4096).error,
                  IDNA_ERR_NAME_TOO_LONG);
    }
}

// Nothing is written at or past the capacity; a result that fits exactly
// is given whole.
TEST(Uts46, CapacityIsExact) {
    struct {
        const char *name;
        uint32_t options;
        test::convert_ex convert;
        const char *result;
    } cases[] = {
        {"B\xdc"
         "cher.example",
         standard, IDNA_convert_to_ACE_ex, "xn--bcher-kva.example"},
        {"xn--bcher-kva.example", standard, IDNA_convert_from_ACE_ex,
         "b\xfc"
         "cher.example"},
        {"Example.COM", standard, IDNA_convert_to_ACE_ex, "example.com"},
        {"xn--bcher-kva.de.", url, IDNA_convert_to_ACE_ex, "xn--bcher-kva.de."},
        {"l\xe9l\xe9", bare, IDNA_convert_to_ACE_ex, "xn--ll-bjab"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = static_cast<uint32_t>(std::string(c.result).size());
        for (uint32_t capacity = 0; capacity <= size + 1; ++capacity) {
            std::string buffer(size + 16, '#');
            uint32_t length = test::untouched;
            const int32_t error =
                c.convert(1252, c.options, c.name, buffer.data(), capacity, &length);
            EXPECT_EQ(buffer.substr(capacity), std::string(size + 16 - capacity, '#'))
                << "capacity " << capacity;
            if (capacity <= size) {
                EXPECT_EQ(error, IDNA_ERR_NO_ROOM) << "capacity " << capacity;
                EXPECT_EQ(length, test::untouched);
            } else {
                EXPECT_EQ(error, ok);
                EXPECT_STREQ(buffer.c_str(), c.result);
                EXPECT_EQ(length, size);
            }
        }
    }
}

// Options 0 is the re-entrant conversion, whatever the name.
TEST(Uts46, NoOptionsIsTheReentrantConversion) {
    for (const char *name : {"b\xfc"
                             "cher.example",
                             "B\xdc"
                             "CHER.example",
                             "xn--bcher-kva.example", "XN--BCHER-KVA.example", "a..b", "",
                             "xn--x.example", "a.b.c.d.e.f.g.h.i"}) {
        for (const bool to : {true, false}) {
            const test::ResultR r = to ? test::to_ace_r(1252, name) : test::from_ace_r(1252, name);
            const test::ResultR ex =
                run_ex(to ? IDNA_convert_to_ACE_ex : IDNA_convert_from_ACE_ex, 1252, 0, name, 512);
            EXPECT_EQ(ex.error, r.error) << name;
            EXPECT_EQ(ex.name, r.name) << name;
        }
    }
}

// A character the code page cannot write fails the way back; it never
// becomes '?'.
TEST(Uts46, FromAceIsExact) {
    uint32_t length = test::untouched;
    char out[64];
    EXPECT_EQ(
        IDNA_convert_from_ACE_ex(1252, standard, "xn--e1afmkfd.example", out, sizeof out, &length),
        IDNA_ERR_SYSTEM);
    EXPECT_EQ(length, test::untouched);
    EXPECT_EQ(
        IDNA_convert_from_ACE_ex(932, standard, "xn--bcher-kva.example", out, sizeof out, &length),
        IDNA_ERR_SYSTEM);
    // Whatever the room: the character beyond it is still looked at.
    for (const uint32_t capacity : {0u, 4u, 8u}) {
        EXPECT_EQ(IDNA_convert_from_ACE_ex(1252, standard, "xn--bcher-kva.xn--e1afmkfd", out,
                                           capacity, &length),
                  IDNA_ERR_SYSTEM)
            << capacity;
    }
}

// The ASCII characters, which the processing takes without the table, as
// the table and the STD3 rules have them, on both paths.
TEST(Uts46, AsciiAsTheMappingTableHasIt) {
    for (char32_t c = 0x20; c < 0x7F; ++c) {
        if (c == '.') {
            continue;
        }
        SCOPED_TRACE(static_cast<unsigned>(c));
        const idna::unicode::idna_entry entry = idna::unicode::idna_lookup(c);
        const std::string name = std::string("a") + static_cast<char>(c) + "b";
        for (const uint32_t options : {bare, bare | IDNA_STD3_RULES}) {
            const bool std3 = (options & IDNA_STD3_RULES) != 0;
            std::string expected = "a";
            int32_t error = ok;
            // The STD3 rules allow the small letters, digits and hyphen of
            // ASCII alone.
            const bool ldh = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
            switch (entry.status) {
            case idna::unicode::idna_status::valid:
                error = std3 && !ldh ? IDNA_ERR_DISALLOWED : ok;
                expected += static_cast<char>(c);
                break;
            case idna::unicode::idna_status::mapped:
                ASSERT_EQ(entry.mapping.size(), 1u);
                expected += static_cast<char>(entry.mapping[0]);
                break;
            default:
                FAIL() << "an ASCII status the processing does not expect";
            }
            expected += "b";
            // In 1252: the plain ASCII path; ASCII names with an ACE label,
            // the character at each place of a block of 16 bytes; a name
            // with a character beyond ASCII.
            std::vector<std::pair<std::string, std::string>> prefixes = {{"", ""},
                                                                         {"\xfc.", "\xfc."}};
            for (std::size_t pad = 0; pad < 18; ++pad) {
                const std::string label = pad == 0 ? "" : std::string(pad, 'k') + ".";
                prefixes.emplace_back("xn--bcher-kva." + label, "b\xfc"
                                                                "cher." +
                                                                    label);
            }
            for (const auto &[prefix, shown] : prefixes) {
                const test::ResultR result =
                    run_ex(IDNA_convert_from_ACE_ex, 1252, options, prefix + name);
                EXPECT_EQ(result.error, error) << prefix;
                if (error == ok) {
                    EXPECT_EQ(result.name, shown + expected) << prefix;
                }
            }
        }
    }
}

// A code page said to be ASCII has every byte below 0x80 as itself: the
// processing takes the bytes of an ASCII name as its code points only
// where that holds (a code page converted through iconv alone is not
// said to be, whatever its bytes).
TEST(Uts46, AsciiCodePagesAreAscii) {
    std::size_t seen = 0;
    for (uint32_t number = 1; number < 65536; ++number) {
        platform::codepage code_page{};
        if (!platform::codepage_get(number, code_page)) {
            continue;
        }
        ++seen;
        char bytes[127];
        for (int i = 0; i < 127; ++i) {
            bytes[i] = static_cast<char>(i + 1);
        }
        uint32_t code_points[127];
        std::size_t used = 0;
        const uint32_t count =
            platform::to_code_points(code_page, bytes, sizeof bytes, code_points, nullptr, used);
        bool itself = count == 127 && used == 127;
        for (uint32_t i = 0; itself && i < count; ++i) {
            itself = code_points[i] == i + 1;
        }
        if (platform::codepage_is_ascii(code_page)) {
            EXPECT_TRUE(itself) << number;
        }
        // The common code pages take the shortcut; 864 (its percent sign
        // is Arabic) must not.
        if (number == 1252 || number == 932 || number == 65001 || number == 864) {
            EXPECT_EQ(platform::codepage_is_ascii(code_page), number != 864) << number;
        }
    }
    EXPECT_GT(seen, 20u);
}

// The shortcut for plain ASCII names gives what the whole processing
// gives, error or result, in each setting and direction, wherever the name
// lies in a block and whatever bytes lie beyond its NUL; and for the names
// it leaves to the whole way it tells what it met.
TEST(Uts46, PlainAsciiNamesAsTheWholeProcessing) {
    const std::string l64(64, 'a');
    const std::string long_name = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                                  std::string(63, 'c') + "." + std::string(63, 'd');
    std::vector<std::string> names = {"example.com",
                                      "EXAMPLE.Com.",
                                      "a_b.c",
                                      "a b",
                                      "-a.b",
                                      "a-.b",
                                      "ab--c.d",
                                      "a..b",
                                      ".",
                                      "",
                                      "a.",
                                      "..",
                                      l64,
                                      long_name,
                                      long_name + ".",
                                      "a\x01",
                                      "a.-b_.c--d",
                                      "(1)",
                                      "A.B.C.D.E.F.G.H.I.J"};
    // Labels of several lengths before the bytes that matter.
    for (std::size_t length = 1; length < 34; length += 3) {
        for (const char *last : {".-a", "-.b", ".ab--c", "..b", "Q.b", "_", "\x7F", "."}) {
            names.push_back(std::string(length, 'k') + "7-" + last);
        }
    }
    alignas(16) char buffer[16 + 300];
    for (const uint32_t options : compared_options) {
        const idna::uts46::settings settings = idna::uts46::settings_of(options);
        for (const std::string &name : names) {
            for (const bool to_ace : {true, false}) {
                SCOPED_TRACE(testing::Message() << "\"" << name << "\" options 0x" << std::hex
                                                << options << " to ACE " << to_ace);
                const std::vector<char32_t> code_points(name.begin(), name.end());
                idna::uts46::processed processed;
                int32_t error = idna::uts46::process(code_points, settings, processed);
                char whole[512] = {};
                uint32_t length = 0;
                if (error == IDNA_ERR_OK && to_ace) {
                    error = idna::uts46::to_ascii(processed.code_points(), settings, whole,
                                                  sizeof whole, length);
                } else if (error == IDNA_ERR_OK) {
                    for (std::size_t i = 0; i < processed.size; ++i) {
                        whole[i] = static_cast<char>(processed.text[i]);
                    }
                    length = static_cast<uint32_t>(processed.size);
                }
                for (std::size_t place = 0; place < 16; ++place) {
                    // Bytes the pass must not take for the name's around it.
                    std::memset(buffer, '.', sizeof buffer);
                    std::memcpy(buffer + place, name.c_str(), name.size() + 1);
                    buffer[place + name.size() + 1] = 'A';
                    char plain[512] = {};
                    uint32_t plain_length = 0;
                    int32_t plain_error = -1;
                    ASSERT_EQ(idna::uts46::plain_ascii(buffer + place, settings, to_ace, plain,
                                                       sizeof plain, plain_length, plain_error),
                              idna::uts46::plain::done)
                        << place;
                    EXPECT_EQ(plain_error, error) << place;
                    if (error == IDNA_ERR_OK) {
                        EXPECT_EQ(std::string(plain, plain_length), std::string(whole, length))
                            << place;
                    }
                }
            }
        }
    }
    // Not plain: these go the whole way.
    const struct {
        const char *name;
        idna::uts46::plain met;
    } others[] = {{"xn--bcher-kva.example", idna::uts46::plain::ace_label},
                  {"a.XN--a.b", idna::uts46::plain::ace_label},
                  {"b\xc3\xbc", idna::uts46::plain::high_byte},
                  {"abcdefghijklmnopqrstuvwxyz-0123456789.b\x80", idna::uts46::plain::high_byte}};
    for (const auto &other : others) {
        char out[64];
        uint32_t length = 0;
        int32_t error = 0;
        EXPECT_EQ(idna::uts46::plain_ascii(other.name, idna::uts46::settings_of(standard), true,
                                           out, sizeof out, length, error),
                  other.met)
            << other.name;
    }
}

// A name that the processing leaves as it is takes a shortcut; a soft
// hyphen in front, which the mapping ignores, sends the same name the whole
// way, which must come to the same in every setting.
TEST(Uts46, NamesLeftAsTheyAreAsTheWholeWay) {
    // Simple code points and kept ASCII first, then what ends the shortcut:
    // an ACE prefix, a capital, an STD3 character, a deviation, a mark, a
    // right-to-left letter, a joiner, an Arabic-Indic digit.
    const std::u32string pieces[] = {U"a",      U"7",      U"-",      U".",     U"\u00FC",
                                     U"\u4E2D", U"xn--",   U"A",      U"_",     U"\u00DF",
                                     U"\u0301", U"\u05D0", U"\u200D", U"\u0663"};
    test::PseudoRandom next(11);
    for (int round = 0; round < 3000; ++round) {
        std::u32string name;
        for (uint32_t j = next(12); j > 0; --j) {
            name += pieces[next(round % 3 == 0 ? std::size(pieces) : 6)];
        }
        const std::u32string whole_way = U"\u00AD" + name;
        for (const uint32_t options : compared_options) {
            SCOPED_TRACE(testing::Message()
                         << "round " << round << " options 0x" << std::hex << options);
            const idna::uts46::settings settings = idna::uts46::settings_of(options);
            idna::uts46::processed direct;
            idna::uts46::processed whole;
            ASSERT_EQ(idna::uts46::process(name, settings, direct),
                      idna::uts46::process(whole_way, settings, whole));
            expect_same(direct, whole);
        }
    }
}

// An ASCII name whose labels the processing leaves as they are, or decodes
// to check-free characters alone, takes a shortcut from its bytes, which must
// come to what the processing of its code points makes of it, in every
// setting; where a label ends the shortcut, the rest goes on from it.
TEST(Uts46, AsciiNamesAsTheirCodePoints) {
    // ACE labels of check-free characters, of a hyphen where the hyphen rules
    // refuse one, of ASCII alone, of a right-to-left label, of a mark first,
    // of a text not in NFC, of a joiner; Punycode that does not decode.
    std::vector<std::string> pieces = {"a", "7", "-", ".", "xn--", "xn--zz"};
    for (const std::u32string &label :
         {std::u32string(U"b\u00FCcher"), std::u32string(U"\u4E2D"), std::u32string(U"-\u00FC"),
          std::u32string(U"ab"), std::u32string(U"\u05D0\u05D1"), std::u32string(U"\u0301a"),
          std::u32string(U"a\u0308"), std::u32string(U"a\u200Db")}) {
        const std::vector<uint32_t> code_points(label.begin(), label.end());
        char text[64];
        uint32_t length = sizeof text;
        ASSERT_EQ(punycode_encode(static_cast<uint32_t>(code_points.size()), code_points.data(),
                                  nullptr, &length, text),
                  PUNYCODE_SUCCESS);
        pieces.push_back("xn--" + std::string(text, length));
    }
    test::PseudoRandom next(13);
    for (int round = 0; round < 3000; ++round) {
        std::string name;
        for (uint32_t j = next(8); j > 0; --j) {
            name += pieces[next(static_cast<uint32_t>(pieces.size()))];
            if (next(2) == 0) {
                name += '.';
            }
        }
        const std::vector<char32_t> code_points(name.begin(), name.end());
        for (const uint32_t options : compared_options) {
            SCOPED_TRACE(testing::Message()
                         << "\"" << name << "\" options 0x" << std::hex << options);
            const idna::uts46::settings settings = idna::uts46::settings_of(options);
            idna::uts46::processed bytes;
            idna::uts46::processed whole;
            std::size_t size = 0;
            bool ascii = false;
            ASSERT_EQ(idna::uts46::process_ascii(name.c_str(), settings, bytes, size, ascii),
                      idna::uts46::process(code_points, settings, whole));
            ASSERT_TRUE(ascii);
            expect_same(bytes, whole);
        }
    }
}

// A name that the pass over short names calls settled is, in every setting
// and both ways, what the whole processing makes of it (but for a final
// dot to ACE under VerifyDnsLength).
TEST(Uts46, SettledNamesAsTheWholeProcessing) {
    test::PseudoRandom next(7);
    std::size_t settled = 0;
    alignas(64) char buffer[64];
    for (int round = 0; round < 4000; ++round) {
        std::string name;
        for (uint32_t j = next(32); j > 0; --j) {
            name += "ab7-.x"[next(round % 2 == 0 ? 4 : 6)];
        }
        std::memcpy(buffer, name.c_str(), name.size() + 1);
        if (!idna::core::scan_short(buffer).settled) {
            continue;
        }
        ++settled;
        const std::vector<char32_t> code_points(name.begin(), name.end());
        for (const uint32_t options : compared_options) {
            SCOPED_TRACE(testing::Message()
                         << "\"" << name << "\" options 0x" << std::hex << options);
            const idna::uts46::settings settings = idna::uts46::settings_of(options);
            idna::uts46::processed processed;
            ASSERT_EQ(idna::uts46::process(code_points, settings, processed), IDNA_ERR_OK);
            EXPECT_EQ(std::u32string(processed.text, processed.size),
                      std::u32string(code_points.begin(), code_points.end()));
            // To ACE, VerifyDnsLength refuses a final dot, which a settled
            // name may have.
            const bool root = name.back() == '.';
            char ace[64];
            uint32_t length = 0;
            ASSERT_EQ(
                idna::uts46::to_ascii(processed.code_points(), settings, ace, sizeof ace, length),
                settings.verify_dns_length && root ? IDNA_ERR_EMPTY_LABEL : IDNA_ERR_OK);
            if (!(settings.verify_dns_length && root)) {
                EXPECT_EQ(std::string(ace, length), name);
            }
        }
    }
#if IDNA_SSE2
    EXPECT_GT(settled, 300u);
#endif
}

} // namespace
