// SPDX-License-Identifier: MIT
// Conversions to and from ACE: code page 1252, multi-byte code pages,
// capacities and failures.
#include "idna/internal.h"
#include "punycode.h"
#include "support/conversions_ex.h"
#include "support/guarded_buffer.h"
#include "support/trace_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

using test::from_ace;
using test::Result;
using test::to_ace;
using test::trace_calls;
using test::trace_text;
using test::TraceScope;
using test::untouched;

// The code page in force for one test; skips where the system lacks it.
void use_codepage(uint16_t code_page) {
    if (IDNA_init(code_page) == 1) {
        return;
    }
#if defined(_WIN32)
    GTEST_SKIP() << "code page " << code_page << " is not installed here (Wine 8 lists no 65001)";
#else
    FAIL() << "code page " << code_page << " refused";
#endif
}

#define USE_CODEPAGE(cp)                                                                           \
    do {                                                                                           \
        use_codepage(cp);                                                                          \
        if (IsSkipped() || HasFatalFailure())                                                      \
            return;                                                                                \
    } while (0)

struct Case {
    const char *name;
    const char *converted;
};

// Names in code page 1252 and their ACE form.
const Case to_ace_1252[] = {
    {"", ""},
    {"Example.COM", "Example.COM"},
    {"a.b.", "a.b"},
    {"a..b", "a..b"},
    {".a", ".a"},
    {".", ""},
    {"X.B\xFC"
     "cher.Y",
     "X.xn--bcher-kva.Y"},
    {"B\xFC"
     "cher",
     "xn--bcher-kva"},
    {"\xE4", "xn--4ca"},
    {"a.b.c.d.e.f.g.h.", "a.b.c.d.e.f.g.h"},
};

// Each name converts successfully to its expected form and length.
void expect_converted(std::span<const Case> cases,
                      Result (*convert)(const std::string &, uint32_t)) {
    for (const Case &c : cases) {
        const Result r = convert(c.name, 512);
        EXPECT_EQ(r.ok, 1) << c.name;
        EXPECT_EQ(r.name, c.converted) << c.name;
        EXPECT_EQ(r.size, std::string(c.converted).size()) << c.name;
    }
}

TEST(ToAce, Codepage1252) {
    USE_CODEPAGE(1252);
    expect_converted(to_ace_1252, to_ace);
}

TEST(ToAce, CapacityCountsEveryDotAndTheNul) {
    USE_CODEPAGE(1252);
    const struct {
        const char *name;
        uint32_t fits; // smallest capacity that succeeds
    } cases[] = {
        {"a.b", 4},
        {"abc", 4},
        {"", 1},
        {"x.B\xFC"
         "cher",
         16},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(to_ace(c.name, c.fits).ok, 1) << c.name;
        idna_last_error = IDNA_ERR_OK;
        const Result r = to_ace(c.name, c.fits - 1);
        EXPECT_EQ(r.ok, 0) << c.name;
        EXPECT_EQ(r.size, c.fits - 1) << c.name;
        EXPECT_EQ(idna_last_error, IDNA_ERR_NO_ROOM) << c.name;
    }
}

