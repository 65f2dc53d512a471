// SPDX-License-Identifier: MIT
// The platform layer: code pages and their converters, error texts, the
// lock and the resolver, as both builds provide them.
#include "platform/net.h"
#include "platform/platform.h"
#include "tests/support/under_wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t no_unicode_translation = 1113;
constexpr uint32_t insufficient_buffer = 122;

// One character in both directions.
struct Character {
    const char *bytes;
    uint16_t units[2];
    int count;
};

void expect_both_ways(uint32_t code_page, const Character &c) {
    const std::string bytes = c.bytes[0] == '\0' ? std::string(1, '\0') : std::string(c.bytes);
    SCOPED_TRACE(testing::Message()
                 << "code page " << code_page << ", U+" << std::hex << c.units[0]);
    // A byte after the character must not join it.
    const std::string followed = bytes + "A";
    uint16_t units[2] = {};
    int count = 0;
    ASSERT_EQ(platform::mb_to_utf16(code_page, followed.data(), followed.size(), units, count),
              bytes.size());
    ASSERT_EQ(count, c.count);
    EXPECT_EQ(units[0], c.units[0]);
    if (c.count == 2) {
        EXPECT_EQ(units[1], c.units[1]);
    }

    char out[4] = {};
    const std::size_t written = platform::utf16_to_mb(code_page, c.units, c.count, out, sizeof out);
    EXPECT_EQ(std::string(out, written), bytes);
}

void expect_no_character(uint32_t code_page, const std::string &bytes) {
    SCOPED_TRACE(testing::Message()
                 << "code page " << code_page << ", " << bytes.size() << " bytes from 0x"
                 << std::hex << +static_cast<unsigned char>(bytes[0]));
    uint16_t units[2];
    int count = -1;
    EXPECT_EQ(platform::mb_to_utf16(code_page, bytes.data(), bytes.size(), units, count), 0u);
    EXPECT_EQ(platform::last_error(), no_unicode_translation);
    EXPECT_EQ(count, -1);
}

std::string to_code_page(uint32_t code_page, std::vector<uint16_t> units) {
    char out[8];
    const std::size_t written = platform::utf16_to_mb(
        code_page, units.data(), static_cast<int>(units.size()), out, sizeof out);
    return std::string(out, written);
}

TEST(CodePage, Windows1252BytesBothWays) {
    const Character cases[] = {
        {"\x00", {0x0000}, 1}, {"A", {0x0041}, 1},    {"~", {0x007E}, 1},
        {"\x80", {0x20AC}, 1}, {"\x8A", {0x0160}, 1}, {"\x9F", {0x0178}, 1},
        {"\xA0", {0x00A0}, 1}, {"\xE4", {0x00E4}, 1}, {"\xFF", {0x00FF}, 1},
    };
    for (const Character &c : cases) {
        expect_both_ways(1252, c);
    }
}

TEST(CodePage, ShiftJisDoubleBytes) {
    const Character cases[] = {
        {"\x82\xA0", {0x3042}, 1}, // hiragana a
        {"\x88\x9F", {0x4E9C}, 1}, // the first kanji of level 1
        {"\x83\x41", {0x30A2}, 1}, // katakana a, trail byte in the ASCII range
        {"\xB1", {0xFF71}, 1},     // half-width katakana a, one byte
        {"A", {0x0041}, 1},
    };
    for (const Character &c : cases) {
        expect_both_ways(932, c);
    }
    expect_no_character(932, "\x82");     // a lead byte and nothing after it
    expect_no_character(932, "\x82\x20"); // a lead byte before a space

    // A double-byte character needs room for both bytes.
    const uint16_t a = 0x3042;
    char out[1];
    EXPECT_EQ(platform::utf16_to_mb(932, &a, 1, out, sizeof out), 0u);
    EXPECT_EQ(platform::last_error(), insufficient_buffer);
}

