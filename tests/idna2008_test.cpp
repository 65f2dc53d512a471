// SPDX-License-Identifier: MIT
// IDNA2008 through the conversions with options: a table of cases per rule
// (the derived property's values, each contextual rule of RFC 5892 appendix
// A in and out of its context, NFC, the hyphens, the bidi rules, A-labels,
// registration's refusals), each run in UTF-8 and in the code pages 1252,
// 1253, 1255, 1256 and 932 that can write it, in place and apart.
#include "idna.h"
#include "support/conversions_ex.h"
#include "unicode/idna2008.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t lookup = IDNA_IDNA2008;                      // the name as it is
constexpr uint32_t mapped = IDNA_UTS46_DEFAULT | IDNA_IDNA2008; // UTS #46 first
constexpr uint32_t uts46 = IDNA_UTS46_DEFAULT;
constexpr uint32_t registration = IDNA_IDNA2008 | IDNA_REGISTRATION;

constexpr int32_t ok = IDNA_ERR_OK;
constexpr int32_t disallowed = IDNA_ERR_IDNA2008_DISALLOWED;
constexpr int32_t contexto = IDNA_ERR_CONTEXTO;

// A name both ways. to_ace and to_unicode are the results when ace_error
// and unicode_error are IDNA_ERR_OK (UTF-8 here, in the code page of the
// run); a successful ACE form converts back to to_unicode as well.
struct Case {
    const char *name;
    uint32_t options;
    int32_t ace_error;
    const char *to_ace;
    int32_t unicode_error;
    const char *to_unicode;
};

const uint32_t code_pages[] = {65001, 1252, 1253, 1255, 1256, 932};

using test::in_code_page;

void expect_from_ace(uint32_t code_page, uint32_t options, const std::string &name, int32_t error,
                     const char *utf8, const char *what) {
    std::string expected;
    const bool writable = utf8 != nullptr && in_code_page(code_page, utf8, expected);
    for (const bool in_place : {false, true}) {
        const test::ResultR decoded =
            test::run_ex(IDNA_convert_from_ACE_ex, code_page, options, name, 1024, in_place);
        if (error == ok && !writable) {
            EXPECT_EQ(decoded.error, IDNA_ERR_SYSTEM) << what; // a result the code page lacks
            continue;
        }
        EXPECT_EQ(decoded.error, error) << what << ", in place " << in_place;
        if (error == ok) {
            EXPECT_EQ(decoded.name, expected) << what << ", in place " << in_place;
        }
    }
}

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
                const test::ResultR ace = test::run_ex(IDNA_convert_to_ACE_ex, code_page, c.options,
                                                       name, 1024, in_place);
                EXPECT_EQ(ace.error, c.ace_error) << "to ACE, in place " << in_place;
                if (c.ace_error == ok) {
                    EXPECT_EQ(ace.name, c.to_ace) << "to ACE, in place " << in_place;
                }
            }
            expect_from_ace(code_page, c.options, name, c.unicode_error, c.to_unicode, "from ACE");
            if (c.ace_error == ok && c.unicode_error == ok) {
                expect_from_ace(code_page, c.options, c.to_ace, ok, c.to_unicode,
                                "from the ACE form");
            }
        }
    }
}

