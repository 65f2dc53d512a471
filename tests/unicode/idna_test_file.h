// SPDX-License-Identifier: MIT
// The text of a field of Unicode's conformance file IdnaTestV2.txt, and
// UTF-8 of code points as the tests of that file write it.
#pragma once

#include "tests/support/conversions_ex.h"
#include "ucd.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test::ucd {

// A field's code points: UTF-8 with \uXXXX and \x{XXXX} escapes, "" for
// the empty string.
inline std::u32string field_text(const std::string &field) {
    const std::string text = test::ucd::trim(field);
    if (text == "\"\"") {
        return {};
    }
    std::u32string out;
    std::size_t run = 0; // where the UTF-8 before the next escape starts
    const auto take_run = [&](std::size_t end) {
        for (const uint32_t c : test::code_points_of(text.substr(run, end - run))) {
            out.push_back(c);
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "\\u") == 0) {
            take_run(i);
            out.push_back(static_cast<char32_t>(std::stoul(text.substr(i + 2, 4), nullptr, 16)));
            run = i += 6;
        } else if (text.compare(i, 3, "\\x{") == 0) {
            take_run(i);
            const std::size_t close = text.find('}', i);
            out.push_back(
                static_cast<char32_t>(std::stoul(text.substr(i + 3, close - i - 3), nullptr, 16)));
            run = i = close + 1;
        } else {
            ++i;
        }
    }
    take_run(text.size());
    return out;
}

// UTF-8 of the code points; a surrogate in the three bytes of its number,
// which is not UTF-8 and which the conversions refuse, as the file expects
// of a line that holds one.
inline std::string utf8_of(const std::u32string &text) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The lines of IdnaTestV2.txt that hold a test, each as its number in the
// file and its fields (seven at least); empty, with the reason in error,
// where the file cannot be read or a line has fewer fields.
struct idna_test_line {
    std::size_t number = 0;
    std::vector<std::string> fields;
};

inline std::vector<idna_test_line> read_idna_test_file(std::string &error) {
    const std::string path = data_path("idna/IdnaTestV2.txt");
    std::vector<std::string> lines;
    if (!read_lines(path, lines)) {
        error = missing_file(path);
        return {};
    }
    std::vector<idna_test_line> out;
    for (std::size_t number = 1; number <= lines.size(); ++number) {
        const std::string content = lines[number - 1].substr(0, lines[number - 1].find('#'));
        if (trim(content).empty()) {
            continue;
        }
        idna_test_line line{number, split(content, ';')};
        if (line.fields.size() < 7) {
            error = path + ":" + std::to_string(number) + ": fewer than 7 fields";
            return {};
        }
        out.push_back(line);
    }
    return out;
}

} // namespace test::ucd