TEST(CodePage, Utf8) {
    const Character cases[] = {
        {"\x7F", {0x007F}, 1},
        {"\xC2\x80", {0x0080}, 1},
        {"\xC3\xA4", {0x00E4}, 1},
        {"\xE2\x82\xAC", {0x20AC}, 1},
        {"\xEF\xBF\xBF", {0xFFFF}, 1},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}, 2}, // U+1F600
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}, 2}, // U+10FFFF
    };
    for (const Character &c : cases) {
        expect_both_ways(65001, c);
    }
    for (const char *bytes : {
             "\x80",             // a continuation byte first
             "\xC3",             // cut short
             "\xF0\x9F\x98",     // cut short
             "\xC3\x41",         // no continuation
             "\xC0\x80",         // overlong U+0000
             "\xE0\x9F\xBF",     // overlong U+07FF
             "\xF0\x8F\xBF\xBF", // overlong U+FFFF
             "\xED\xA0\x80",     // the surrogate U+D800
             "\xF4\x90\x80\x80", // U+110000
             "\xF5\x80\x80\x80", // no such lead byte
         }) {
        expect_no_character(65001, bytes);
    }
    // A lone surrogate comes out as U+FFFD.
    EXPECT_EQ(to_code_page(65001, {0xD800}), "\xEF\xBF\xBD");
    EXPECT_EQ(to_code_page(65001, {0xDFFF}), "\xEF\xBF\xBD");
}

TEST(CodePage, MissingCharactersBecomeQuestionMarks) {
    EXPECT_EQ(to_code_page(1252, {0x4E00}), "?");
    EXPECT_EQ(to_code_page(1252, {0x0416}), "?");
    EXPECT_EQ(to_code_page(1252, {0xD83D, 0xDE00}), "??"); // one for each unit
    EXPECT_EQ(to_code_page(1252, {0xDC00}), "?");
    EXPECT_EQ(to_code_page(932, {0x20AC}), "?");
    EXPECT_EQ(to_code_page(932, {0xD800}), "?");
}

TEST(CodePage, ErrorTexts) {
    uint16_t units[2];
    int count = 0;
    ASSERT_EQ(platform::mb_to_utf16(65001, "\xC0\x80", 2, units, count), 0u);
    const uint32_t error = platform::last_error();
    char text[200];
    const uint32_t length = platform::error_text(error, text, sizeof text);
    ASSERT_GT(length, 1u);
    EXPECT_EQ(std::string(text).size(), length);
    EXPECT_EQ(text[length - 1], '\n');

    EXPECT_EQ(platform::error_text(0xFFFFFF00u, text, sizeof text), 0u);
    EXPECT_EQ(platform::error_text(error, text, 4), 0u); // does not fit
}

// The code pages in which whole labels must convert as their characters do
// one by one, as the level-3 trace asks for them: single-byte, double-byte,
// GB18030, UTF-8, and the two whose converters combine accents.
constexpr uint32_t label_code_pages[] = {1252, 932, 936, 949, 950, 54936, 65001, 1255, 1258};

