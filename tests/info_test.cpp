// SPDX-License-Identifier: MIT
// Where and why a conversion failed (IDNA_convert_to_ACE_info,
// IDNA_convert_from_ACE_info): a table of faults, one or more of each kind,
// in UTF-8 and in the code pages 1252 and 932, both ways, with UTS #46 and
// without; each call's result also compared with the _ex call's.
#include "idna.h"
#include "punycode.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t none = IDNA_INFO_NONE;
constexpr uint32_t standard = IDNA_UTS46_DEFAULT | IDNA_EXACT;
constexpr uint32_t exact = IDNA_EXACT;

enum direction { to, from };

struct fault_case {
    direction way;
    uint32_t code_page;
    uint32_t options;
    std::string name; // bytes in the code page
    int32_t error;
    uint32_t label;
    uint32_t label_offset;
    uint32_t label_length;
    uint32_t code_point;
    uint32_t code_point_offset;
    const char *status;
    int32_t reason;
};

int32_t call(direction way, uint32_t code_page, uint32_t options, const char *name, char *out,
             uint32_t capacity, uint32_t *length, IDNA_info *info) {
    return way == to
               ? IDNA_convert_to_ACE_info(code_page, options, name, out, capacity, length, info)
               : IDNA_convert_from_ACE_info(code_page, options, name, out, capacity, length, info);
}

int32_t call_ex(direction way, uint32_t code_page, uint32_t options, const char *name, char *out,
                uint32_t capacity, uint32_t *length) {
    return way == to ? IDNA_convert_to_ACE_ex(code_page, options, name, out, capacity, length)
                     : IDNA_convert_from_ACE_ex(code_page, options, name, out, capacity, length);
}

// A label of count times U+4F8B in ACE form, "xn--" and its Punycode.
std::string ace_of_many(std::size_t count) {
    const std::vector<uint32_t> code_points(count, 0x4F8B);
    char text[1024];
    uint32_t length = sizeof text;
    EXPECT_EQ(
        punycode_encode(static_cast<uint32_t>(count), code_points.data(), nullptr, &length, text),
        PUNYCODE_SUCCESS);
    return "xn--" + std::string(text, length);
}

const std::string long_label(64, 'a');
const std::string long_name = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                              std::string(63, 'c') + "." + std::string(63, 'd');