// Where UTS #46 and IDNA2008 part: symbols and emoji are valid in UTS #46
// and DISALLOWED in IDNA2008; capitals are mapped by UTS #46, DISALLOWED in
// a name taken as it is.
TEST(Idna2008, DerivedPropertyValues) {
    run_table({
        // PVALID
        {"b\u00fccher.example", lookup, ok, "xn--bcher-kva.example", ok, "b\u00fccher.example"},
        {"b\u00fccher.example", mapped, ok, "xn--bcher-kva.example", ok, "b\u00fccher.example"},
        {"\u043f\u0440\u0438\u043c\u0435\u0440.example", lookup, ok, "xn--e1afmkfd.example", ok,
         "\u043f\u0440\u0438\u043c\u0435\u0440.example"},
        // DISALLOWED: NV8 symbols, emoji, capitals, a compatibility form
        {"\u2665.example", uts46, ok, "xn--g6h.example", ok, "\u2665.example"},
        {"\u2665.example", mapped, disallowed, "", disallowed, ""},
        {"\u2665.example", lookup, disallowed, "", disallowed, ""},
        {"\U0001F600.example", uts46, ok, "xn--e28h.example", ok, "\U0001F600.example"},
        {"\U0001F600.example", mapped, disallowed, "", disallowed, ""},
        {"xn--e28h.example", mapped, disallowed, "", disallowed, ""},
        {"xn--e28h.example", lookup, disallowed, "", disallowed, ""},
        {"B\u00fccher.example", lookup, disallowed, "", disallowed, ""},
        {"B\u00fccher.example", mapped, ok, "xn--bcher-kva.example", ok, "b\u00fccher.example"},
        {"\uff42\u00fccher.example", lookup, disallowed, "", disallowed, ""},
        // UNASSIGNED in Unicode 17.0 (UTS #46 calls it disallowed)
        {"a\u0378.example", lookup, IDNA_ERR_UNASSIGNED, "", IDNA_ERR_UNASSIGNED, ""},
        {"a\u0378.example", mapped, IDNA_ERR_DISALLOWED, "", IDNA_ERR_DISALLOWED, ""},
        // the first code point that is neither PVALID nor contextual decides
        {"\u2665\u0378.example", lookup, disallowed, "", disallowed, ""},
        {"\u0378\u2665.example", lookup, IDNA_ERR_UNASSIGNED, "", IDNA_ERR_UNASSIGNED, ""},
        // an ASCII label that is no A-label is no IDNA label: lookup
        // leaves it alone; in a U-label ASCII but letters, digits and
        // hyphen is DISALLOWED
        {"a_b.example", lookup, ok, "a_b.example", ok, "a_b.example"},
        {"a_b.example", IDNA_UTS46 | IDNA_IDNA2008, ok, "a_b.example", ok, "a_b.example"},
        {"\u00fc_b.example", lookup, disallowed, "", disallowed, ""},
        {"\u00fc_b.example", IDNA_UTS46 | IDNA_IDNA2008, disallowed, "", disallowed, ""},
        {"\u00fc_b.example", IDNA_UTS46, ok, "xn--_b-wka.example", ok, "\u00fc_b.example"},
        // control characters are refused in every mode
        {"a\x01"
         "b.example",
         lookup, IDNA_ERR_CONTROL_CHARACTER, "", IDNA_ERR_CONTROL_CHARACTER, ""},
    });
}

// RFC 5892 appendix A.1 and A.2: CONTEXTJ.
TEST(Idna2008, Joiners) {
    run_table({
        {"\u0628\u200c\u0628", lookup, ok, "xn--ngba799q", ok, "\u0628\u200c\u0628"},
        {"\u0915\u094d\u200c", lookup, ok, "xn--11b6iv14e", ok, "\u0915\u094d\u200c"},
        {"\u0915\u094d\u200d", lookup, ok, "xn--11b6iy14e", ok, "\u0915\u094d\u200d"},
        {"a\u200cb", lookup, IDNA_ERR_JOINERS, "", IDNA_ERR_JOINERS, ""},
        {"a\u200db", lookup, IDNA_ERR_JOINERS, "", IDNA_ERR_JOINERS, ""},
        {"\u0628\u200d\u0628", mapped, IDNA_ERR_JOINERS, "", IDNA_ERR_JOINERS, ""},
    });
}