TEST(CodePage, WholeLabelsToCodePointsAsCharacterByCharacter) {
    std::vector<std::string> labels;
    for (unsigned first = 0x80; first < 0x100; ++first) {
        for (unsigned second = 1; second < 0x100; ++second) {
            labels.push_back(std::string("a") + static_cast<char>(first) +
                             static_cast<char>(second) + "b");
        }
        // Four-byte sequences of GB18030, whole and cut short.
        for (unsigned third = 0x81; third < 0x100; third += 7) {
            const std::string four = {static_cast<char>(first), '\x31', static_cast<char>(third),
                                      '\x32'};
            labels.push_back("x" + four + four);
            labels.push_back("x" + four.substr(0, 3));
        }
    }
    int tested = 0;
    for (const uint32_t number : label_code_pages) {
        platform::codepage code_page;
        if (!platform::codepage_get(number, code_page)) {
            continue; // Wine 8 lists neither 54936 nor 65001
        }
        ++tested;
        for (const std::string &label : labels) {
            uint32_t whole[16];
            uint32_t each[16];
            uint8_t sizes[16];
            std::size_t whole_used = 0;
            std::size_t each_used = 0;
            const uint32_t whole_count = platform::to_code_points(
                code_page, label.data(), label.size(), whole, nullptr, whole_used);
            const uint32_t each_count = platform::to_code_points(
                code_page, label.data(), label.size(), each, sizes, each_used);
            ASSERT_EQ(whole_count, each_count) << number << " " << label;
            ASSERT_EQ(whole_used, each_used) << number << " " << label;
            std::size_t sum = 0;
            for (uint32_t i = 0; i < each_count; ++i) {
                ASSERT_EQ(whole[i], each[i]) << number << " " << label << " at " << i;
                sum += sizes[i];
            }
            ASSERT_EQ(sum, each_used);
        }
    }
    EXPECT_GE(tested, 5);
}

using from_code_points = uint32_t (*)(const platform::codepage &, const uint32_t *, uint32_t,
                                      char *, std::size_t, uint8_t *, std::size_t &);

void expect_whole_labels_as_character_by_character(from_code_points convert) {
    // Every code point of the first plane, characters above it, surrogates
    // and numbers beyond Unicode, 48 at a time.
    std::vector<uint32_t> code_points;
    for (uint32_t c = 0x20; c < 0x10000; ++c) {
        code_points.push_back(c);
    }
    for (uint32_t c = 0x10000; c < 0x110000; c += 0x3F1) {
        code_points.push_back(c);
    }
    code_points.insert(code_points.end(), {0x110000, 0xFFFFFFFF, 0xD83D, 0xDE00, 0x41});
    int tested = 0;
    for (const uint32_t number : label_code_pages) {
        platform::codepage code_page;
        if (!platform::codepage_get(number, code_page)) {
            continue; // Wine 8 lists neither 54936 nor 65001
        }
        ++tested;
        constexpr std::size_t limit = 252;
        for (std::size_t at = 0; at < code_points.size(); at += 48) {
            const auto count =
                static_cast<uint32_t>(std::min<std::size_t>(48, code_points.size() - at));
            char whole[limit + 3];
            char each[limit + 3];
            uint8_t sizes[48];
            std::size_t whole_written = 0;
            std::size_t each_written = 0;
            const uint32_t whole_done =
                convert(code_page, &code_points[at], count, whole, limit, nullptr, whole_written);
            const uint32_t each_done =
                convert(code_page, &code_points[at], count, each, limit, sizes, each_written);
            ASSERT_EQ(whole_done, each_done) << number << " U+" << std::hex << code_points[at];
            ASSERT_EQ(std::string(whole, whole_written), std::string(each, each_written))
                << number << " U+" << std::hex << code_points[at];
            std::size_t sum = 0;
            for (uint32_t i = 0; i < each_done; ++i) {
                sum += sizes[i];
            }
            ASSERT_EQ(sum, each_written);
        }
    }
    EXPECT_GE(tested, 5);
}

TEST(CodePage, WholeLabelsFromCodePointsAsCharacterByCharacter) {
    expect_whole_labels_as_character_by_character(platform::from_code_points);
}

TEST(CodePage, WholeLabelsFromCodePointsExactlyAsCharacterByCharacter) {
    expect_whole_labels_as_character_by_character(platform::from_code_points_exact);
}