// No label of a name holds a control character on the way to ACE, whether
// it would be encoded or pass unchanged: in every family of conversions.
TEST(ToAce, ControlCharactersAreRefused) {
    const struct {
        uint16_t code_page;
        const char *name;
        uint32_t control;
    } cases[] = {
        {1252, "a\x01\xE4", 0x01}, // C0 in a label to encode
        {1252, "\xE4\x1F", 0x1F},
        {1252, "ok.a\x7F\xE4.example", 0x7F}, // DEL
        {1252,
         "a\x01"
         "b.example",
         0x01}, // in a label that would pass unchanged
        {1252, "\xE4.ok\r", 0x0D},
        {1252, "a.b\nc.d", 0x0A},
        {28591, "\xE4\x85", 0x85},         // C1 in ISO 8859-1
        {65001, "\xC3\xA4\xC2\x9B", 0x9B}, // C1 (a terminal's CSI) in UTF-8
    };
    int code_pages = 0;
    for (const auto &c : cases) {
        if (IDNA_init(c.code_page) != 1) {
            continue; // not installed here (Wine 8 lists no 65001)
        }
        ++code_pages;
        SCOPED_TRACE(testing::Message() << "code page " << c.code_page << ", " << c.name);
        idna_last_error = IDNA_ERR_OK;
        {
            TraceScope scope(1);
            const Result legacy = to_ace(c.name);
            EXPECT_EQ(legacy.ok, 0);
            EXPECT_EQ(idna_last_error, IDNA_ERR_CONTROL_CHARACTER);
            char line[64];
            std::snprintf(line, sizeof line, "@: control character u+%04X in a label\n", c.control);
            EXPECT_EQ(trace_text(), line);
        }
        for (const bool in_place : {false, true}) {
            const test::ResultR r = test::to_ace_r(c.code_page, c.name, 512, in_place);
            EXPECT_EQ(r.error, IDNA_ERR_CONTROL_CHARACTER);
            EXPECT_EQ(r.length, untouched);
        }
        for (const uint32_t options : {0u, IDNA_EXACT, IDNA_UTS46, IDNA_UTS46_URL | IDNA_EXACT}) {
            char out[64];
            uint32_t length = untouched;
            EXPECT_EQ(
                IDNA_convert_to_ACE_ex(c.code_page, options, c.name, out, sizeof out, &length),
                IDNA_ERR_CONTROL_CHARACTER)
                << options;
            EXPECT_EQ(length, untouched);
        }
    }
    EXPECT_GE(code_pages, 7);
    // A name that passes unchanged is looked at a word at a time: one
    // control character anywhere in names of every length up to a few words,
    // and the bytes next to the controls nowhere.
    for (std::size_t size = 1; size <= 24; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            for (const char c : {'\x01', '\x1F', '\x7F', '\x20', '\x7E', '.'}) {
                std::string name(size, 'a');
                name[at] = c;
                const bool control = c != ' ' && c != '~' && c != '.';
                const test::ResultR r = test::to_ace_r(1252, name);
                EXPECT_EQ(r.error, control ? IDNA_ERR_CONTROL_CHARACTER : IDNA_ERR_OK)
                    << "size " << size << ", byte " << static_cast<int>(c) << " at " << at;
            }
        }
    }
    // The characters next to them pass.
    ASSERT_EQ(IDNA_init(28591), 1);
    EXPECT_EQ(to_ace(" ~\xA0\xE4.a b").name, "xn-- ~-2ca6y.a b");
    EXPECT_EQ(test::to_ace_r(28591, " .~\xA0").name, " .xn--~-4ba");
}

TEST(ToAce, TracesAtEachLevel) {
    USE_CODEPAGE(1252);
    {
        TraceScope scope(3);
        EXPECT_EQ(to_ace("X.B\xFC").ok, 1);
        EXPECT_EQ(trace_text(), "@: split_labels: `X.B\xFC', 2 labels\n"
                                "@: B -> u+0042\n"
                                "@: \xFC -> u+00FC\n"
                                "@: punycode_encode: status 0, out_len 5, out_buf `b-eha'\n"
                                "@: IDNA_convert_to_ACE: `X.xn--b-eha', 11 bytes\n");
    }
    {
        TraceScope scope(1);
        EXPECT_EQ(to_ace("abc.def", 7).ok, 0);
        EXPECT_EQ(trace_text(), "@: input length exceeded\n");
    }
}

// ACE names and their form in code page 1252.
const Case from_ace_1252[] = {
    {"xn--bcher-kva", "b\xFC"
                      "cher"},
    {"X.xn--bcher-kva.Y", "X.b\xFC"
                          "cher.Y"},
    {"xn--4ca", "\xE4"},
    {"xn--BCHER-KVA", "B\xFC"
                      "CHER"},
    {"XN--bcher-kva", "XN--bcher-kva"},
    {"xn--", "xn--"},
    {"a.b\xFC.", "a.b\xFC"},
    {"a..b", "a..b"},
    {"", ""},
    {"xn--0zwm56d", "??"}, // characters 1252 lacks
};

TEST(FromAce, Codepage1252) {
    USE_CODEPAGE(1252);
    expect_converted(from_ace_1252, from_ace);
}

