// SPDX-License-Identifier: MIT
// NFC against NormalizationTest.txt (which ctest's fixture decompresses into
// the folder that IDNA_UNICODE_DATA names), and to_nfc's handling of the
// room it is given.

#include "ucd.h"
#include "unicode/unicode.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace {

using idna::unicode::is_nfc;
using idna::unicode::is_nfc_quick;
using idna::unicode::no_room;
using idna::unicode::to_nfc;
using idna::unicode::to_nfc_in_place;

constexpr char32_t unwritten = 0xFEEDFACE; // no code point
constexpr std::size_t guard = 8;           // elements past the capacity

std::string show(const std::u32string &text) {
    std::ostringstream out;
    out << std::hex << std::uppercase << std::setfill('0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        out << (i == 0 ? "" : " ") << std::setw(4) << static_cast<uint32_t>(text[i]);
    }
    return "[" + out.str() + "]";
}

struct result {
    std::size_t length;
    std::u32string text; // what was written, on success
};

// to_nfc into a buffer with guard elements past the capacity, which must
// stay unwritten.
result nfc(const std::u32string &in, std::size_t capacity) {
    std::vector<char32_t> out(capacity + guard, unwritten);
    const std::size_t length = to_nfc(in, out.data(), capacity);
    for (std::size_t i = capacity; i < out.size(); ++i) {
        EXPECT_EQ(out[i], unwritten) << "written past the capacity at " << i << " for " << show(in);
    }
    if (length == no_room) {
        return {length, {}};
    }
    EXPECT_LE(length, capacity);
    return {length, std::u32string(out.data(), std::min(length, capacity))};
}

// The NFC form with room to spare.
std::u32string nfc(const std::u32string &in) {
    const result r = nfc(in, in.size() * 3 + 4);
    EXPECT_NE(r.length, no_room) << show(in);
    return r.text;
}

struct normalization_test {
    std::string error; // empty when the file was read
    std::vector<std::array<std::u32string, 5>> lines;
    std::vector<bool> in_part1 = std::vector<bool>(test::ucd::code_points);
};

normalization_test load_normalization_test() {
    normalization_test data;
    const std::string path = test::ucd::data_path("NormalizationTest.txt");
    std::vector<std::string> lines;
    if (!test::ucd::read_lines(path, lines)) {
        data.error = test::ucd::missing_file(path);
        return data;
    }
    bool part1 = false;
    for (const std::string &line : lines) {
        if (line.rfind("@Part", 0) == 0) {
            part1 = line.rfind("@Part1", 0) == 0;
            continue;
        }
        const std::string content = line.substr(0, line.find('#'));
        if (test::ucd::trim(content).empty()) {
            continue;
        }
        const std::vector<std::string> fields = test::ucd::split(content, ';');
        std::array<std::u32string, 5> columns;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            columns[i] = test::ucd::sequence(fields.at(i));
        }
        if (part1 && columns[0].size() == 1) {
            data.in_part1[columns[0][0]] = true;
        }
        data.lines.push_back(columns);
    }
    if (data.lines.size() < 10000) {
        data.error = path + ": too few lines";
    }
    return data;
}

// The file, read once for all the tests.
const normalization_test &normalization_lines() {
    static const normalization_test data = load_normalization_test();
    return data;
}

TEST(Nfc, NormalizationTestLines) {
    const normalization_test &data = normalization_lines();
    ASSERT_TRUE(data.error.empty()) << data.error;
    for (const auto &c : data.lines) {
        // c2 == NFC(c1) == NFC(c2) == NFC(c3), c4 == NFC(c4) == NFC(c5)
        for (const std::size_t i : {0U, 1U, 2U}) {
            ASSERT_EQ(show(nfc(c[i])), show(c[1]))
                << "NFC of column " << i + 1 << " " << show(c[0]);
        }
        for (const std::size_t i : {3U, 4U}) {
            ASSERT_EQ(show(nfc(c[i])), show(c[3]))
                << "NFC of column " << i + 1 << " " << show(c[0]);
        }
        // The quick check may say "maybe" of NFC text, never "yes" of other text;
        // the whole check says which.
        for (const auto &column : c) {
            if (is_nfc_quick(column)) {
                ASSERT_EQ(show(nfc(column)), show(column)) << "quick check passed";
            }
            ASSERT_EQ(is_nfc(column), nfc(column) == column) << show(column);
        }
        // In place, with the room of the result alone and with more.
        for (const std::size_t i : {0U, 2U}) {
            for (const std::size_t spare : {std::size_t{0}, std::size_t{5}}) {
                const std::size_t capacity = std::max(c[i].size(), c[1].size()) + spare;
                std::u32string text = c[i];
                text.resize(capacity, unwritten);
                const std::size_t length = to_nfc_in_place(text.data(), c[i].size(), capacity);
                ASSERT_NE(length, no_room) << show(c[i]);
                ASSERT_EQ(show(text.substr(0, length)), show(c[1])) << "in place " << show(c[i]);
            }
        }
    }
}

