// SPDX-License-Identifier: MIT
// A small reader of the Unicode data files for the tests, written apart
// from the generator so that a fault of either shows as a difference. The
// files' folder is IDNA_UNICODE_DATA, which ctest sets to where its fixture
// decompressed unicode/ucd/.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test::ucd {

inline constexpr char32_t code_points = 0x110000;

inline std::string data_path(const std::string &name) {
    const char *folder = std::getenv("IDNA_UNICODE_DATA");
    return std::string(folder != nullptr ? folder : "(IDNA_UNICODE_DATA unset)") + "/" + name;
}

inline std::string missing_file(const std::string &path) {
    return "cannot read " + path +
           ": run the test through ctest, whose fixture decompresses unicode/ucd/ into the "
           "folder that IDNA_UNICODE_DATA names";
}

// The lines of a file; false when it cannot be read.
inline bool read_lines(const std::string &path, std::vector<std::string> &lines) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return true;
}

inline std::string trim(const std::string &text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

inline std::vector<std::string> split(const std::string &text, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream stream(text);
    while (std::getline(stream, field, separator)) {
        fields.push_back(trim(field));
    }
    if (!text.empty() && text.back() == separator) {
        fields.emplace_back();
    }
    return fields;
}

inline char32_t hex(const std::string &text) {
    return static_cast<char32_t>(std::stoul(text, nullptr, 16));
}

// "0041 0301" as code points.
inline std::u32string sequence(const std::string &text) {
    std::u32string result;
    std::istringstream stream(text);
    for (std::string part; stream >> part;) {
        result.push_back(hex(part));
    }
    return result;
}

struct entry {
    char32_t first;
    char32_t last;
    std::vector<std::string> fields; // after the code point field
};

// "XXXX..YYYY ; field ; ... # comment" lines; with missing, the
// "# @missing: XXXX..YYYY; value" lines instead.
inline bool read_entries(const std::string &name, std::vector<entry> &entries,
                         bool missing = false) {
    std::vector<std::string> lines;
    if (!read_lines(data_path(name), lines)) {
        return false;
    }
    const std::string marker = "# @missing:";
    for (std::string line : lines) {
        if (missing) {
            if (line.rfind(marker, 0) != 0) {
                continue;
            }
            line = line.substr(marker.size());
        }
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) {
            continue;
        }
        std::vector<std::string> fields = split(line, ';');
        const std::string range = fields[0];
        const auto dots = range.find("..");
        entry e{hex(range.substr(0, dots)),
                hex(dots == std::string::npos ? range : range.substr(dots + 2)),
                {fields.begin() + 1, fields.end()}};
        entries.push_back(e);
    }
    return true;
}

// Each code point's value of a property with one value field: the
// @missing values first (in order, later ones winning), then the listed
// ones; fallback where neither says.
inline bool read_property(const std::string &name, std::vector<std::string> &values,
                          const std::string &fallback) {
    std::vector<entry> defaults;
    std::vector<entry> listed;
    if (!read_entries(name, defaults, true) || !read_entries(name, listed)) {
        return false;
    }
    values.assign(code_points, fallback);
    for (const auto *list : {&defaults, &listed}) {
        for (const entry &e : *list) {
            for (char32_t c = e.first; c <= e.last; ++c) {
                values[c] = e.fields.at(0);
            }
        }
    }
    return true;
}

// Long name -> short name of the values of a property in
// PropertyValueAliases.txt ("bc", "sc"), and the short one to itself.
inline bool read_aliases(const std::string &property,
                         std::vector<std::pair<std::string, std::string>> &aliases) {
    std::vector<std::string> lines;
    if (!read_lines(data_path("PropertyValueAliases.txt"), lines)) {
        return false;
    }
    for (const std::string &line : lines) {
        const std::vector<std::string> fields = split(trim(line.substr(0, line.find('#'))), ';');
        if (fields.size() >= 3 && fields[0] == property) {
            for (std::size_t i = 1; i < fields.size(); ++i) {
                aliases.emplace_back(fields[i], fields[1]);
            }
        }
    }
    return true;
}

} // namespace test::ucd