TEST(FromAce, BadPunycodeLeavesTheSizeAndKeepsTheCodeAfterSuccess) {
    USE_CODEPAGE(1252);
    const struct {
        const char *name;
        int32_t error;
    } cases[] = {
        {"xn--bcher-kv", IDNA_ERR_PUNYCODE_BAD_INPUT},
        {"ok.xn---abc", IDNA_ERR_PUNYCODE_BAD_INPUT},
        {"xn--99999999", IDNA_ERR_PUNYCODE_OVERFLOW},
    };
    for (const auto &c : cases) {
        const Result r = from_ace(c.name);
        EXPECT_EQ(r.ok, 0) << c.name;
        EXPECT_EQ(r.size, untouched) << c.name;
        EXPECT_EQ(idna_last_error, c.error) << c.name;
        EXPECT_EQ(from_ace("xn--4ca").ok, 1);
        EXPECT_EQ(idna_last_error, c.error) << c.name;
        EXPECT_EQ(to_ace("a.b", 3).ok, 0);
        EXPECT_EQ(idna_last_error, IDNA_ERR_NO_ROOM);
    }
}

TEST(FromAce, TracesTheCodePointsWithTheirCase) {
    USE_CODEPAGE(1252);
    TraceScope scope(3);
    EXPECT_EQ(from_ace("xn--tdA").ok, 1);
    EXPECT_EQ(trace_text(), "@: split_labels: `xn--tdA', 1 labels\n"
                            "@: U+00FC -> \xFC\n"
                            "@: punycode_decode: status 0, out_len 1, out_buf `\xFC'\n");
}

// Names in several scripts, as UTF-8 and as their ACE form.
const Case utf8_names[] = {
    {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD0\xB8\xD1\x81\xD0\xBF\xD1\x8B\xD1\x82"
     "\xD0\xB0\xD0\xBD\xD0\xB8\xD0\xB5",
     "xn--e1afmkfd.xn--80akhbyknj4f"},                                    // Cyrillic
    {"\xCE\xB4\xCE\xBF\xCE\xBA\xCE\xB9\xCE\xBC\xCE\xAE", "xn--jxalpdlp"}, // Greek
    {"\xD8\xA5\xD8\xAE\xD8\xAA\xD8\xA8\xD8\xA7\xD8\xB1", "xn--kgbechtv"}, // Arabic
    {"\xE6\xB5\x8B\xE8\xAF\x95", "xn--0zwm56d"},                          // Chinese
    {"\xE0\xA4\xAA\xE0\xA4\xB0\xE0\xA5\x80\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBE",
     "xn--11b5bs3a9aj6g"}, // Devanagari
    {"b\xC3\xBC"
     "cher.example",
     "xn--bcher-kva.example"},
};

TEST(MultiByte, Utf8NamesToAceAndBack) {
    USE_CODEPAGE(65001);
    for (const Case &c : utf8_names) {
        EXPECT_EQ(to_ace(c.name).name, c.converted) << c.name;
        EXPECT_EQ(from_ace(c.converted).name, c.name) << c.converted;
    }
}

TEST(MultiByte, CodePointAboveFfffIsOneCharacter) {
    USE_CODEPAGE(65001);
    const std::string face = "\xF0\x9F\x98\x80"; // U+1F600
    TraceScope scope(3);
    const Result ace = to_ace("a" + face);
    ASSERT_EQ(ace.ok, 1);
    EXPECT_NE(trace_text().find("@: \xF0\x9F\x98\x80 -> u+1F600\n"), std::string::npos);

    uint32_t code_points[8];
    uint32_t count = 8;
    const std::string body = ace.name.substr(4);
    ASSERT_EQ(punycode_decode(static_cast<uint32_t>(body.size()), body.data(), &count, code_points,
                              nullptr),
              PUNYCODE_SUCCESS);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(code_points[1], 0x1F600u);

    trace_calls.clear();
    EXPECT_EQ(from_ace(ace.name).name, "a" + face);
    EXPECT_NE(trace_text().find("@: u+1F600 -> \xF0\x9F\x98\x80\n"), std::string::npos);
}

// Names in double-byte code pages and their ACE form.
const struct {
    uint16_t code_page;
    Case names[2];
} double_byte_names[] = {
    {932,
     {{"\x83\x65\x83\x58\x83\x67", "xn--zckzah"}, // katakana in Shift JIS
      {"www.\x83\x65\x83\x58\x83\x67.jp", "www.xn--zckzah.jp"}}},
    {936,
     {{"\xB2\xE2\xCA\xD4", "xn--0zwm56d"}, // Chinese in GBK
      {"\xB2\xE2\xCA\xD4.cn", "xn--0zwm56d.cn"}}},
};

