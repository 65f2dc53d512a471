// SPDX-License-Identifier: MIT
// UTS #46 against Unicode's own conformance file, IdnaTestV2.txt (which
// ctest's fixture decompresses into the folder that IDNA_UNICODE_DATA
// names): every line's toUnicode, toAsciiN and toAsciiT, with every check
// on, in UTF-8 and in the code pages that can write the line.
//
// The conversions report the first error they find, not the file's status
// codes: a line with a status must fail, and a line without one must give
// the file's result exactly.
#include "idna.h"
#include "idna_test_file.h"
#include "platform/platform.h"
#include "tests/support/conversions_ex.h"
#include "ucd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test::ucd::field_text;
using test::ucd::utf8_of;

// One direction of one line: the result the file gives, and whether it
// records an error.
struct expectation {
    std::u32string result;
    bool error = false;
};

struct conformance_line {
    std::size_t number = 0;
    std::u32string source;
    expectation to_unicode, to_ascii_n, to_ascii_t;
};

// The file's columns: source; toUnicode; its status; toAsciiN; its status;
// toAsciiT; its status. A blank result is the column before it (toUnicode:
// the source), a blank status that of the column before it (toUnicode: no
// error).
std::vector<conformance_line> read_conformance_file(std::string &error) {
    std::vector<conformance_line> out;
    for (const test::ucd::idna_test_line &file_line : test::ucd::read_idna_test_file(error)) {
        const std::vector<std::string> &fields = file_line.fields;
        const auto blank = [&](std::size_t i) { return test::ucd::trim(fields[i]).empty(); };
        const auto has_error = [&](std::size_t i) {
            const std::string status = test::ucd::trim(fields[i]);
            return !status.empty() && status != "[]";
        };
        conformance_line line;
        line.number = file_line.number;
        line.source = field_text(fields[0]);
        line.to_unicode = {blank(1) ? line.source : field_text(fields[1]), has_error(2)};
        line.to_ascii_n = {blank(3) ? line.to_unicode.result : field_text(fields[3]),
                           blank(4) ? line.to_unicode.error : has_error(4)};
        line.to_ascii_t = {blank(5) ? line.to_ascii_n.result : field_text(fields[5]),
                           blank(6) ? line.to_ascii_n.error : has_error(6)};
        out.push_back(line);
    }
    if (error.empty() && out.size() < 5000) {
        error = "IdnaTestV2.txt: too few lines";
    }
    return out;
}

const std::vector<conformance_line> &conformance_lines(std::string &error) {
    static std::string read_error;
    static const std::vector<conformance_line> lines = read_conformance_file(read_error);
    error = read_error;
    return lines;
}

// The faults of every line in one code page, the first few described.
class fault_list {
  public:
    void add(const conformance_line &line, const char *what, const std::string &detail) {
        if (count_++ < 20) {
            text_ << "line " << line.number << " (" << utf8_of(line.source) << "), " << what << ": "
                  << detail << "\n";
        }
    }
    std::size_t count() const { return count_; }
    std::string text() const { return text_.str(); }

  private:
    std::size_t count_ = 0;
    std::ostringstream text_;
};

// One direction of a line in a code page: the conversion must fail where
// the file records an error and else give the file's result (in the code
// page from ACE; ACE is ASCII in all of them).
void check(uint32_t code_page, test::convert_ex convert, uint32_t options,
           const std::string &source, const expectation &expected, const std::string &result,
           const conformance_line &line, const char *what, fault_list &faults) {
    const test::ResultR got = test::run_ex(convert, code_page, options, source, 1024);
    if (expected.error) {
        if (got.error == IDNA_ERR_OK) {
            faults.add(line, what, "succeeded with \"" + got.name + "\", the file has an error");
        }
    } else if (got.error != IDNA_ERR_OK) {
        char text[IDNA_ERROR_TEXT_SIZE];
        faults.add(line, what,
                   std::string("failed: ") + IDNA_strerror_r(got.error, text, sizeof text));
    } else if (got.name != result) {
        faults.add(line, what, "gave \"" + got.name + "\", the file has \"" + result + "\"");
    }
}