const fault_case cases[] = {
    // ---- UTS #46 in UTF-8: every rule, its label and its code point
    // RFC 5893 rule 1 applies to every label of a bidi domain name: "7" is
    // at fault, and so is a fullwidth 7 where the input holds it
    {to, 65001, standard, "7.\u0645\u0635\u0631", IDNA_ERR_BIDI, 0, 0, 1, '7', 0, "B1", 0},
    {from, 65001, standard, "ab.\xef\xbc\x97.\u0645\u0635\u0631", IDNA_ERR_BIDI, 1, 3, 3, 0xFF17, 3,
     "B1", 0},
    // in a decoded label: the code point, which the name does not hold
    {to, 65001, standard, "xn--0-sfa.xn--4db", IDNA_ERR_BIDI, 0, 0, 9, '0', none, "B1", 0},
    // rules 2 to 6
    {to, 65001, standard, "\u05d0a", IDNA_ERR_BIDI, 0, 0, 3, 'a', 2, "B2", 0},
    {to, 65001, standard, "\u05d0\u05d0\u00e0", IDNA_ERR_BIDI, 0, 0, 6, 0xE0, 4, "B2", 0},
    {to, 65001, standard, "\u05d0\u05d0\u00b7", IDNA_ERR_BIDI, 0, 0, 6, 0xB7, 4, "B3", 0},
    {to, 65001, IDNA_UTS46 | IDNA_CHECK_BIDI, "\u05d0\u05d0+", IDNA_ERR_BIDI, 0, 0, 5, '+', 4, "B3",
     0},
    {to, 65001, standard, "\u05d01\u0661", IDNA_ERR_BIDI, 0, 0, 5, 0x661, 3, "B4", 0},
    {to, 65001, standard, "ab.a\u05d0", IDNA_ERR_BIDI, 1, 3, 3, 0x5D0, 4, "B5", 0},
    {to, 65001, IDNA_UTS46 | IDNA_CHECK_BIDI, "a+.\u05d0", IDNA_ERR_BIDI, 0, 0, 2, '+', 1, "B6", 0},
    // hyphens, a leading mark, joiners
    {to, 65001, standard, "ab.c-", IDNA_ERR_HYPHENS, 1, 3, 2, '-', 4, "V3", 0},
    {to, 65001, standard, "-ab.c", IDNA_ERR_HYPHENS, 0, 0, 3, '-', 0, "V3", 0},
    {from, 65001, standard, "x.ab--cd", IDNA_ERR_HYPHENS, 1, 2, 6, '-', 4, "V2", 0},
    {to, 65001, standard, "a.\u0301b", IDNA_ERR_LEADING_MARK, 1, 2, 3, 0x301, 2, "V6", 0},
    {to, 65001, standard, "de.a\u200cb", IDNA_ERR_JOINERS, 1, 3, 5, 0x200C, 4, "C1", 0},
    {from, 65001, standard, "a\u200db", IDNA_ERR_JOINERS, 0, 0, 5, 0x200D, 1, "C2", 0},
    // the STD3 rules, as a character or by its mapping (U+2474 is "(1)");
    // a disallowed character
    {to, 65001, standard, "de.a_b", IDNA_ERR_DISALLOWED, 1, 3, 3, '_', 4, "U1", 0},
    {to, 65001, standard, "a\u2474", IDNA_ERR_DISALLOWED, 0, 0, 4, 0x2474, 1, "U1", 0},
    {to, 65001, standard, "x.a\uffffb", IDNA_ERR_DISALLOWED, 1, 2, 5, 0xFFFF, 3, "V7", 0},
    // ACE labels that do not decode, decode to a character that is not
    // valid, to a label not in NFC, or hold a character beyond ASCII
    {from, 65001, standard, "a.xn--x", IDNA_ERR_INVALID_ACE, 1, 2, 5, none, none, "P4", 0},
    {to, 65001, standard, "xn--acom-0w1b", IDNA_ERR_INVALID_ACE, 0, 0, 13, 0x2488, none, "V7", 0},
    {from, 65001, standard, "xn--u-ccb.de", IDNA_ERR_INVALID_ACE, 0, 0, 9, none, none, "V1", 0},
    {to, 65001, standard, "a.xn--a-\u00e4.pt", IDNA_ERR_INVALID_ACE, 1, 2, 8, 0xE4, 8, "P4", 0},
    {from, 65001, IDNA_UTS46, "xn--xn--a--gua", IDNA_ERR_INVALID_ACE, 0, 0, 14, none, none, "V4",
     0},
    // the lengths of the DNS: an empty label, a label and a name too long
    {to, 65001, standard, "a..b", IDNA_ERR_EMPTY_LABEL, 1, 2, 0, none, none, "A4_2", 0},
    {from, 65001, standard, "a..b", IDNA_ERR_EMPTY_LABEL, 1, 2, 0, none, none, "X4_2", 0},
    {to, 65001, standard, "", IDNA_ERR_EMPTY_LABEL, 0, 0, 0, none, none, "A4_2", 0},
    {to, 65001, standard, "bu.de.", IDNA_ERR_EMPTY_LABEL, 2, 6, 0, none, none, "A4_2", 0},
    {to, 65001, standard, "x." + long_label, IDNA_ERR_DNS_LENGTH, 1, 2, 64, none, none, "A4_2", 0},
    {to, 65001, standard, long_name, IDNA_ERR_DNS_LENGTH, none, 0, 0, none, none, "A4_1", 0},
    // the labels are cut where the input maps to a full stop (U+3002,
    // U+FF0E, U+FF61)
    {to, 65001, standard, "a\u3002b\u3002-c", IDNA_ERR_HYPHENS, 2, 8, 2, '-', 8, "V3", 0},
    {to, 65001, standard, "a\uff0e\uff61b", IDNA_ERR_EMPTY_LABEL, 1, 4, 0, none, none, "A4_2", 0},
    {from, 65001, standard, "x\uff61-b", IDNA_ERR_HYPHENS, 1, 4, 2, '-', 4, "V3", 0},
    // control characters, in the name or decoded; bytes that are no UTF-8
    // (UTS #46 refuses a C0 control by the STD3 rules, a C1 as disallowed;
    // the library refuses both in every setting)
    {to, 65001, standard, "a\tb.de", IDNA_ERR_CONTROL_CHARACTER, 0, 0, 3, '\t', 1, "U1",
     IDNA_REASON_CONTROL},
    {to, 65001, IDNA_UTS46, "a\tb.de", IDNA_ERR_CONTROL_CHARACTER, 0, 0, 3, '\t', 1, "",
     IDNA_REASON_CONTROL},
    {from, 65001, standard, "ok.xn--a", IDNA_ERR_CONTROL_CHARACTER, 1, 3, 5, 0x80, none, "V7",
     IDNA_REASON_CONTROL},
    {to, 65001, standard,
     "ab.c\xff"
     "d.de",
     IDNA_ERR_SYSTEM, 1, 3, 3, none, 4, "", IDNA_REASON_BAD_BYTE},
    {from, 65001, standard,
     "a\xc0\x80"
     "b.de",
     IDNA_ERR_SYSTEM, 0, 0, 4, none, 1, "", IDNA_REASON_BAD_BYTE},
    // ---- UTS #46 in 1252 and 932
    {to, 1252, standard,
     "B\xfc"
     "cher.d\x81"
     "e",
     IDNA_ERR_SYSTEM, 1, 7, 3, none, 8, "", IDNA_REASON_BAD_BYTE},
    {to, 1252, standard,
     "a\xa0"
     "b.de",
     IDNA_ERR_DISALLOWED, 0, 0, 3, 0xA0, 1, "U1", 0},
    {to, 1252, standard, "x.\xfc-", IDNA_ERR_HYPHENS, 1, 2, 2, '-', 3, "V3", 0},
    {from, 1252, standard, "xn--bcher-kva.xn--e1afmkfd", IDNA_ERR_SYSTEM, 1, 14, 12, 0x43F, none,
     "", IDNA_REASON_UNWRITABLE},
    {to, 932, standard, "\x97\xe1\x82\xa6\x81\x42-a", IDNA_ERR_HYPHENS, 1, 6, 2, '-', 6, "V3", 0},
    {to, 932, standard, "\x97\xe1.\x81.x", IDNA_ERR_SYSTEM, 1, 3, 1, none, 3, "",
     IDNA_REASON_BAD_BYTE},
    {from, 932, standard, "a.xn--a", IDNA_ERR_CONTROL_CHARACTER, 1, 2, 5, 0x80, none, "V7",
     IDNA_REASON_CONTROL},
    // ---- IDNA2008's rules after UTS #46: the label, no status of UTS #46
    {to, 65001, standard | IDNA_IDNA2008, "ok.\u2665", IDNA_ERR_IDNA2008_DISALLOWED, 1, 3, 3,
     0x2665, 3, "", 0},
    {to, 65001, exact | IDNA_IDNA2008, "a\u00b7b.cat", IDNA_ERR_CONTEXTO, 0, 0, 4, 0xB7, 1, "", 0},
    // in a bidi domain name without CheckBidi
    {to, 65001, IDNA_UTS46 | IDNA_IDNA2008, "7.\u0645\u0635\u0631", IDNA_ERR_BIDI, 0, 0, 1, '7', 0,
     "B1", 0},
    // ---- IDNA2008 on the name as it is: each label's fault, a decoded
    // A-label's code point, the bidi rules, a control character
    {to, 65001, IDNA_IDNA2008 | IDNA_REGISTRATION, "ok.a_b", IDNA_ERR_IDNA2008_DISALLOWED, 1, 3, 3,
     '_', 4, "", 0},
    {to, 65001, exact | IDNA_IDNA2008, "\u00fc-.de", IDNA_ERR_HYPHENS, 0, 0, 3, '-', 2, "V3", 0},
    {from, 65001, exact | IDNA_IDNA2008, "a.xn--g6h", IDNA_ERR_IDNA2008_DISALLOWED, 1, 2, 7, 0x2665,
     none, "", 0},
    {to, 65001, exact | IDNA_IDNA2008, "a..b", IDNA_ERR_EMPTY_LABEL, 1, 2, 0, none, none, "A4_2",
     0},
    {to, 65001, exact | IDNA_IDNA2008, "7.\u05d0", IDNA_ERR_BIDI, 0, 0, 1, '7', 0, "B1", 0},
    {to, 65001, exact | IDNA_IDNA2008, "a\tb", IDNA_ERR_CONTROL_CHARACTER, 0, 0, 3, '\t', 1, "",
     IDNA_REASON_CONTROL},
    // ---- the URL Standard's domain parser: a forbidden domain code point,
    // in an ASCII name as it is or in the processed one
    {to, 65001, IDNA_UTS46_URL, "xn--ab-.a b", IDNA_ERR_DISALLOWED, 1, 8, 3, ' ', 9, "", 0},
    {to, 65001, IDNA_UTS46_URL, "\u00fc.a%b", IDNA_ERR_DISALLOWED, 1, 3, 3, '%', 4, "", 0},
    // ---- without UTS #46: the exact conversion's reasons
    {to, 65001, exact, "a.b.c.d.e.f.g.h.i.j", IDNA_ERR_TOO_MANY_LABELS, 8, 16, 1, none, none, "",
     IDNA_REASON_TOO_MANY_LABELS},
    {from, 1252, 0, "a." + std::string(256, 'x'), IDNA_ERR_LABEL_TOO_LONG, 1, 2, 256, none, none,
     "", IDNA_REASON_LABEL_TOO_LONG},
    {from, 1252, exact, "a.xn--x.b", IDNA_ERR_PUNYCODE_BAD_INPUT, 1, 2, 5, none, none, "",
     IDNA_REASON_BAD_PUNYCODE},
    {from, 65001, exact, "de." + ace_of_many(90), IDNA_ERR_DECODED_TOO_LONG, 1, 3,
     static_cast<uint32_t>(ace_of_many(90).size()), none, none, "", IDNA_REASON_DECODED_TOO_LONG},
    {from, 1252, exact, "a.xn--e1afmkfd", IDNA_ERR_SYSTEM, 1, 2, 12, 0x43F, none, "",
     IDNA_REASON_UNWRITABLE},
    {from, 1252, exact, "ok.xn--a", IDNA_ERR_CONTROL_CHARACTER, 1, 3, 5, 0x80, none, "",
     IDNA_REASON_CONTROL},
    {to, 1252, exact,
     "a.b\x81"
     "c",
     IDNA_ERR_SYSTEM, 1, 2, 3, none, 3, "", IDNA_REASON_BAD_BYTE},
    {to, 1252, 0, "ok.a\x01\xfc", IDNA_ERR_CONTROL_CHARACTER, 1, 3, 3, 1, 4, "",
     IDNA_REASON_CONTROL},
    {to, 932, exact, "\x97\xe1\x82\xa6.b\x81", IDNA_ERR_SYSTEM, 1, 5, 2, none, 6, "",
     IDNA_REASON_BAD_BYTE},
    {from, 932, exact, "\x97\xe1.xn--x", IDNA_ERR_PUNYCODE_BAD_INPUT, 1, 3, 5, none, none, "",
     IDNA_REASON_BAD_PUNYCODE},
    // ---- faults of the whole call: no label
    {to, 65001, standard, "b\u00fccher.de", IDNA_ERR_NO_ROOM, none, 0, 0, none, none, "", 0},
    {to, 65001, 0x8000, "a", IDNA_ERR_BAD_OPTIONS, none, 0, 0, none, none, "", 0},
    {to, 12345, standard, "a", IDNA_ERR_BAD_CODEPAGE, none, 0, 0, none, none, "", 0},
};