// The exact conversion stops before the first code point that the code page
// cannot write as itself, where the other writes '?' (or a look-alike of
// Windows' "best fit", which neither asks for) and goes on.
TEST(CodePage, ExactConversionStopsBeforeWhatTheCodePageLacks) {
    struct Case {
        uint32_t code_page;
        std::vector<uint32_t> code_points;
        std::string exact; // the bytes before the stop
        std::string other;
    };
    const Case cases[] = {
        {1252, {'a', 0x4E00, 'b'}, "a", "a?b"},
        {1252, {'a', 0xFF47, 'b'}, "a", "a?b"}, // fullwidth g
        {1252, {'a', 0x0101, 'b'}, "a", "a?b"}, // a with macron
        {1252, {0xE9, 0x1F600}, "\xE9", "\xE9??"},
        {1252, {0xE9, 0xD800}, "\xE9", "\xE9?"},
        {1252, {0xE9, 0x110000}, "\xE9", "\xE9?"},
        {1252, {0xE9, 0x81}, "\xE9", "\xE9?"},   // a byte 1252 leaves undefined
        {1255, {0x5D0, 0x5BA}, "\xE0", "\xE0?"}, // iconv's 1255 has no holam haser
        {20127, {'a', 0xAE}, "a", "a?"},
        {932, {0x3042, 0x20AC}, "\x82\xA0", "\x82\xA0?"},
        {932, {'a', 0xA5, 'b'}, "a", "a?b"},      // not the backslash
        {932, {'a', 0x2212, 'b'}, "a", "a?b"},    // not 0x817C, the fullwidth hyphen-minus
        {932, {'a', 0xF8F1, 'b'}, "a", "a?b"},    // private use: not 0xFD, which 932 does not read
        {1255, {0x5D0, 0xFB20}, "\xE0", "\xE0?"}, // a wide letter, no canonical equivalent
        {936, {0x4E00, 0xE000}, "\xD2\xBB", "\xD2\xBB?"}, // private use
        {65001,
         {0xE9, 0xDC00, 'a'},
         "\xC3\xA9",
         "\xC3\xA9\xEF\xBF\xBD"
         "a"},
        {65001, {0x10FFFF, 0x110000}, "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF\xEF\xBF\xBD"},
    };
    for (const Case &c : cases) {
        platform::codepage code_page;
        if (!platform::codepage_get(c.code_page, code_page)) {
            continue; // Wine 8 lists no 65001
        }
        const auto count = static_cast<uint32_t>(c.code_points.size());
        for (const bool by_character : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.code_page << " " << c.exact << " " << by_character);
            uint8_t sizes[8];
            char out[32];
            std::size_t written = 0;
            const uint32_t done =
                platform::from_code_points_exact(code_page, c.code_points.data(), count, out, 16,
                                                 by_character ? sizes : nullptr, written);
            EXPECT_LT(done, count);
            EXPECT_EQ(std::string(out, written), c.exact);
            EXPECT_EQ(platform::last_error(), no_unicode_translation);
            EXPECT_EQ(platform::from_code_points(code_page, c.code_points.data(), count, out, 16,
                                                 by_character ? sizes : nullptr, written),
                      count);
            EXPECT_EQ(std::string(out, written), c.other);
        }
    }
}