TEST(MultiByte, DoubleByteCodePages) {
    for (const auto &table : double_byte_names) {
        USE_CODEPAGE(table.code_page);
        for (const Case &c : table.names) {
            EXPECT_EQ(to_ace(c.name).name, c.converted) << table.code_page << " " << c.converted;
            EXPECT_EQ(from_ace(c.converted).name, c.name) << table.code_page << " " << c.converted;
        }
    }
}

TEST(Faults, NamesAreRefusedRatherThanCut) {
    USE_CODEPAGE(1252);
    const std::string long_label(256, 'a');
    const struct {
        std::string name;
        int32_t error;
    } cases[] = {
        {"a.b.c.d.e.f.g.h.i", IDNA_ERR_TOO_MANY_LABELS},
        {"a.b.c.d.e.f.g.h.xn--4ca", IDNA_ERR_TOO_MANY_LABELS},
        {long_label, IDNA_ERR_LABEL_TOO_LONG},
        {long_label + ".b", IDNA_ERR_LABEL_TOO_LONG},
    };
    for (const auto &c : cases) {
        idna_last_error = IDNA_ERR_OK;
        EXPECT_EQ(to_ace(c.name, 1024).ok, 0) << c.name;
        EXPECT_EQ(idna_last_error, c.error) << c.name;
        idna_last_error = IDNA_ERR_OK;
        EXPECT_EQ(from_ace(c.name, 1024).ok, 0) << c.name;
        EXPECT_EQ(idna_last_error, c.error) << c.name;
    }
    EXPECT_EQ(to_ace(std::string(255, 'a') + ".b", 1024).ok, 1);
}

using test::ace_of;

// The ACE form of count copies of one Chinese character (two bytes in GBK).
std::string repeated_ace(std::size_t count) {
    return ace_of(std::vector<uint32_t>(count, 0x6D4B));
}

TEST(Faults, DecodedLabelLongerThanTheDecodeBuffer) {
    USE_CODEPAGE(936);
    EXPECT_EQ(from_ace(repeated_ace(126)).size, 252u);
    idna_last_error = IDNA_ERR_OK;
    EXPECT_EQ(from_ace(repeated_ace(127)).ok, 0);
    EXPECT_EQ(idna_last_error, IDNA_ERR_DECODED_TOO_LONG);
}

TEST(Faults, UnconvertibleCharacterFailsTheConversion) {
    USE_CODEPAGE(932);
    idna_last_error = IDNA_ERR_OK;
    TraceScope scope(1);
    const Result r = to_ace("ok.a\x82"); // a lead byte with nothing after it
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.size, 512u);
    EXPECT_EQ(idna_last_error, IDNA_ERR_SYSTEM);
    ASSERT_EQ(trace_calls.size(), 2u);
    EXPECT_EQ(trace_calls[1],
              std::string("conv_to_unicode failed; ") + IDNA_strerror(IDNA_ERR_SYSTEM) + "\n");
}

TEST(Faults, FromAceWithoutCapacityStaysWithinTheName) {
    USE_CODEPAGE(936);
    // 20 Chinese characters: 40 bytes in GBK, fewer in ACE.
    const std::vector<uint32_t> code_points(20, 0x6D4B);
    char text[64];
    uint32_t length = sizeof text;
    ASSERT_EQ(punycode_encode(20, code_points.data(), nullptr, &length, text), PUNYCODE_SUCCESS);
    const std::string ace = "xn--" + std::string(text, length);
    ASSERT_LT(ace.size(), 40u);

    std::string name = ace;
    uint32_t size = untouched;
    EXPECT_EQ(IDNA_convert_from_ACE(name.data(), &size), 0);
    EXPECT_EQ(idna_last_error, IDNA_ERR_NO_ROOM);
    EXPECT_EQ(size, untouched);
    EXPECT_EQ(from_ace(ace, 41).size, 40u);
    EXPECT_EQ(from_ace(ace, 40).ok, 0);

    name = "X.xn--bcher-kva.Y";
    ASSERT_EQ(IDNA_init(1252), 1);
    EXPECT_EQ(IDNA_convert_from_ACE(name.data(), &size), 1);
    EXPECT_EQ(name.c_str(), std::string("X.b\xFC"
                                        "cher.Y"));
}

