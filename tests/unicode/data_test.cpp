// SPDX-License-Identifier: MIT
// The generated tables against the data files they come from: every code
// point's value of each property, as this test's own reading of the file
// gives it, and the answers beyond U+10FFFF.

#include "ucd.h"
#include "unicode/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace idna::unicode;
using test::ucd::code_points;

constexpr char32_t beyond[] = {0x110000, 0x10FFFF + 0x1234, 0xFFFFFFFF};

std::string name_of(char32_t c) {
    std::ostringstream text;
    text << "U+" << std::hex << std::uppercase << std::setw(4) << std::setfill('0')
         << static_cast<uint32_t>(c);
    return text.str();
}

// Each code point's value as the file gives it, by a property's short
// value name; the names of the @missing lines are long ones.
std::vector<std::string> short_values(const std::string &file, const std::string &property,
                                      const std::string &fallback) {
    std::vector<std::string> values;
    std::vector<std::pair<std::string, std::string>> aliases;
    if (!test::ucd::read_property(file, values, fallback) ||
        !test::ucd::read_aliases(property, aliases)) {
        ADD_FAILURE() << test::ucd::missing_file(test::ucd::data_path(file));
        return {};
    }
    const std::map<std::string, std::string> to_short(aliases.begin(), aliases.end());
    for (std::string &value : values) {
        if (to_short.count(value) == 0) {
            ADD_FAILURE() << file << ": unknown value " << value;
            return {};
        }
        value = to_short.at(value);
    }
    return values;
}

TEST(UnicodeData, IdnaMappingTable) {
    const char *statuses[] = {"valid",
                              "ignored",
                              "mapped",
                              "deviation",
                              "disallowed",
                              "disallowed_STD3_valid",
                              "disallowed_STD3_mapped"};
    std::vector<test::ucd::entry> entries;
    const std::string file = "idna/IdnaMappingTable.txt";
    ASSERT_TRUE(test::ucd::read_entries(file, entries))
        << test::ucd::missing_file(test::ucd::data_path(file));
    std::vector<bool> listed(code_points);
    for (const test::ucd::entry &e : entries) {
        const auto *status = std::find(std::begin(statuses), std::end(statuses), e.fields.at(0));
        ASSERT_NE(status, std::end(statuses)) << "unknown status " << e.fields[0];
        const auto expected = static_cast<idna_status>(status - std::begin(statuses));
        const std::u32string mapping =
            e.fields.size() > 1 ? test::ucd::sequence(e.fields[1]) : std::u32string();
        for (char32_t c = e.first; c <= e.last; ++c) {
            listed[c] = true;
            const idna_entry got = idna_lookup(c);
            ASSERT_EQ(got.status, expected) << name_of(c);
            ASSERT_EQ(std::u32string(got.mapping.begin(), got.mapping.end()), mapping)
                << name_of(c);
        }
    }
    ASSERT_EQ(std::count(listed.begin(), listed.end(), true), code_points)
        << "the file lists every code point";
    for (const char32_t c : beyond) {
        EXPECT_EQ(idna_lookup(c).status, idna_status::disallowed) << name_of(c);
        EXPECT_TRUE(idna_lookup(c).mapping.empty()) << name_of(c);
    }
}