// A whole name at once: 1024 bytes in, 4096 code points out, in one call and
// character by character alike, nothing cut.
TEST(CodePage, WholeNamesBothWays) {
    struct Case {
        uint32_t code_page;
        std::string unit; // some characters, ending in a dot
    };
    const Case cases[] = {
        {1252, "b\xFC"
               "cher."},
        {932, "\x93\xFA\x96\x7B"
              "a."}, // Japanese, a trail byte below 0x80
        {950, "\xA4\xA4\xA4\xE5."},
        {65001, "\xC3\xBC\xE4\xB8\x80\xF0\x9F\x98\x80."}, // one, two and four code units
    };
    for (const Case &c : cases) {
        platform::codepage code_page;
        if (!platform::codepage_get(c.code_page, code_page)) {
            continue; // Wine 8 lists no 65001
        }
        SCOPED_TRACE(c.code_page);
        std::string name;
        while (name.size() + c.unit.size() <= 1024) {
            name += c.unit;
        }
        name.resize(1024, 'x');
        std::vector<uint32_t> whole(name.size());
        std::vector<uint32_t> each(name.size());
        std::vector<uint8_t> sizes(name.size());
        std::size_t whole_used = 0;
        std::size_t each_used = 0;
        const uint32_t whole_count = platform::to_code_points(code_page, name.data(), name.size(),
                                                              whole.data(), nullptr, whole_used);
        const uint32_t each_count = platform::to_code_points(code_page, name.data(), name.size(),
                                                             each.data(), sizes.data(), each_used);
        ASSERT_EQ(whole_used, name.size());
        ASSERT_EQ(each_used, name.size());
        ASSERT_EQ(whole_count, each_count);
        whole.resize(whole_count);
        each.resize(each_count);
        ASSERT_TRUE(whole == each);

        // Four times the code points, back in both ways.
        std::vector<uint32_t> code_points;
        std::string expected;
        while (code_points.size() < 4096) {
            code_points.insert(code_points.end(), whole.begin(), whole.end());
            expected += name;
        }
        code_points.resize(4096);
        const auto count = static_cast<uint32_t>(code_points.size());
        std::vector<uint8_t> out_sizes(count);
        const std::size_t limit = 4 * 4096;
        for (const from_code_points convert :
             {platform::from_code_points, platform::from_code_points_exact}) {
            for (const bool by_character : {false, true}) {
                std::string out(limit + platform::max_character_size, '\0');
                std::size_t written = 0;
                ASSERT_EQ(convert(code_page, code_points.data(), count, out.data(), limit,
                                  by_character ? out_sizes.data() : nullptr, written),
                          count)
                    << by_character;
                out.resize(written);
                std::vector<uint32_t> back(written);
                std::size_t used = 0;
                const uint32_t back_count = platform::to_code_points(
                    code_page, out.data(), out.size(), back.data(), nullptr, used);
                ASSERT_EQ(used, written);
                back.resize(back_count);
                EXPECT_TRUE(back == code_points) << by_character;
                EXPECT_TRUE(out == expected.substr(0, written)) << by_character;
            }
        }
    }
}

// Collects the numbers listed into the vector that is the context; the
// second stops at the first.
int collect(void *context, char *number) {
    static_cast<std::vector<uint32_t> *>(context)->push_back(
        static_cast<uint32_t>(std::stoul(number)));
    return 1;
}
int stop_at_first(void *context, char *number) {
    collect(context, number);
    return 0;
}

// An enumeration within the callback of another, each with its context: the
// inner one lists into a vector of its own, the outer one goes on into its
// own after it.
struct nested {
    std::vector<uint32_t> outer;
    std::vector<std::vector<uint32_t>> inner;
};
int collect_and_enumerate(void *context, char *number) {
    auto &lists = *static_cast<nested *>(context);
    collect(&lists.outer, number);
    if (lists.inner.size() < 2) {
        lists.inner.emplace_back();
        EXPECT_TRUE(platform::enum_installed_codepages(collect, &lists.inner.back()));
    }
    return 1;
}

TEST(CodePage, EnumerationAndValidity) {
    std::vector<uint32_t> listed;
    ASSERT_TRUE(platform::enum_installed_codepages(collect, &listed));
    EXPECT_NE(std::find(listed.begin(), listed.end(), 1252u), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), 932u), listed.end());
    std::vector<uint32_t> sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "listed twice";
    for (const uint32_t code_page : listed) {
        EXPECT_TRUE(platform::is_valid_codepage(code_page)) << code_page;
        char name[platform::codepage_name_size];
        EXPECT_TRUE(platform::codepage_name(code_page, name) && name[0] != '\0') << code_page;
    }

    std::vector<uint32_t> first;
    ASSERT_TRUE(platform::enum_installed_codepages(stop_at_first, &first));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], listed[0]);

    nested lists;
    ASSERT_TRUE(platform::enum_installed_codepages(collect_and_enumerate, &lists));
    EXPECT_EQ(lists.outer, listed);
    ASSERT_EQ(lists.inner.size(), 2u);
    EXPECT_EQ(lists.inner[0], listed);
    EXPECT_EQ(lists.inner[1], listed);

    // 0 and 1 stand for the ANSI and the OEM code page in the Win32
    // converters, but are no code pages of their own.
    EXPECT_FALSE(platform::is_valid_codepage(0));
    EXPECT_FALSE(platform::is_valid_codepage(1));
    for (const uint32_t code_page : {42u, 12345u, 65535u, 0x10000u + 1252u}) {
        EXPECT_FALSE(platform::is_valid_codepage(code_page)) << code_page;
        char name[platform::codepage_name_size];
        EXPECT_FALSE(platform::codepage_name(code_page, name)) << code_page;
        uint16_t units[2];
        int count = 0;
        EXPECT_EQ(platform::mb_to_utf16(code_page, "A", 1, units, count), 0u) << code_page;
    }
}