// RFC 5892 appendix A.3 to A.9: each CONTEXTO rule in and out of its
// context, as the name is and after UTS #46's mapping.
TEST(Idna2008, ContextoRules) {
    run_table({
        // A.3 MIDDLE DOT between two l
        {"l\u00b7l.example", lookup, ok, "xn--ll-0ea.example", ok, "l\u00b7l.example"},
        {"L\u00b7L.example", mapped, ok, "xn--ll-0ea.example", ok, "l\u00b7l.example"},
        {"a\u00b7l.example", lookup, contexto, "", contexto, ""},
        {"l\u00b7a.example", mapped, contexto, "", contexto, ""},
        {"l\u00b7.example", lookup, contexto, "", contexto, ""},
        // A.4 GREEK LOWER NUMERAL SIGN (KERAIA) before a Greek letter
        {"\u0375\u03b1", lookup, ok, "xn--wva4j", ok, "\u0375\u03b1"},
        {"\u03b1\u0375", lookup, contexto, "", contexto, ""},
        {"\u0375a", mapped, contexto, "", contexto, ""},
        // A.5 GERESH and A.6 GERSHAYIM after a Hebrew letter
        {"\u05d0\u05f3.example", lookup, ok, "xn--4db4e.example", ok, "\u05d0\u05f3.example"},
        {"\u05d0\u05f4.example", lookup, ok, "xn--4db6e.example", ok, "\u05d0\u05f4.example"},
        {"\u05f3\u05d0.example", lookup, contexto, "", contexto, ""},
        {"\u05f4\u05d0.example", mapped, contexto, "", contexto, ""},
        // (after a Latin letter: the rule fails before the bidi rules, which
        // UTS #46 checks first)
        {"a\u05f3.example", lookup, contexto, "", contexto, ""},
        {"a\u05f3.example", mapped, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""},
        // A.7 KATAKANA MIDDLE DOT in a label with Hiragana, Katakana or Han
        {"\u30fb\u30ab.example", lookup, ok, "xn--lckxi.example", ok, "\u30fb\u30ab.example"},
        {"\u6f22\u30fb.example", mapped, ok, "xn--vek548p.example", ok, "\u6f22\u30fb.example"},
        {"a\u30fbb.example", lookup, contexto, "", contexto, ""},
        {"\u30fb.example", mapped, contexto, "", contexto, ""},
        // A.8 and A.9: Arabic-Indic digits and extended ones, not mixed
        {"\u0628\u0660\u0661", lookup, ok, "xn--ngb6id", ok, "\u0628\u0660\u0661"},
        {"\u0628\u06f0\u06f1", lookup, ok, "xn--ngb41bd", ok, "\u0628\u06f0\u06f1"},
        {"\u0628\u0660\u06f1", lookup, contexto, "", contexto, ""},
        {"\u0628\u06f0\u0661", lookup, contexto, "", contexto, ""},
        // (mixed, they break the bidi rules too, which UTS #46 checks first)
        {"\u0628\u06f0\u0661", IDNA_UTS46 | IDNA_IDNA2008, contexto, "", contexto, ""},
        {"\u0628\u06f0\u0661", mapped, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""},
        // each label has its own digits
        {"\u0628\u0660.\u0628\u06f0", lookup, ok, "xn--ngb6i.xn--ngb41b", ok,
         "\u0628\u0660.\u0628\u06f0"},
    });
}

// A U-label in NFC, the hyphens, no leading mark; the order of RFC 5891
// section 4.2.
TEST(Idna2008, NfcHyphensAndMarks) {
    run_table({
        {"bu\u0308cher.example", lookup, IDNA_ERR_NOT_NFC, "", IDNA_ERR_NOT_NFC, ""},
        {"bu\u0308cher.example", mapped, ok, "xn--bcher-kva.example", ok, "b\u00fccher.example"},
        {"-b\u00fccher.example", lookup, IDNA_ERR_HYPHENS, "", IDNA_ERR_HYPHENS, ""},
        {"b\u00fccher-.example", lookup, IDNA_ERR_HYPHENS, "", IDNA_ERR_HYPHENS, ""},
        {"b\u00fc--x.example", lookup, IDNA_ERR_HYPHENS, "", IDNA_ERR_HYPHENS, ""},
        // IDNA2008 keeps the hyphen rules for U-labels without CheckHyphens
        {"-b\u00fccher.example", IDNA_UTS46 | IDNA_IDNA2008, IDNA_ERR_HYPHENS, "", IDNA_ERR_HYPHENS,
         ""},
        {"-b\u00fccher.example", IDNA_UTS46, ok, "xn---bcher-4ya.example", ok,
         "-b\u00fccher.example"},
        {"ab--cd.example", lookup, ok, "ab--cd.example", ok, "ab--cd.example"},
        {"\u0301b\u00fccher.example", lookup, IDNA_ERR_LEADING_MARK, "", IDNA_ERR_LEADING_MARK, ""},
        // a DISALLOWED code point before the hyphens, the hyphens before
        // the rules of appendix A
        {"-\u2665.example", lookup, disallowed, "", disallowed, ""},
        {"-a\u00b7b.example", lookup, IDNA_ERR_HYPHENS, "", IDNA_ERR_HYPHENS, ""},
    });
}

