// SPDX-License-Identifier: MIT
// RFC 5892's derived property derived again from the UCD, by the RFC's
// section 3 with the exceptions of its section 2.6 and its (empty)
// backward-compatible list, against Unicode's idna/Idna2008.txt and the
// library's table, for every code point.

#include "ucd.h"
#include "unicode/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace idna::unicode;
using test::ucd::code_points;

std::string name_of(char32_t c) {
    std::ostringstream text;
    text << "U+" << std::hex << std::uppercase << std::setw(4) << std::setfill('0')
         << static_cast<uint32_t>(c);
    return text.str();
}

const char *const property_names[] = {"PVALID", "CONTEXTJ", "CONTEXTO", "DISALLOWED", "UNASSIGNED"};

// The UCD as the derivation reads it.
struct Ucd {
    std::vector<std::string> category;                // General_Category, short names
    std::vector<bool> default_ignorable;              // Default_Ignorable_Code_Point
    std::map<char32_t, std::u32string> decomposition; // canonical or compatibility
    std::map<char32_t, std::u32string> folding;       // full case folding (C and F)
    std::vector<bool> old_hangul_jamo;                // Hangul_Syllable_Type L, V or T
};

bool read_ucd(Ucd &ucd) {
    if (!test::ucd::read_property("extracted/DerivedGeneralCategory.txt", ucd.category, "Cn")) {
        return false;
    }
    for (std::string &value : ucd.category) {
        value = value == "Unassigned" ? "Cn" : value; // the @missing line's long name
    }
    std::vector<test::ucd::entry> entries;
    if (!test::ucd::read_entries("DerivedCoreProperties.txt", entries)) {
        return false;
    }
    ucd.default_ignorable.assign(code_points, false);
    for (const test::ucd::entry &e : entries) {
        if (e.fields.at(0) == "Default_Ignorable_Code_Point") {
            for (char32_t c = e.first; c <= e.last; ++c) {
                ucd.default_ignorable[c] = true;
            }
        }
    }
    entries.clear();
    if (!test::ucd::read_entries("CaseFolding.txt", entries)) {
        return false;
    }
    for (const test::ucd::entry &e : entries) {
        if (e.fields.at(0) == "C" || e.fields.at(0) == "F") {
            ucd.folding[e.first] = test::ucd::sequence(e.fields.at(1));
        }
    }
    // Hangul_Syllable_Type L, V and T are the conjoining jamo, named
    // CHOSEONG, JUNGSEONG and JONGSEONG (HangulSyllableType.txt derives them
    // so).
    std::vector<std::string> lines;
    if (!test::ucd::read_lines(test::ucd::data_path("UnicodeData.txt"), lines)) {
        return false;
    }
    ucd.old_hangul_jamo.assign(code_points, false);
    for (const std::string &line : lines) {
        const std::vector<std::string> fields = test::ucd::split(line, ';');
        if (fields.size() < 6) {
            continue;
        }
        const char32_t c = test::ucd::hex(fields[0]);
        for (const char *jamo : {"HANGUL CHOSEONG ", "HANGUL JUNGSEONG ", "HANGUL JONGSEONG "}) {
            if (fields[1].rfind(jamo, 0) == 0) {
                ucd.old_hangul_jamo[c] = true;
            }
        }
        std::string decomposition = fields[5];
        if (!decomposition.empty() && decomposition[0] == '<') {
            decomposition = decomposition.substr(decomposition.find('>') + 1);
        }
        if (!decomposition.empty()) {
            ucd.decomposition[c] = test::ucd::sequence(decomposition);
        }
    }
    return true;
}

// NFKC: the full compatibility decomposition in canonical order, then the
// library's NFC (itself tested against NormalizationTest.txt), which
// composes it.
std::u32string nfkc(const Ucd &ucd, const std::u32string &text) {
    std::u32string decomposed;
    const auto decompose = [&](auto &self, char32_t c) -> void {
        const auto found = ucd.decomposition.find(c);
        if (found == ucd.decomposition.end()) {
            decomposed.push_back(c);
            return;
        }
        for (const char32_t part : found->second) {
            self(self, part);
        }
    };
    for (const char32_t c : text) {
        decompose(decompose, c);
    }
    // Canonical order: each run of non-starters by combining class.
    for (std::size_t start = 0; start < decomposed.size();) {
        std::size_t end = start;
        while (end < decomposed.size() && combining_class(decomposed[end]) != 0) {
            ++end;
        }
        std::stable_sort(
            decomposed.begin() + static_cast<std::ptrdiff_t>(start),
            decomposed.begin() + static_cast<std::ptrdiff_t>(end),
            [](char32_t a, char32_t b) { return combining_class(a) < combining_class(b); });
        start = end + 1;
    }
    std::u32string composed(decomposed.size(), U'\0');
    const std::size_t size = to_nfc(decomposed, composed.data(), composed.size());
    composed.resize(size);
    return composed;
}