TEST(Nfc, CodePointsNotInPart1AreUnchanged) {
    const normalization_test &data = normalization_lines();
    ASSERT_TRUE(data.error.empty()) << data.error;
    std::size_t checked = 0;
    for (char32_t c = 0; c < test::ucd::code_points; ++c) {
        if (!data.in_part1[c]) {
            const std::u32string one(1, c);
            ASSERT_EQ(show(nfc(one)), show(one));
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000000U);
}

// The lines' columns one after the other, spaces between (a space composes
// with nothing and nothing reorders across it), in one call: runs copied
// and segments normalised in turn, in one output.
TEST(Nfc, NormalizationTestAsOneText) {
    const normalization_test &data = normalization_lines();
    ASSERT_TRUE(data.error.empty()) << data.error;
    for (const auto &[from, to] : {std::pair{0, 1}, std::pair{2, 1}, std::pair{4, 3}}) {
        std::u32string in;
        std::u32string expected;
        for (const auto &c : data.lines) {
            in += c[static_cast<std::size_t>(from)] + U' ';
            expected += c[static_cast<std::size_t>(to)] + U' ';
        }
        const result exact = nfc(in, expected.size());
        ASSERT_EQ(exact.length, expected.size()) << "column " << from + 1;
        EXPECT_TRUE(exact.text == expected) << "column " << from + 1;
    }
}

TEST(Nfc, Capacity) {
    // Input, NFC form; among them results shorter than the full
    // decomposition and longer than the input.
    const std::pair<std::u32string, std::u32string> cases[] = {
        {U"", U""},
        {U"example", U"example"},                 // copied
        {U"e\u0301", U"\u00E9"},                  // composed
        {U"s\u0323\u0307x", U"\u1E69x"},          // 3 + 1 into 2
        {U"\u00E9\u0323", U"\u1EB9\u0301"},       // decomposes to 3, gives 2
        {U"\u1100\u1161\u11A8", U"\uAC01"},       // Hangul
        {U"\uAC00\u11A8\u0300", U"\uAC01\u0300"}, // Hangul LV + T
        {U"\uFB2C", U"\u05E9\u05BC\u05C1"},       // an exclusion: longer than the input
        {U"ab\u0344cd", U"ab\u0308\u0301cd"},     // a non-starter decomposition
        {U"a\u0301\u0316b", U"\u00E1\u0316b"},    // reordered, then composed
        {U"\U0001D15E\U0001D15F", U"\U0001D157\U0001D165\U0001D158\U0001D165"},
    };
    for (const auto &[in, expected] : cases) {
        const result exact = nfc(in, expected.size());
        ASSERT_EQ(exact.length, expected.size()) << show(in);
        EXPECT_EQ(show(exact.text), show(expected));
        if (!expected.empty()) {
            EXPECT_EQ(nfc(in, expected.size() - 1).length, no_room) << show(in);
            EXPECT_EQ(nfc(in, 0).length, no_room) << show(in);
        }
        EXPECT_EQ(nfc(in, expected.size() + 1).length, expected.size()) << show(in);
    }
}

TEST(Nfc, LongRunOfMarksOutOfOrder) {
    // Fifty acute (230) and grave below (220) in turn after an a: the
    // reordering puts the 220s first, stably; the first acute then composes
    // with the a, the next is not blocked but composes with nothing, and
    // the other acutes are blocked by it.
    std::u32string in = U"a";
    for (int i = 0; i < 50; ++i) {
        in += U"\u0301\u0316";
    }
    in += U"z";
    const std::u32string expected =
        U"\u00E1" + std::u32string(50, U'\u0316') + std::u32string(49, U'\u0301') + U"z";
    EXPECT_FALSE(is_nfc_quick(in));
    EXPECT_EQ(show(nfc(in)), show(expected));
    EXPECT_EQ(show(nfc(expected)), show(expected));
    EXPECT_EQ(nfc(in, expected.size() - 1).length, no_room);
}

TEST(Nfc, QuickCheckOrder) {
    // U+0316 (220) and U+0305 (230) have NFC_Quick_Check Yes: only their
    // order decides.
    EXPECT_TRUE(is_nfc_quick(std::u32string(U"a\u0316\u0305")));
    EXPECT_FALSE(is_nfc_quick(std::u32string(U"a\u0305\u0316")));
    EXPECT_EQ(show(nfc(U"a\u0305\u0316")), show(U"a\u0316\u0305"));
    EXPECT_TRUE(is_nfc_quick(std::u32string(U"a\u0305b\u0316")));
    EXPECT_TRUE(is_nfc_quick({}));
}

} // namespace