// RFC 5893 in a name with a right-to-left label, for every label.
TEST(Idna2008, BidiRules) {
    run_table({
        {"ab.\u05d0\u05d1", lookup, ok, "ab.xn--4dbc", ok, "ab.\u05d0\u05d1"},
        {"\u05d0\u05d1.example", lookup, ok, "xn--4dbc.example", ok, "\u05d0\u05d1.example"},
        {"1.\u05d0\u05d1", lookup, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""},  // rule 1
        {"\u05d0a.example", lookup, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""}, // rule 2
        {"\u05d0\u0300.example", lookup, ok, "xn--ksa35l.example", ok, "\u05d0\u0300.example"},
        {"\u05d0-.example", lookup, IDNA_ERR_HYPHENS, "", IDNA_ERR_HYPHENS, ""}, // first
        {"\u05d01\u0660", lookup, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""},         // rule 4
        {"a\u05d0.example", lookup, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""},       // rule 5
        {"\u00e0\u05d0", mapped, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""},
        // the first label's fault is the name's
        {"\u2665.\u05d0a", lookup, disallowed, "", disallowed, ""},
        {"\u05d0a.\u2665", lookup, IDNA_ERR_BIDI, "", IDNA_ERR_BIDI, ""},
    });
}

// An A-label, in any case, decodes to a U-label that encodes back to it;
// its U-label and it keep to 63 bytes.
TEST(Idna2008, ALabels) {
    const std::string long_label(60, '\u0061');
    const std::string long_u_label = "\u00fc" + std::string(60, 'a');
    run_table({
        {"xn--bcher-kva.example", lookup, ok, "xn--bcher-kva.example", ok, "b\u00fccher.example"},
        {"XN--BCHER-KVA.Example", lookup, ok, "xn--bcher-kva.Example", ok, "b\u00fccher.Example"},
        {"xn--bcher-kva.example", mapped, ok, "xn--bcher-kva.example", ok, "b\u00fccher.example"},
        // nothing after the prefix, no Punycode, ASCII alone, not NFC
        {"xn--.example", lookup, IDNA_ERR_INVALID_ACE, "", IDNA_ERR_INVALID_ACE, ""},
        {"xn--ab-.example", lookup, IDNA_ERR_INVALID_ACE, "", IDNA_ERR_INVALID_ACE, ""},
        {"xn--99999999999.example", lookup, IDNA_ERR_INVALID_ACE, "", IDNA_ERR_INVALID_ACE, ""},
        {"xn--bucher-xyd.example", lookup, IDNA_ERR_NOT_NFC, "", IDNA_ERR_NOT_NFC, ""},
        // its U-label's faults are the label's
        {"xn--ll-0ea.example", lookup, ok, "xn--ll-0ea.example", ok, "l\u00b7l.example"},
        {"xn--al-0ea.example", lookup, contexto, "", contexto, ""},
        {"xn--al-0ea.example", mapped, contexto, "", contexto, ""},
        // IgnoreInvalidPunycode keeps what IDNA2008 refuses
        {"xn--0.example", uts46 | IDNA_IGNORE_INVALID_PUNYCODE, ok, "xn--0.example", ok,
         "xn--0.example"},
        {"xn--0.example", mapped | IDNA_IGNORE_INVALID_PUNYCODE, IDNA_ERR_INVALID_ACE, "",
         IDNA_ERR_INVALID_ACE, ""},
        // 63 bytes at most, without IDNA_VERIFY_DNS_LENGTH too
        {("xn--" + long_label).c_str(), lookup, IDNA_ERR_DNS_LENGTH, "", IDNA_ERR_DNS_LENGTH, ""},
        {long_u_label.c_str(), lookup, IDNA_ERR_DNS_LENGTH, "", IDNA_ERR_DNS_LENGTH, ""},
    });
}

