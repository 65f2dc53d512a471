// SPDX-License-Identifier: MIT
// The status codes that IDNA_convert_to_ACE_info and
// IDNA_convert_from_ACE_info report against Unicode's conformance file,
// IdnaTestV2.txt: for every line that records an error, the call fails,
// and the status it names (the first fault it finds) is one of the line's,
// or where it names none, its reason tells; the label and the code point it
// reports lie in the name, the code point where its offset says.
#include "idna.h"
#include "idna_test_file.h"
#include "tests/support/conversions_ex.h"
#include "ucd.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct status_line {
    std::size_t number = 0;
    std::string source; // UTF-8
    std::set<std::string> to_unicode, to_ascii_n;
};

// "[B5, B6]" as its codes; blank or "[]" as none.
std::set<std::string> codes_of(const std::string &field) {
    std::set<std::string> codes;
    const std::string text = test::ucd::trim(field);
    if (text.size() < 2) {
        return codes;
    }
    for (const std::string &code : test::ucd::split(text.substr(1, text.size() - 2), ',')) {
        if (!code.empty()) {
            codes.insert(code);
        }
    }
    return codes;
}

std::vector<status_line> read_status_lines(std::string &error) {
    std::vector<status_line> out;
    for (const test::ucd::idna_test_line &file_line : test::ucd::read_idna_test_file(error)) {
        const std::vector<std::string> &fields = file_line.fields;
        status_line line;
        line.number = file_line.number;
        line.source = test::ucd::utf8_of(test::ucd::field_text(fields[0]));
        line.to_unicode = codes_of(fields[2]);
        line.to_ascii_n =
            test::ucd::trim(fields[4]).empty() ? line.to_unicode : codes_of(fields[4]);
        out.push_back(line);
    }
    return out;
}

// One direction of a line: what the call reports, against the file's codes.
void check(bool to_ace, const status_line &line, const std::set<std::string> &codes,
           std::ostringstream &faults, std::size_t &count, std::size_t &named) {
    if (codes.empty()) {
        return;
    }
    char out[1024];
    uint32_t length = 0;
    IDNA_info info{};
    info.size = sizeof info;
    const char *const name = line.source.c_str();
    const int32_t error = to_ace ? IDNA_convert_to_ACE_info(65001, IDNA_UTS46_DEFAULT, name, out,
                                                            sizeof out, &length, &info)
                                 : IDNA_convert_from_ACE_info(65001, IDNA_UTS46_DEFAULT, name, out,
                                                              sizeof out, &length, &info);
    std::string fault;
    const std::size_t size = line.source.size();
    if (error == IDNA_ERR_OK || info.error != error) {
        fault = "succeeded, or info.error is not the code returned";
    } else if (info.status[0] != '\0' && codes.count(info.status) == 0) {
        fault = std::string("status ") + info.status + ", not one of the line's";
    } else if (info.label == IDNA_INFO_NONE && info.status[0] != '\0' &&
               std::string(info.status) != "A4_1") {
        fault = std::string("rule ") + info.status + " without its label";
    } else if (info.label != IDNA_INFO_NONE && info.label_offset + info.label_length > size) {
        fault = "the label lies beyond the name";
    } else if (info.code_point_offset != IDNA_INFO_NONE) {
        const std::vector<uint32_t> rest = test::code_points_of(line.source.substr(
            info.code_point_offset, std::min<std::size_t>(4, size - info.code_point_offset)));
        if (info.code_point_offset >= size ||
            (info.reason != IDNA_REASON_BAD_BYTE &&
             (rest.empty() || rest[0] != info.code_point ||
              info.code_point_offset < info.label_offset ||
              info.code_point_offset >= info.label_offset + info.label_length))) {
            fault = "the code point is not where its offset says, in its label";
        }
    }
    if (info.status[0] == '\0' && info.reason == IDNA_REASON_NONE && fault.empty()) {
        fault = "neither a status nor a reason";
    }
    named += info.status[0] != 0 ? 1u : 0u;
    if (!fault.empty() && count++ < 20) {
        faults << "line " << line.number << " (" << line.source << "), "
               << (to_ace ? "toAsciiN" : "toUnicode") << ": " << fault << "\n";
    }
}

TEST(Status, EveryFaultOfTheFileInUtf8) {
    std::string error;
    const std::vector<status_line> lines = read_status_lines(error);
    ASSERT_TRUE(error.empty()) << error;
    platform::codepage utf8{};
    if (!platform::codepage_get(65001, utf8)) {
        GTEST_SKIP() << "the system has no code page 65001 (Wine 8 lists none)";
    }
    std::ostringstream faults;
    std::size_t count = 0;
    std::size_t named = 0;
    std::size_t failing = 0;
    for (const status_line &line : lines) {
        failing += (line.to_unicode.empty() ? 0u : 1u) + (line.to_ascii_n.empty() ? 0u : 1u);
        check(false, line, line.to_unicode, faults, count, named);
        check(true, line, line.to_ascii_n, faults, count, named);
    }
    EXPECT_EQ(count, 0u) << faults.str();
    // Nearly all with a status of UTS #46; the others with the library's
    // own reason (a surrogate, which is no UTF-8).
    RecordProperty("faults", static_cast<int>(failing));
    RecordProperty("named", static_cast<int>(named));
    EXPECT_GE(named, failing - 4) << named << " of " << failing;
}

} // namespace
