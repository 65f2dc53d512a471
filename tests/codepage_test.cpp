// SPDX-License-Identifier: MIT
// What every code page that both builds know takes and writes, the same on
// both: each byte alone as iconv tells it (tests/codepages/tables.h), the
// pairs of bytes of the double-byte code pages, and every code point of the
// first plane through both ways out.
#include "platform/platform.h"
#include "tests/codepages/tables.h"
#include "unicode/unicode.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t no_unicode_translation = 1113;
constexpr uint32_t none = 0xFFFFFFFF;

// The code point of each byte alone as the table tells it, none for no
// character.
std::vector<uint32_t> expected_bytes(const codepage_tables::single_bytes &table) {
    std::vector<uint32_t> code_points;
    for (std::size_t byte = 0; byte < 256; ++byte) {
        const std::string group(table.bytes + 4 * byte, 4);
        code_points.push_back(
            group == "----" ? none : static_cast<uint32_t>(std::stoul(group, nullptr, 16)));
    }
    return code_points;
}

// Wine 8 lists neither 54936 nor 65001 and lacks four of the ISO 8859 code
// pages; everywhere else every code page of the tables is there.
bool known(uint32_t number, platform::codepage &code_page) {
    return platform::codepage_get(number, code_page);
}

TEST(CodePages, EachByteAloneAsTheTablesTell) {
    int tested = 0;
    for (const codepage_tables::single_bytes &table : codepage_tables::singles) {
        platform::codepage code_page;
        if (!known(table.number, code_page)) {
            continue;
        }
        ++tested;
        const std::vector<uint32_t> expected = expected_bytes(table);
        for (unsigned byte = 0; byte < 256; ++byte) {
            SCOPED_TRACE(testing::Message()
                         << "code page " << table.number << ", byte 0x" << std::hex << byte);
            const char in = static_cast<char>(byte);
            uint32_t code_point = none;
            std::size_t used = 9;
            const uint32_t count =
                platform::to_code_points(code_page, &in, 1, &code_point, nullptr, used);
            if (expected[byte] == none) {
                EXPECT_EQ(count, 0u);
                EXPECT_EQ(used, 0u);
                EXPECT_EQ(platform::last_error(), no_unicode_translation);
                continue;
            }
            ASSERT_EQ(count, 1u);
            EXPECT_EQ(used, 1u);
            EXPECT_EQ(code_point, expected[byte]);
            // A high byte never stands for a character below 0x80.
            EXPECT_TRUE(byte < 0x80 || code_point >= 0x80);
        }
    }
    EXPECT_GE(tested, 43);
}

// All the characters of one byte in one label, through the whole-label
// conversion and character by character; and a byte of no character stops
// the label there.
TEST(CodePages, BytesOfOneLabelAsTheTablesTell) {
    int tested = 0;
    for (const codepage_tables::single_bytes &table : codepage_tables::singles) {
        platform::codepage code_page;
        if (!known(table.number, code_page)) {
            continue;
        }
        ++tested;
        SCOPED_TRACE(testing::Message() << "code page " << table.number);
        const std::vector<uint32_t> expected = expected_bytes(table);
        std::string label;
        std::vector<uint32_t> wanted;
        for (unsigned byte = 1; byte < 256; ++byte) {
            if (expected[byte] != none) {
                label += static_cast<char>(byte);
                wanted.push_back(expected[byte]);
            }
        }
        for (const bool by_character : {false, true}) {
            std::vector<uint32_t> code_points(label.size());
            std::vector<uint8_t> sizes(label.size());
            std::size_t used = 0;
            const uint32_t count =
                platform::to_code_points(code_page, label.data(), label.size(), code_points.data(),
                                         by_character ? sizes.data() : nullptr, used);
            EXPECT_EQ(used, label.size()) << by_character;
            code_points.resize(count);
            EXPECT_EQ(code_points, wanted) << by_character;
        }
        for (unsigned byte = 0x80; byte < 256; ++byte) {
            if (expected[byte] != none) {
                continue;
            }
            // After "ab": a lead byte may take the next byte as its trail.
            const std::string stopped = std::string("ab") + static_cast<char>(byte);
            uint32_t code_points[3];
            std::size_t used = 0;
            EXPECT_EQ(platform::to_code_points(code_page, stopped.data(), stopped.size(),
                                               code_points, nullptr, used),
                      2u)
                << std::hex << byte;
            EXPECT_EQ(used, 2u) << std::hex << byte;
            EXPECT_EQ(platform::last_error(), no_unicode_translation) << std::hex << byte;
        }
    }
    EXPECT_GE(tested, 43);
}

// The code points of the pairs of bytes of a double-byte code page, walked
// as the tables' digests are: the pairs that make one character.
struct pair_walk {
    codepage_tables::lead_pairs leads[128];
    std::vector<uint32_t> code_points;
};

pair_walk walk_pairs(const platform::codepage &code_page) {
    pair_walk walk{};
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
        uint32_t digest = 0x811C9DC5u;
        uint16_t count = 0;
        for (unsigned trail = 0; trail < 0x100; ++trail) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            uint32_t code_points[2];
            std::size_t used = 0;
            if (platform::to_code_points(code_page, pair, 2, code_points, nullptr, used) != 1 ||
                used != 2) {
                continue;
            }
            ++count;
            for (const uint32_t value :
                 {trail, code_points[0] & 0xFFu, code_points[0] >> 8 & 0xFFu}) {
                digest = (digest ^ value) * 0x01000193u;
            }
            walk.code_points.push_back(code_points[0]);
        }
        walk.leads[lead - 0x80] = {count, digest};
    }
    return walk;
}