TEST(Lock, ReentrantAndExclusive) {
    platform::lock lock;
    platform::lock_init(lock);
    platform::lock_enter(lock);
    platform::lock_enter(lock); // the owner may enter again
    platform::lock_leave(lock);
    platform::lock_leave(lock);

    long counter = 0;
    auto count_up = [&] {
        for (int i = 0; i < 100000; ++i) {
            platform::lock_enter(lock);
            counter = counter + 1;
            platform::lock_leave(lock);
        }
    };
    std::thread first(count_up);
    std::thread second(count_up);
    first.join();
    second.join();
    EXPECT_EQ(counter, 200000);
    platform::lock_delete(lock);
}

TEST(Net, StartupAndLocalLookups) {
    uint16_t granted = 0;
    ASSERT_EQ(platform::net_startup(0x0101, granted), 0);
    EXPECT_EQ(granted, 0x0101);

    // A name from the hosts file, and an address written as a name.
    for (const char *name : {"localhost", "127.0.0.1"}) {
        const hostent *entry = platform::gethostbyname(name);
        ASSERT_NE(entry, nullptr) << name << ": " << platform::net_error();
        EXPECT_EQ(entry->h_addrtype, AF_INET);
        ASSERT_EQ(entry->h_length, 4);
        ASSERT_NE(entry->h_addr_list[0], nullptr);
        in_addr address;
        std::copy_n(entry->h_addr_list[0], 4, reinterpret_cast<char *>(&address));
        EXPECT_STREQ(inet_ntoa(address), "127.0.0.1") << name;
    }
}

// Addresses written as names need no DNS server: both families there and
// back, and a service buffer too small for the port.
TEST(Net, NumericAddressLookups) {
    uint16_t granted = 0;
    ASSERT_EQ(platform::net_startup(0x0202, granted), 0);
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_socktype = SOCK_STREAM;
    for (const char *text : {"127.0.0.1", "::1"}) {
        addrinfo *list = nullptr;
        ASSERT_EQ(platform::getaddrinfo(text, "12345", &hints, &list), 0) << text;
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->ai_family, text[0] == ':' ? AF_INET6 : AF_INET);
        const auto length = static_cast<int>(list->ai_addrlen);
        char host[64];
        char service[6];
        EXPECT_EQ(platform::getnameinfo(list->ai_addr, length, host, sizeof host, service,
                                        sizeof service, NI_NUMERICHOST | NI_NUMERICSERV),
                  0);
        EXPECT_STREQ(host, text);
        EXPECT_STREQ(service, "12345");
        // Wine passes the C library's EAI_OVERFLOW through unmapped.
        const int too_small = platform::getnameinfo(list->ai_addr, length, host, sizeof host,
                                                    service, 5, NI_NUMERICHOST | NI_NUMERICSERV);
        EXPECT_TRUE(too_small == platform::bad_pointer || (test::under_wine() && too_small == -12))
            << too_small;
        platform::freeaddrinfo(list);
    }
}

} // namespace
