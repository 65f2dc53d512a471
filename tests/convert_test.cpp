// Conversions to and from ACE: code page 1252, multi-byte code pages,
// capacities and failures.
#include "idna/internal.h"
#include "punycode.h"
#include "support/guarded_buffer.h"
#include "support/trace_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

using test::trace_calls;
using test::trace_text;
using test::TraceScope;

struct Result {
    int ok;
    std::string name;
    uint32_t size;
};

constexpr uint32_t untouched = 0xDEADBEEF;

Result to_ace(const std::string &name, uint32_t capacity = 512) {
    std::string buffer = name;
    buffer.resize(std::max<std::size_t>(capacity, name.size() + 1));
    uint32_t size = capacity;
    const int ok = IDNA_convert_to_ACE(buffer.data(), &size);
    return {ok, ok ? buffer.c_str() : "", size};
}

Result from_ace(const std::string &name, uint32_t capacity = 512) {
    std::string buffer = name;
    buffer.resize(std::max<std::size_t>(capacity, name.size() + 1));
    uint32_t size = untouched;
    const int ok = IDNA_convert_from_ACE_bounded(buffer.data(), &size, capacity);
    return {ok, ok ? buffer.c_str() : "", size};
}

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
    const Case cases[] = {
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
        {"a\x01\xE4", "xn--a\n-wia"},
        {"a.b.c.d.e.f.g.h.", "a.b.c.d.e.f.g.h"},
    };
    expect_converted(cases, to_ace);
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

TEST(FromAce, Codepage1252) {
    USE_CODEPAGE(1252);
    const Case cases[] = {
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
    expect_converted(cases, from_ace);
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

TEST(MultiByte, DoubleByteCodePages) {
    const struct {
        uint16_t code_page;
        Case names[2];
    } tables[] = {
        {932,
         {{"\x83\x65\x83\x58\x83\x67", "xn--zckzah"}, // katakana in Shift JIS
          {"www.\x83\x65\x83\x58\x83\x67.jp", "www.xn--zckzah.jp"}}},
        {936,
         {{"\xB2\xE2\xCA\xD4", "xn--0zwm56d"}, // Chinese in GBK
          {"\xB2\xE2\xCA\xD4.cn", "xn--0zwm56d.cn"}}},
    };
    for (const auto &table : tables) {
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

TEST(Faults, DecodedLabelLongerThanTheDecodeBuffer) {
    USE_CODEPAGE(936);
    const auto ace_of = [](std::size_t characters) {
        const std::vector<uint32_t> code_points(characters, 0x6D4B); // two bytes each in GBK
        char text[256];
        uint32_t length = sizeof text;
        EXPECT_EQ(punycode_encode(static_cast<uint32_t>(characters), code_points.data(), nullptr,
                                  &length, text),
                  PUNYCODE_SUCCESS);
        return "xn--" + std::string(text, length);
    };
    EXPECT_EQ(from_ace(ace_of(126)).size, 252u);
    idna_last_error = IDNA_ERR_OK;
    EXPECT_EQ(from_ace(ace_of(127)).ok, 0);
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

// The ACE form of count copies of one Chinese character (two bytes in GBK).
std::string repeated_ace(std::size_t count) {
    const std::vector<uint32_t> code_points(count, 0x6D4B);
    char text[256];
    uint32_t length = sizeof text;
    EXPECT_EQ(
        punycode_encode(static_cast<uint32_t>(count), code_points.data(), nullptr, &length, text),
        PUNYCODE_SUCCESS);
    return "xn--" + std::string(text, length);
}

TEST(Faults, NeitherConversionWritesPastTheBuffer) {
    // In GBK a decoded name can be longer than its ACE form, by a little or
    // a lot, so both conversions meet the end of the buffer.
    USE_CODEPAGE(936);
    std::vector<std::string> names = {"a.b", "\xB2\xE2\xCA\xD4.cn", ""};
    for (std::size_t count = 1; count <= 24; ++count) {
        names.push_back(repeated_ace(count));
        names.push_back("a." + repeated_ace(count) + ".b");
    }
    for (const std::string &name : names) {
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
    // IDNA_init sets, so clear it for the call.
    idna_lock_ready = false;
    char name[] = "a.b";
    uint32_t size = sizeof name;
    EXPECT_EQ(IDNA_convert_to_ACE(name, &size), 0);
    EXPECT_EQ(IDNA_convert_from_ACE(name, &size), 0);
    EXPECT_EQ(idna_last_error, IDNA_ERR_NOT_INITIALISED);
    idna_lock_ready = true;
}

} // namespace