// Names whose results meet the end of a buffer: in GBK a decoded name can
// be longer than its ACE form, by a little or a lot.
std::vector<std::string> growing_names() {
    std::vector<std::string> names = {"a.b", "\xB2\xE2\xCA\xD4.cn", ""};
    for (std::size_t count = 1; count <= 24; ++count) {
        names.push_back(repeated_ace(count));
        names.push_back("a." + repeated_ace(count) + ".b");
    }
    return names;
}

TEST(Faults, NeitherConversionWritesPastTheBuffer) {
    // In GBK a decoded name can be longer than its ACE form, by a little or
    // a lot, so both conversions meet the end of the buffer.
    USE_CODEPAGE(936);
    for (const std::string &name : growing_names()) {
        const std::string ace = to_ace(name).name;
        const Result local = from_ace(name);
        ASSERT_EQ(local.ok, 1) << name;
        for (std::size_t capacity = name.size() + 1; capacity < 120; ++capacity) {
            const auto room = static_cast<uint32_t>(capacity);
            test::GuardedBuffer to(capacity);
            std::memcpy(to.data, name.c_str(), name.size() + 1);
            uint32_t size = room;
            EXPECT_EQ(IDNA_convert_to_ACE(to.data, &size), ace.size() < capacity ? 1 : 0) << name;

            test::GuardedBuffer from(capacity);
            std::memcpy(from.data, name.c_str(), name.size() + 1);
            EXPECT_EQ(IDNA_convert_from_ACE_bounded(from.data, &size, room),
                      local.name.size() < capacity ? 1 : 0)
                << name << " " << capacity;
        }
        // Without a capacity only the name's own bytes are room.
        test::GuardedBuffer own(name.size() + 1);
        std::memcpy(own.data, name.c_str(), name.size() + 1);
        uint32_t size = 0;
        EXPECT_EQ(IDNA_convert_from_ACE(own.data, &size), local.name.size() <= name.size() ? 1 : 0)
            << name;
    }
}

TEST(Faults, ConversionBeforeInitialisationIsRefused) {
    // Runs in a process of its own only in spirit: the flag is what
    // IDNA_init sets, so clear it for the calls, and give it back as it was
    // (false when no test has initialised the library yet), so that
    // IDNA_init still sets up the lock for the tests after this one.
    struct restore {
        bool ready = detail::lock_ready;
        ~restore() { detail::lock_ready = ready; }
    } saved;
    detail::lock_ready = false;
    char name[] = "a.b";
    uint32_t size = sizeof name;
    EXPECT_EQ(IDNA_convert_to_ACE(name, &size), 0);
    EXPECT_EQ(IDNA_convert_from_ACE(name, &size), 0);
    EXPECT_EQ(idna_last_error, IDNA_ERR_NOT_INITIALISED);
}

// ---- The re-entrant conversions ---------------------------------------------

// The legacy and the re-entrant conversion of a name at one capacity give
// the same bytes and length, or the same code; the re-entrant one in place
// and into a separate buffer.
void expect_same_answers(uint16_t code_page, const std::string &name, uint32_t capacity) {
    SCOPED_TRACE(testing::Message()
                 << "code page " << code_page << ", capacity " << capacity << ", name " << name);
    constexpr int32_t no_code = -99;
    idna_last_error = no_code;
    const Result legacy_to = to_ace(name, capacity);
    const int32_t legacy_to_code = legacy_to.ok == 1 ? IDNA_ERR_OK : idna_last_error;
    idna_last_error = no_code;
    const Result legacy_from = from_ace(name, capacity);
    const int32_t legacy_from_code = legacy_from.ok == 1 ? IDNA_ERR_OK : idna_last_error;
    EXPECT_NE(legacy_to_code, no_code);
    EXPECT_NE(legacy_from_code, no_code);
    for (const bool in_place : {false, true}) {
        const test::ResultR to = test::to_ace_r(code_page, name, capacity, in_place);
        EXPECT_EQ(to.error, legacy_to_code) << "to ACE, in place " << in_place;
        EXPECT_EQ(to.name, legacy_to.name) << "to ACE, in place " << in_place;
        EXPECT_EQ(to.length, legacy_to.ok == 1 ? legacy_to.size : untouched);
        const test::ResultR from = test::from_ace_r(code_page, name, capacity, in_place);
        EXPECT_EQ(from.error, legacy_from_code) << "from ACE, in place " << in_place;
        EXPECT_EQ(from.name, legacy_from.name) << "from ACE, in place " << in_place;
        EXPECT_EQ(from.length, legacy_from.ok == 1 ? legacy_from.size : untouched);
    }
}