TEST(CodePages, PairsOfBytesAsTheTablesTell) {
    int tested = 0;
    for (const codepage_tables::double_bytes &table : codepage_tables::doubles) {
        platform::codepage code_page;
        ASSERT_TRUE(known(table.number, code_page)) << table.number;
        ++tested;
        const pair_walk walk = walk_pairs(code_page);
        for (unsigned lead = 0x80; lead < 0x100; ++lead) {
            EXPECT_EQ(walk.leads[lead - 0x80].count, table.leads[lead - 0x80].count)
                << table.number << " lead 0x" << std::hex << lead;
            EXPECT_EQ(walk.leads[lead - 0x80].digest, table.leads[lead - 0x80].digest)
                << table.number << " lead 0x" << std::hex << lead;
        }
        for (const uint32_t code_point : walk.code_points) {
            ASSERT_GE(code_point, 0x80u) << table.number;
        }
    }
    EXPECT_EQ(tested, 4);
}

// The NFC form of code points, by the library's own normalisation.
std::u32string nfc(const uint32_t *code_points, std::size_t count) {
    const std::u32string text(code_points, code_points + count);
    std::u32string out(4 * count + 4, U'\0');
    out.resize(idna::unicode::to_nfc(text, out.data(), out.size()));
    return out;
}

// Every code point of the first plane through both ways out, a character
// at a time and as a label of one, against the bytes iconv writes
// (tests/codepages/tables.h): exactly, a code point is written when its
// bytes read back as itself or as a canonical equivalent (the same text in
// NFC), and then as those bytes; otherwise it fails, and the other way
// writes '?' (UTF-8's surrogates: U+FFFD). Never a similar character.
TEST(CodePages, EveryCodePointIsWrittenAsTheTablesTell) {
    int tested = 0;
    for (const codepage_tables::written_code_points &table : codepage_tables::writes) {
        platform::codepage code_page;
        if (!known(table.number, code_page)) {
            continue;
        }
        ++tested;
        SCOPED_TRACE(testing::Message() << "code page " << table.number);
        codepage_tables::written_block blocks[256] = {};
        int equivalents = 0;
        for (uint32_t code_point = 0; code_point < 0x10000; ++code_point) {
            SCOPED_TRACE(testing::Message() << "U+" << std::hex << code_point);
            std::string exact[2];
            std::string other[2];
            uint32_t done[2] = {};
            for (const bool by_character : {false, true}) {
                char out[8];
                uint8_t size = 0;
                std::size_t written = 0;
                done[by_character] = platform::from_code_points_exact(
                    code_page, &code_point, 1, out, 4, by_character ? &size : nullptr, written);
                exact[by_character].assign(out, written);
                if (done[by_character] == 0) {
                    EXPECT_EQ(written, 0u);
                    EXPECT_EQ(platform::last_error(), no_unicode_translation);
                } else if (by_character) {
                    EXPECT_EQ(size, written);
                }
                ASSERT_EQ(platform::from_code_points(code_page, &code_point, 1, out, 4,
                                                     by_character ? &size : nullptr, written),
                          1u);
                other[by_character].assign(out, written);
            }
            ASSERT_EQ(done[0], done[1]);
            ASSERT_EQ(exact[0], exact[1]);
            ASSERT_EQ(other[0], other[1]);
            const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
            if (done[0] == 0) {
                EXPECT_EQ(other[0], table.number == 65001 && surrogate ? "\xEF\xBF\xBD" : "?");
                continue;
            }
            EXPECT_EQ(other[0], exact[0]);
            codepage_tables::written_block &block = blocks[code_point >> 8];
            block.block = static_cast<uint8_t>(code_point >> 8);
            ++block.count;
            if (block.count == 1) {
                block.digest = 0x811C9DC5u;
            }
            const std::string hashed = std::string{static_cast<char>(code_point & 0xFF),
                                                   static_cast<char>(exact[0].size())} +
                                       exact[0];
            for (const char byte : hashed) {
                block.digest = (block.digest ^ static_cast<unsigned char>(byte)) * 0x01000193u;
            }
            uint32_t back[4];
            std::size_t used = 0;
            const uint32_t count = platform::to_code_points(code_page, exact[0].data(),
                                                            exact[0].size(), back, nullptr, used);
            ASSERT_EQ(used, exact[0].size());
            if (count != 1 || back[0] != code_point) {
                ++equivalents;
                EXPECT_EQ(nfc(back, count), nfc(&code_point, 1));
            }
        }
        std::size_t listed = 0;
        for (unsigned block = 0; block < 256; ++block) {
            const codepage_tables::written_block *expected =
                listed < table.count && table.blocks[listed].block == block
                    ? &table.blocks[listed++]
                    : nullptr;
            EXPECT_EQ(blocks[block].count, expected != nullptr ? expected->count : 0)
                << "block U+" << std::hex << block << "00";
            if (expected != nullptr) {
                EXPECT_EQ(blocks[block].digest, expected->digest)
                    << "block U+" << std::hex << block << "00";
            }
        }
        // Only the code pages that combine marks have equivalents.
        EXPECT_EQ(equivalents > 0, table.number == 1255 || table.number == 1258);
    }
    EXPECT_GE(tested, 43);
}

} // namespace