std::string describe(const fault_case &c) {
    return std::string(c.way == to ? "to" : "from") + " ACE, code page " +
           std::to_string(c.code_page) + ", options " + std::to_string(c.options) + ": \"" +
           c.name + "\"";
}

// Whether the system has the code page (Wine 8 lists no 65001).
bool installed(uint32_t code_page) {
    char out[8];
    uint32_t length = 0;
    return IDNA_convert_to_ACE_r(code_page, "", out, sizeof out, &length) != IDNA_ERR_BAD_CODEPAGE;
}

TEST(Info, EachFaultWhereAndWhy) {
    std::size_t run = 0;
    for (const fault_case &c : cases) {
        SCOPED_TRACE(describe(c));
        if (c.error != IDNA_ERR_BAD_CODEPAGE && !installed(c.code_page)) {
            continue;
        }
        ++run;
        // The capacity of 12 bytes leaves no room for "xn--bcher-kva.de".
        const uint32_t capacity = c.error == IDNA_ERR_NO_ROOM ? 12 : 1024;
        std::vector<char> out(1024, 'x');
        std::vector<char> out_ex(1024, 'x');
        uint32_t length = 77;
        uint32_t length_ex = 77;
        IDNA_info info{};
        info.size = sizeof info;
        const int32_t error = call(c.way, c.code_page, c.options, c.name.c_str(), out.data(),
                                   capacity, &length, &info);
        const int32_t error_ex = call_ex(c.way, c.code_page, c.options, c.name.c_str(),
                                         out_ex.data(), capacity, &length_ex);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(error_ex, error);
        EXPECT_EQ(length, length_ex);
        EXPECT_EQ(out, out_ex);
        EXPECT_EQ(info.size, sizeof info);
        EXPECT_EQ(info.error, c.error);
        EXPECT_EQ(info.label, c.label);
        EXPECT_EQ(info.label_offset, c.label_offset);
        EXPECT_EQ(info.label_length, c.label_length);
        EXPECT_EQ(info.code_point, c.code_point);
        EXPECT_EQ(info.code_point_offset, c.code_point_offset);
        EXPECT_STREQ(info.status, c.status);
        EXPECT_EQ(info.reason, c.reason);
    }
    // The rows in 1252 and 932 run everywhere.
    EXPECT_GE(run, 16u);
}