TEST(Reentrant, SameAnswersAsTheLegacyFunctions) {
    std::vector<std::string> names;
    for (const std::span<const Case> table :
         {std::span<const Case>(to_ace_1252), std::span<const Case>(from_ace_1252),
          std::span<const Case>(utf8_names), std::span<const Case>(double_byte_names[0].names),
          std::span<const Case>(double_byte_names[1].names)}) {
        for (const Case &c : table) {
            names.push_back(c.name);
            names.push_back(c.converted);
        }
    }
    // Names that fail in some code page, for each reason.
    for (const char *name :
         {"a.b.c.d.e.f.g.h.i", "a.b.c.d.e.f.g.h.xn--4ca", "xn--bcher-kv", "ok.xn---abc",
          "xn--99999999", "ok.a\x82", "\xF0\x9F\x98\x80.x", "\xC3\x28", "xn--a\x01-wia", "xn--zca",
          "a\x01\xE4", "ok.a\tb", "\x7F"}) {
        names.push_back(name);
    }
    names.push_back(std::string(256, 'a'));
    names.push_back(std::string(255, 'a') + ".b");
    names.push_back(repeated_ace(126));
    names.push_back(repeated_ace(127));
    names.push_back(ace_of(std::vector<uint32_t>(100, 0x1F600)));

    int code_pages = 0;
    for (const uint16_t code_page :
         {uint16_t{65001}, uint16_t{1252}, uint16_t{932}, uint16_t{936}}) {
        if (IDNA_init(code_page) != 1) {
            continue; // not installed here (Wine 8 lists no 65001)
        }
        ++code_pages;
        for (const std::string &name : names) {
            const auto ample = static_cast<uint32_t>(
                std::max(to_ace(name, 4096).name.size(), from_ace(name, 4096).name.size()));
            for (uint32_t capacity = 0; capacity <= ample + 2; ++capacity) {
                // Every capacity near the results, a few below.
                if (capacity < 8 || capacity + 8 > ample) {
                    expect_same_answers(code_page, name, capacity);
                }
            }
            expect_same_answers(code_page, name, 4096);
        }
    }
    EXPECT_GE(code_pages, 3);
}

TEST(Reentrant, CodePagesAsIdnaInitTakesThem) {
    const test::ResultR ansi = test::to_ace_r(0, "b\xFC"
                                                 "cher.example");
    ASSERT_EQ(IDNA_init(0), 1);
    const Result legacy = to_ace("b\xFC"
                                 "cher.example");
    EXPECT_EQ(ansi.error, legacy.ok == 1 ? IDNA_ERR_OK : idna_last_error);
    EXPECT_EQ(ansi.name, legacy.name);

    for (const uint32_t refused : {1u, 42u, 12345u, 65535u, 0x10000u + 1252u}) {
        ASSERT_EQ(IDNA_init(static_cast<uint16_t>(refused & 0xFFFF)) == 1,
                  refused == 0x10000u + 1252u)
            << refused;
        uint32_t length = untouched;
        char out[16];
        EXPECT_EQ(IDNA_convert_to_ACE_r(refused, "a", out, sizeof out, &length),
                  IDNA_ERR_BAD_CODEPAGE)
            << refused;
        EXPECT_EQ(IDNA_convert_from_ACE_r(refused, "a", out, sizeof out, &length),
                  IDNA_ERR_BAD_CODEPAGE)
            << refused;
        EXPECT_EQ(length, untouched);
    }
}