// The check-free flag and the bidi-only bits against the properties they stand
// for, each of which the other tests check against its own file.
TEST(UnicodeData, SimpleCodePoints) {
    const auto bidi_only = [](char32_t c) {
        return idna_lookup(c).status == idna_status::valid && is_nfc_quick({&c, 1}) &&
               combining_class(c) == 0 && !is_mark(c) &&
               (c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-');
    };
    const auto check_free = [&](char32_t c) {
        const bidi_class type = bidi(c);
        return bidi_only(c) && type != bidi_class::R && type != bidi_class::AL &&
               type != bidi_class::AN;
    };
    for (char32_t c = 0; c < code_points; ++c) {
        const idna_entry entry = idna_lookup(c);
        ASSERT_EQ(entry.check_free, check_free(c) || (entry.status == idna_status::mapped &&
                                                      std::all_of(entry.mapping.begin(),
                                                                  entry.mapping.end(), check_free)))
            << name_of(c);
        ASSERT_EQ(is_check_free(c), check_free(c)) << name_of(c);
        ASSERT_EQ(is_bidi_only(c), bidi_only(c)) << name_of(c);
    }
    for (const char32_t c : beyond) {
        EXPECT_FALSE(idna_lookup(c).check_free) << name_of(c);
        EXPECT_FALSE(is_check_free(c)) << name_of(c);
        EXPECT_FALSE(is_bidi_only(c)) << name_of(c);
    }
}

TEST(UnicodeData, CombiningClass) {
    const std::vector<std::string> values =
        short_values("extracted/DerivedCombiningClass.txt", "ccc", "0");
    ASSERT_EQ(values.size(), code_points);
    for (char32_t c = 0; c < code_points; ++c) {
        ASSERT_EQ(combining_class(c), std::stoul(values[c])) << name_of(c);
    }
    for (const char32_t c : beyond) {
        EXPECT_EQ(combining_class(c), 0) << name_of(c);
    }
}

TEST(UnicodeData, BidiClass) {
    const char *classes[] = {"L",   "R",   "AL",  "EN",  "ES",  "ET",  "AN",  "CS",
                             "NSM", "BN",  "B",   "S",   "WS",  "ON",  "LRE", "LRO",
                             "RLE", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"};
    const std::vector<std::string> values =
        short_values("extracted/DerivedBidiClass.txt", "bc", "");
    ASSERT_EQ(values.size(), code_points);
    for (char32_t c = 0; c < code_points; ++c) {
        ASSERT_STREQ(classes[static_cast<std::size_t>(bidi(c))], values[c].c_str()) << name_of(c);
    }
    // Some of the defaults the @missing lines give.
    EXPECT_EQ(bidi(0x05FF), bidi_class::R);
    EXPECT_EQ(bidi(0x07BF), bidi_class::AL);
    EXPECT_EQ(bidi(0x20CF), bidi_class::ET);
    EXPECT_EQ(bidi(0x1EFFF), bidi_class::R);
    EXPECT_EQ(bidi(0xE0FFF), bidi_class::BN);
    for (const char32_t c : beyond) {
        EXPECT_EQ(bidi(c), bidi_class::L) << name_of(c);
    }
}

TEST(UnicodeData, JoiningType) {
    const char *types[] = {"U", "C", "D", "L", "R", "T"};
    const std::vector<std::string> values =
        short_values("extracted/DerivedJoiningType.txt", "jt", "");
    ASSERT_EQ(values.size(), code_points);
    for (char32_t c = 0; c < code_points; ++c) {
        ASSERT_STREQ(types[static_cast<std::size_t>(joining(c))], values[c].c_str()) << name_of(c);
    }
    for (const char32_t c : beyond) {
        EXPECT_EQ(joining(c), joining_type::U) << name_of(c);
    }
}

TEST(UnicodeData, Marks) {
    const std::vector<std::string> values =
        short_values("extracted/DerivedGeneralCategory.txt", "gc", "Cn");
    ASSERT_EQ(values.size(), code_points);
    for (char32_t c = 0; c < code_points; ++c) {
        const std::string &category = values[c];
        ASSERT_EQ(is_mark(c), category == "Mn" || category == "Mc" || category == "Me")
            << name_of(c) << " " << category;
    }
    for (const char32_t c : beyond) {
        EXPECT_FALSE(is_mark(c)) << name_of(c);
    }
}

TEST(UnicodeData, NfcQuickCheck) {
    std::vector<test::ucd::entry> entries;
    const std::string file = "DerivedNormalizationProps.txt";
    ASSERT_TRUE(test::ucd::read_entries(file, entries))
        << test::ucd::missing_file(test::ucd::data_path(file));
    std::vector<bool> yes(code_points, true);
    for (const test::ucd::entry &e : entries) {
        if (e.fields.at(0) == "NFC_QC") {
            for (char32_t c = e.first; c <= e.last; ++c) {
                yes[c] = false;
            }
        }
    }
    for (char32_t c = 0; c < code_points; ++c) {
        ASSERT_EQ(is_nfc_quick({&c, 1}), yes[c]) << name_of(c);
    }
}

TEST(UnicodeData, Scripts) {
    // Short and long names of every Script value, which the test passes
    // between the files' names and the library's values.
    std::vector<std::pair<std::string, std::string>> aliases;
    ASSERT_TRUE(test::ucd::read_aliases("sc", aliases));
    std::map<std::string, std::string> short_names(aliases.begin(), aliases.end());
    std::vector<std::string> values;
    ASSERT_TRUE(test::ucd::read_property("Scripts.txt", values, ""))
        << test::ucd::missing_file(test::ucd::data_path("Scripts.txt"));
    ASSERT_EQ(values.size(), code_points);
    for (char32_t c = 0; c < code_points; ++c) {
        ASSERT_STREQ(script_name(script_of(c)), values[c].c_str()) << name_of(c);
    }
    // Every value has its own names.
    for (std::size_t s = 0; s < script_count; ++s) {
        const auto value = static_cast<script>(s);
        EXPECT_EQ(short_names[script_name(value)], script_code(value)) << script_name(value);
    }
    EXPECT_STREQ(script_code(script::Latin), "Latn");
    EXPECT_STREQ(script_name(script::Hangul), "Hangul");
    for (const char32_t c : beyond) {
        EXPECT_EQ(script_of(c), script::Unknown) << name_of(c);
    }
}

TEST(UnicodeData, ScriptExtensions) {
    std::vector<test::ucd::entry> entries;
    ASSERT_TRUE(test::ucd::read_entries("ScriptExtensions.txt", entries))
        << test::ucd::missing_file(test::ucd::data_path("ScriptExtensions.txt"));
    std::vector<std::string> expected(code_points);
    for (const test::ucd::entry &e : entries) {
        for (char32_t c = e.first; c <= e.last; ++c) {
            expected[c] = e.fields.at(0);
        }
    }
    std::size_t listed = 0;
    for (char32_t c = 0; c < code_points; ++c) {
        std::string got;
        for (const script s : script_extensions(c)) {
            got += (got.empty() ? "" : " ") + std::string(script_code(s));
        }
        if (expected[c].empty()) {
            ASSERT_EQ(got, script_code(script_of(c))) << name_of(c);
        } else {
            ++listed;
            ASSERT_EQ(got, expected[c]) << name_of(c);
        }
    }
    EXPECT_GT(listed, 0U);
    for (const char32_t c : beyond) {
        ASSERT_EQ(script_extensions(c).size(), 1U);
        EXPECT_EQ(script_extensions(c)[0], script::Unknown) << name_of(c);
    }
}

TEST(UnicodeData, DecimalZero) {
    std::vector<std::string> lines;
    ASSERT_TRUE(test::ucd::read_lines(test::ucd::data_path("UnicodeData.txt"), lines))
        << test::ucd::missing_file(test::ucd::data_path("UnicodeData.txt"));
    std::vector<char32_t> expected(code_points);
    std::size_t digits = 0;
    for (const std::string &line : lines) {
        const std::vector<std::string> fields = test::ucd::split(line, ';');
        if (fields.size() > 6 && fields[2] == "Nd") {
            const char32_t c = test::ucd::hex(fields[0]);
            expected[c] = c - static_cast<char32_t>(std::stoul(fields[6]));
            ++digits;
        }
    }
    EXPECT_GT(digits, 600U);
    for (char32_t c = 0; c < code_points; ++c) {
        ASSERT_EQ(decimal_zero(c), expected[c]) << name_of(c);
    }
    for (const char32_t c : beyond) {
        EXPECT_EQ(decimal_zero(c), 0U) << name_of(c);
    }
}

} // namespace