// The round trip itself: the Punycode of the decoded label, after the
// prefix, must be the label's.
TEST(Idna2008, EncodesBack) {
    const uint32_t decoded[] = {'b', 0xFC, 'c', 'h', 'e', 'r'};
    EXPECT_TRUE(idna::idna2008::encodes_back(decoded, std::string_view("xn--bcher-kva")));
    EXPECT_TRUE(idna::idna2008::encodes_back(decoded, std::u32string_view(U"xn--bcher-kva")));
    EXPECT_FALSE(idna::idna2008::encodes_back(decoded, std::string_view("xn--bcher-kvaa")));
    EXPECT_FALSE(idna::idna2008::encodes_back(decoded, std::string_view("xn--bcher-kv")));
    EXPECT_FALSE(idna::idna2008::encodes_back(decoded, std::string_view("xn--bcher-KVA")));
    EXPECT_FALSE(idna::idna2008::encodes_back(decoded, std::string_view("xn-")));
}

// Registration maps nothing: capitals and other forms are refused, ASCII
// labels are host name labels, and the DNS's lengths hold.
TEST(Idna2008, RegistrationRefusals) {
    const std::string label_64(64, 'a');
    run_table({
        {"b\u00fccher.example", registration, ok, "xn--bcher-kva.example", ok,
         "b\u00fccher.example"},
        {"XN--BCHER-KVA.Example", registration, ok, "xn--bcher-kva.example", ok,
         "b\u00fccher.example"},
        {"B\u00fccher.example", registration, disallowed, "", disallowed, ""},
        {"\u0392\u03b1.example", registration, disallowed, "", disallowed, ""},
        {"bu\u0308cher.example", registration, IDNA_ERR_NOT_NFC, "", IDNA_ERR_NOT_NFC, ""},
        {"\uff42\u00fccher.example", registration, disallowed, "", disallowed, ""},
        {"\u2665.example", registration, disallowed, "", disallowed, ""},
        {"a_b.example", registration, disallowed, "", disallowed, ""},
        {"ab--cd.example", registration, IDNA_ERR_HYPHENS, "", IDNA_ERR_HYPHENS, ""},
        {"-ab.example", registration, IDNA_ERR_HYPHENS, "", IDNA_ERR_HYPHENS, ""},
        {"l\u00b7a.example", registration, contexto, "", contexto, ""},
        {"a..example", registration, IDNA_ERR_EMPTY_LABEL, "", IDNA_ERR_EMPTY_LABEL, ""},
        {"b\u00fccher.example.", registration, IDNA_ERR_EMPTY_LABEL, "", ok,
         "b\u00fccher.example."},
        {(label_64 + ".example").c_str(), registration, IDNA_ERR_DNS_LENGTH, "",
         IDNA_ERR_DNS_LENGTH, ""},
        // the options: registration maps nothing, and needs IDNA_IDNA2008
        {"b\u00fccher.example", registration | IDNA_UTS46, IDNA_ERR_BAD_OPTIONS, "",
         IDNA_ERR_BAD_OPTIONS, ""},
        {"b\u00fccher.example", IDNA_REGISTRATION, IDNA_ERR_BAD_OPTIONS, "", IDNA_ERR_BAD_OPTIONS,
         ""},
        {"b\u00fccher.example", lookup | IDNA_CHECK_BIDI, IDNA_ERR_BAD_OPTIONS, "",
         IDNA_ERR_BAD_OPTIONS, ""},
        {"b\u00fccher.example", mapped | IDNA_SAFE_DISPLAY, IDNA_ERR_BAD_OPTIONS, "",
         IDNA_ERR_BAD_OPTIONS, ""},
        {"b\u00fccher.example", registration | IDNA_EXACT, ok, "xn--bcher-kva.example", ok,
         "b\u00fccher.example"},
    });
}