TEST(Info, SuccessSaysSo) {
    for (const direction way : {to, from}) {
        for (const uint32_t options : {standard, exact, 0u}) {
            IDNA_info info;
            std::memset(&info, 0xAB, sizeof info);
            info.size = sizeof info;
            char out[64];
            uint32_t length = 0;
            ASSERT_EQ(call(way, 1252, options,
                           way == to ? "b\xfc"
                                       "cher.de"
                                     : "xn--bcher-kva.de",
                           out, sizeof out, &length, &info),
                      IDNA_ERR_OK);
            EXPECT_STREQ(out, way == to ? "xn--bcher-kva.de"
                                        : "b\xfc"
                                          "cher.de");
            EXPECT_EQ(info.error, IDNA_ERR_OK);
            EXPECT_EQ(info.label, none);
            EXPECT_EQ(info.label_offset, 0u);
            EXPECT_EQ(info.label_length, 0u);
            EXPECT_EQ(info.code_point, none);
            EXPECT_EQ(info.code_point_offset, none);
            EXPECT_STREQ(info.status, "");
            EXPECT_EQ(info.reason, IDNA_REASON_NONE);
        }
    }
}

// The library writes the members that lie wholly within size, and no byte
// more; a size below the first members is refused before any conversion.
TEST(Info, WritesOnlyWithinSize) {
    const char *const name = "7.\xe3\xd5\xd1"; // in 1256, Arabic
    for (uint32_t size = 0; size <= sizeof(IDNA_info) + 4; ++size) {
        SCOPED_TRACE(size);
        unsigned char storage[sizeof(IDNA_info) + 8];
        std::memset(storage, 0xAB, sizeof storage);
        std::memcpy(storage, &size, sizeof size);
        char out[64] = "untouched";
        uint32_t length = 77;
        const int32_t error = IDNA_convert_to_ACE_info(
            1256, standard, name, out, sizeof out, &length, reinterpret_cast<IDNA_info *>(storage));
        uint32_t kept = 0;
        if (size < IDNA_INFO_MIN_SIZE) {
            EXPECT_EQ(error, IDNA_ERR_BAD_OPTIONS);
            EXPECT_STREQ(out, "untouched");
            EXPECT_EQ(length, 77u);
            kept = sizeof size;
        } else {
            EXPECT_EQ(error, IDNA_ERR_BIDI);
            IDNA_info whole{};
            std::memcpy(&whole, storage, std::min<std::size_t>(size, sizeof whole));
            EXPECT_EQ(whole.error, IDNA_ERR_BIDI);
            if (size >= offsetof(IDNA_info, label) + 4) {
                EXPECT_EQ(whole.label, 0u);
            }
            if (size >= sizeof(IDNA_info)) {
                EXPECT_STREQ(whole.status, "B1");
            }
            kept = size >= sizeof(IDNA_info)
                       ? sizeof(IDNA_info)
                       : std::min<uint32_t>(size / 4 * 4, offsetof(IDNA_info, status));
        }
        for (std::size_t i = kept; i < sizeof storage; ++i) {
            EXPECT_EQ(storage[i], 0xAB) << "byte " << i;
        }
    }
}

// Without info the calls are the _ex calls.
TEST(Info, NullInfoIsTheExCall) {
    char out[64];
    uint32_t length = 0;
    EXPECT_EQ(IDNA_convert_to_ACE_info(1256, standard, "7.\xe3\xd5\xd1", out, sizeof out, &length,
                                       nullptr),
              IDNA_ERR_BIDI);
    EXPECT_EQ(IDNA_convert_from_ACE_info(1252, standard, "XN--BCHER-KVA.de", out, sizeof out,
                                         &length, nullptr),
              IDNA_ERR_OK);
    EXPECT_STREQ(out, "b\xfc"
                      "cher.de");
    EXPECT_EQ(length, 9u);
}

} // namespace