TEST(Reentrant, NothingWrittenAtOrPastTheCapacity) {
    for (const std::string &name : growing_names()) {
        const test::ResultR ace = test::to_ace_r(936, name, 4096);
        const test::ResultR local = test::from_ace_r(936, name, 4096);
        ASSERT_EQ(local.error, IDNA_ERR_OK) << name;
        for (uint32_t capacity = 0; capacity < 120; ++capacity) {
            for (const auto &[convert, result] :
                 {std::pair{&IDNA_convert_to_ACE_r, ace}, {&IDNA_convert_from_ACE_r, local}}) {
                const int32_t expected = result.error != IDNA_ERR_OK ? result.error
                                         : result.length < capacity  ? IDNA_ERR_OK
                                                                     : IDNA_ERR_NO_ROOM;
                // Into a separate buffer, which ends where the capacity does.
                test::GuardedBuffer out(capacity);
                uint32_t length = untouched;
                EXPECT_EQ(convert(936, name.c_str(), out.data, capacity, &length), expected)
                    << name << " " << capacity;
                EXPECT_EQ(length, expected == IDNA_ERR_OK ? result.length : untouched);
                if (expected == IDNA_ERR_OK) {
                    EXPECT_EQ(std::string(out.data), result.name);
                }
                // In place, in a buffer that holds the name.
                if (capacity <= name.size()) {
                    continue;
                }
                test::GuardedBuffer own(capacity);
                std::memcpy(own.data, name.c_str(), name.size() + 1);
                length = untouched;
                EXPECT_EQ(convert(936, own.data, own.data, capacity, &length), expected)
                    << name << " " << capacity << " in place";
                EXPECT_EQ(length, expected == IDNA_ERR_OK ? result.length : untouched);
                if (expected == IDNA_ERR_OK) {
                    EXPECT_EQ(std::string(own.data), result.name);
                }
            }
        }
    }
}

// A character that the code page lacks comes back from ACE as its default
// character, never as a similar letter ("best fit"): a name shown from ACE
// must not read as another plain name.
TEST(FromAce, LackingCharactersBecomeQuestionMarks) {
    USE_CODEPAGE(1252);
    const std::string fullwidth =
        ace_of({0xFF45, 0xFF58, 0xFF41, 0xFF4D, 0xFF50, 0xFF4C, 0xFF45}); // "example"
    const std::string macron = ace_of({0x0100, 'b', 'c'});                // A with macron
    for (const auto &[ace, expected] :
         {std::pair{fullwidth, "???????"}, {fullwidth + ".com", "???????.com"}, {macron, "?bc"}}) {
        EXPECT_EQ(from_ace(ace).name, expected) << ace;
        EXPECT_EQ(test::from_ace_r(1252, ace).name, expected) << ace;
    }
}

// No decoded label holds a control character, whether it arrives as a
// basic character or through Punycode.
TEST(FromAce, ControlCharactersAreRefused) {
    const struct {
        std::vector<uint32_t> code_points;
        uint32_t control;
    } cases[] = {
        {{'a', 0x01, 0xE4}, 0x01}, // C0, as a basic character
        {{'a', 0x1F}, 0x1F},
        {{'a', 0x7F, 0xE4}, 0x7F}, // DEL
        {{0xE4, 0x9B, 'x'}, 0x9B}, // C1 (a terminal's CSI), through Punycode
        {{0x80}, 0x80},
        {{0x9F, 'a'}, 0x9F},
    };
    int code_pages = 0;
    for (const uint16_t code_page : {uint16_t{65001}, uint16_t{1252}, uint16_t{28591}}) {
        if (IDNA_init(code_page) != 1) {
            continue; // not installed here (Wine 8 lists no 65001)
        }
        ++code_pages;
        for (const auto &c : cases) {
            const std::string ace = "ok." + ace_of(c.code_points);
            SCOPED_TRACE(testing::Message() << "code page " << code_page << ", " << ace);
            idna_last_error = IDNA_ERR_OK;
            TraceScope scope(1);
            const Result legacy = from_ace(ace);
            EXPECT_EQ(legacy.ok, 0);
            EXPECT_EQ(legacy.size, untouched);
            EXPECT_EQ(idna_last_error, IDNA_ERR_CONTROL_CHARACTER);
            char line[64];
            std::snprintf(line, sizeof line, "@: control character u+%04X in a decoded label\n",
                          c.control);
            EXPECT_EQ(trace_text(), line);
            EXPECT_EQ(test::from_ace_r(code_page, ace).error, IDNA_ERR_CONTROL_CHARACTER);
        }
        // The characters next to them pass.
        const std::string neighbours = ace_of({' ', '~', 0xA0, 0xE4});
        EXPECT_EQ(from_ace(neighbours).ok, 1) << code_page;
        EXPECT_EQ(test::from_ace_r(code_page, neighbours).error, IDNA_ERR_OK) << code_page;
    }
    EXPECT_GE(code_pages, 2);
}

} // namespace