// Both forms of a name, as a registry may receive them.
TEST(Idna2008, RegisterBothForms) {
    struct {
        const char *u_name; // UTF-8, or null
        const char *a_name;
        int32_t error;
        const char *result;
    } const cases[] = {
        {"b\u00fccher.example", "xn--bcher-kva.example", ok, "xn--bcher-kva.example"},
        {"b\u00fccher.Example", "XN--BCHER-KVA.example", ok, "xn--bcher-kva.example"},
        {nullptr, "xn--bcher-kva.example", ok, "xn--bcher-kva.example"},
        {"b\u00fccher.example", nullptr, ok, "xn--bcher-kva.example"},
        {"b\u00fccher.example", "xn--e1afmkfd.example", IDNA_ERR_FORMS_DIFFER, ""},
        {"b\u00fccher.example", "xn--bcher-kva.example.example", IDNA_ERR_FORMS_DIFFER, ""},
        {"B\u00fccher.example", "xn--bcher-kva.example", disallowed, ""},
        {"b\u00fccher.example", "xn--al-0ea.example", contexto, ""},
        {nullptr, nullptr, IDNA_ERR_BAD_OPTIONS, ""},
    };
    for (const uint32_t code_page : {65001u, 1252u}) {
        platform::codepage probe{};
        if (!platform::codepage_get(code_page, probe)) {
            continue; // Wine 8 lists no 65001
        }
        for (const auto &c : cases) {
            std::string u_name;
            ASSERT_TRUE(c.u_name == nullptr || in_code_page(code_page, c.u_name, u_name));
            SCOPED_TRACE(testing::Message()
                         << "code page " << code_page << ", \"" << (c.u_name ? c.u_name : "(null)")
                         << "\", \"" << (c.a_name ? c.a_name : "(null)") << "\"");
            char out[256];
            uint32_t length = 12345;
            const int32_t error = IDNA_register_ex(code_page, c.u_name ? u_name.c_str() : nullptr,
                                                   c.a_name, out, sizeof out, &length);
            EXPECT_EQ(error, c.error);
            if (c.error == ok) {
                EXPECT_EQ(std::string(out), c.result);
                EXPECT_EQ(length, std::string(c.result).size());
            } else {
                EXPECT_EQ(length, 12345u);
            }
            // In place over either name.
            if (c.error == ok && c.u_name != nullptr) {
                std::string buffer = u_name;
                buffer.resize(256);
                EXPECT_EQ(IDNA_register_ex(code_page, buffer.data(), c.a_name, buffer.data(), 256,
                                           &length),
                          ok);
                EXPECT_STREQ(buffer.c_str(), c.result);
            }
            if (c.error == ok && c.a_name != nullptr) {
                std::string buffer = c.a_name;
                buffer.resize(256);
                EXPECT_EQ(IDNA_register_ex(code_page, c.u_name ? u_name.c_str() : nullptr,
                                           buffer.data(), buffer.data(), 256, &length),
                          ok);
                EXPECT_STREQ(buffer.c_str(), c.result);
            }
        }
    }
    // Too small a buffer for the result.
    char small[8];
    uint32_t length = 0;
    EXPECT_EQ(IDNA_register_ex(1252,
                               "b\xfc"
                               "cher.example",
                               nullptr, small, sizeof small, &length),
              IDNA_ERR_NO_ROOM);
}

} // namespace