std::u32string case_fold(const Ucd &ucd, const std::u32string &text) {
    std::u32string folded;
    for (const char32_t c : text) {
        const auto found = ucd.folding.find(c);
        folded += found != ucd.folding.end() ? found->second : std::u32string(1, c);
    }
    return folded;
}

bool is_noncharacter(char32_t c) {
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// RFC 5892 section 2.6.
const std::map<char32_t, idna2008_property> &exceptions() {
    static const std::map<char32_t, idna2008_property> list = [] {
        std::map<char32_t, idna2008_property> map;
        using list_of = std::initializer_list<char32_t>;
        for (const char32_t c : list_of{0x00DF, 0x03C2, 0x06FD, 0x06FE, 0x0F0B, 0x3007}) {
            map[c] = idna2008_property::pvalid;
        }
        for (const char32_t c : list_of{0x00B7, 0x0375, 0x05F3, 0x05F4, 0x30FB}) {
            map[c] = idna2008_property::contexto;
        }
        for (char32_t c = 0x0660; c <= 0x0669; ++c) {
            map[c] = idna2008_property::contexto;
            map[c + 0x90] = idna2008_property::contexto; // U+06F0..06F9
        }
        for (const char32_t c : list_of{0x0640, 0x07FA, 0x302E, 0x302F, 0x3031, 0x3032, 0x3033,
                                        0x3034, 0x3035, 0x303B}) {
            map[c] = idna2008_property::disallowed;
        }
        return map;
    }();
    return list;
}

// RFC 5892 section 3. White_Space, one of the IgnorableProperties, needs
// no test of its own: its code points are all of General_Category Cc, Zs,
// Zl or Zp, none of LetterDigits, so they are DISALLOWED in any case.
idna2008_property derive(const Ucd &ucd, char32_t c) {
    const std::string &category = ucd.category[c];
    if (const auto found = exceptions().find(c); found != exceptions().end()) {
        return found->second;
    }
    if (category == "Cn" && !is_noncharacter(c)) {
        return idna2008_property::unassigned;
    }
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
        return idna2008_property::pvalid; // LDH
    }
    if (c == 0x200C || c == 0x200D) {
        return idna2008_property::contextj; // JoinControl
    }
    const std::u32string alone(1, c);
    if (nfkc(ucd, case_fold(ucd, nfkc(ucd, alone))) != alone) {
        return idna2008_property::disallowed; // Unstable
    }
    if (ucd.default_ignorable[c] || is_noncharacter(c)) {
        return idna2008_property::disallowed; // IgnorableProperties
    }
    if ((c >= 0x20D0 && c <= 0x20FF) || (c >= 0x1D100 && c <= 0x1D24F)) {
        // IgnorableBlocks: Combining Diacritical Marks for Symbols, Musical
        // Symbols, Ancient Greek Musical Notation
        return idna2008_property::disallowed;
    }
    if (ucd.old_hangul_jamo[c]) {
        return idna2008_property::disallowed;
    }
    for (const char *letter_digit : {"Ll", "Lu", "Lo", "Nd", "Lm", "Mn", "Mc"}) {
        if (category == letter_digit) {
            return idna2008_property::pvalid;
        }
    }
    return idna2008_property::disallowed;
}

TEST(Idna2008, DerivedPropertyOfEveryCodePoint) {
    Ucd ucd;
    ASSERT_TRUE(read_ucd(ucd)) << test::ucd::missing_file(test::ucd::data_path("UnicodeData.txt"));
    std::vector<std::string> published;
    ASSERT_TRUE(test::ucd::read_property("idna/Idna2008.txt", published, "UNASSIGNED"))
        << test::ucd::missing_file(test::ucd::data_path("idna/Idna2008.txt"));
    std::map<std::string, std::size_t> counts;
    for (char32_t c = 0; c < code_points; ++c) {
        const char *derived = property_names[static_cast<unsigned>(derive(ucd, c))];
        ASSERT_EQ(published[c], derived) << name_of(c) << ", General_Category " << ucd.category[c];
        ASSERT_STREQ(property_names[static_cast<unsigned>(idna2008(c))], derived) << name_of(c);
        ++counts[derived];
    }
    // Each value is there, and most assigned code points are not PVALID.
    EXPECT_EQ(counts["CONTEXTJ"], 2u);
    EXPECT_EQ(counts["CONTEXTO"], 25u);
    EXPECT_GT(counts["PVALID"], 100000u);
    EXPECT_GT(counts["DISALLOWED"], counts["PVALID"]);
    EXPECT_GT(counts["UNASSIGNED"], 0u);
    for (const char32_t c : {char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
        EXPECT_EQ(idna2008(c), idna2008_property::unassigned) << name_of(c);
    }
}

} // namespace