// Every line in the code page; the lines whose source, or a result that a
// conversion must give, the code page cannot write are left out. Returns
// the number of lines run.
std::size_t run_lines(uint32_t code_page, fault_list &faults) {
    std::string error;
    const std::vector<conformance_line> &lines = conformance_lines(error);
    std::size_t run = 0;
    for (const conformance_line &line : lines) {
        std::string source = utf8_of(line.source);
        std::string unicode = utf8_of(line.to_unicode.result);
        if (code_page != 65001 &&
            (!test::in_code_page(code_page, source, source) ||
             (!line.to_unicode.error && !test::in_code_page(code_page, unicode, unicode)))) {
            continue;
        }
        ++run;
        check(code_page, IDNA_convert_from_ACE_ex, IDNA_UTS46_DEFAULT, source, line.to_unicode,
              unicode, line, "toUnicode", faults);
        check(code_page, IDNA_convert_to_ACE_ex, IDNA_UTS46_DEFAULT, source, line.to_ascii_n,
              utf8_of(line.to_ascii_n.result), line, "toAsciiN", faults);
        check(code_page, IDNA_convert_to_ACE_ex, IDNA_UTS46_DEFAULT | IDNA_TRANSITIONAL, source,
              line.to_ascii_t, utf8_of(line.to_ascii_t.result), line, "toAsciiT", faults);
    }
    return run;
}

TEST(Conformance, FileIsRead) {
    std::string error;
    const std::vector<conformance_line> &lines = conformance_lines(error);
    ASSERT_TRUE(error.empty()) << error;
    // The reader against a line of the file whose every column is given.
    const auto sharp_s = std::find_if(lines.begin(), lines.end(), [](const conformance_line &line) {
        return line.source == U"Faß.de";
    });
    ASSERT_NE(sharp_s, lines.end());
    EXPECT_EQ(sharp_s->to_unicode.result, U"faß.de");
    EXPECT_EQ(sharp_s->to_ascii_n.result, U"xn--fa-hia.de");
    EXPECT_EQ(sharp_s->to_ascii_t.result, U"fass.de");
    EXPECT_FALSE(sharp_s->to_unicode.error || sharp_s->to_ascii_n.error ||
                 sharp_s->to_ascii_t.error);
}

TEST(Conformance, EveryLineInUtf8) {
    std::string error;
    const std::size_t total = conformance_lines(error).size();
    ASSERT_TRUE(error.empty()) << error;
    platform::codepage utf8{};
    if (!platform::codepage_get(65001, utf8)) {
        GTEST_SKIP() << "the system has no code page 65001 (Wine 8 lists none)";
    }
    fault_list faults;
    EXPECT_EQ(run_lines(65001, faults), total);
    EXPECT_EQ(faults.count(), 0u) << faults.text();
}

// The code pages of the other tables, each with the lines it can write.
// A code page that the system lacks is left out.
class ConformanceInCodePage : public testing::TestWithParam<uint32_t> {};

TEST_P(ConformanceInCodePage, EveryLineItCanWrite) {
    std::string error;
    conformance_lines(error);
    ASSERT_TRUE(error.empty()) << error;
    platform::codepage code_page{};
    if (!platform::codepage_get(GetParam(), code_page)) {
        GTEST_SKIP() << "code page " << GetParam() << " is not installed";
    }
    fault_list faults;
    const std::size_t run = run_lines(GetParam(), faults);
    RecordProperty("lines", static_cast<int>(run));
    EXPECT_GT(run, 1000u);
    EXPECT_EQ(faults.count(), 0u) << faults.text();
}

INSTANTIATE_TEST_SUITE_P(CodePages, ConformanceInCodePage,
                         testing::Values(1252, 1250, 1251, 1253, 1255, 1256, 1258, 874, 932, 936,
                                         949, 950));

} // namespace
