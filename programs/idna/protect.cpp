// SPDX-License-Identifier: MIT
#include "protect.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Reads the whole file, splits it into lines and hands them as C strings to one IDNA_display_new
// call. A line may end in LF or CR LF, and the last one in neither. When that call fails, the
// names are tried one by one, only to find the one to show. Each failure ends the program, so the
// caller never gets null.
IDNA_display *load_protected_names(const char *path, uint32_t code_page) {
    std::FILE *const file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "idna: %s: %s\n", path, std::strerror(errno));
        std::exit(2);
    }
    // The lines, without their LF or CR LF; empty lines are left out.
    std::vector<std::string> names;
    std::string line;
    bool failed = false;
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            names.push_back(line);
        }
        line.clear();
    }
    // fgetc returns EOF for an error as well as for the end, and the stream must be asked which it
    // was before fclose.
    failed = std::ferror(file) != 0;
    std::fclose(file);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (!line.empty()) {
        names.push_back(line);
    }
    if (failed) {
        std::fprintf(stderr, "idna: %s: cannot be read\n", path);
        std::exit(2);
    }
    std::vector<const char *> pointers;
    for (const std::string &name : names) {
        // The library gets only a pointer to each name, so one with a NUL inside would be cut
        // short there.
        if (name.find('\0') != std::string::npos) {
            std::fprintf(stderr, "idna: %s: a line holds a NUL byte\n", path);
            std::exit(2);
        }
        // names no longer changes from here on, which keeps these pointers valid.
        pointers.push_back(name.c_str());
    }
    int32_t error = IDNA_ERR_OK;
    IDNA_display *const display = IDNA_display_new(code_page, pointers.data(),
                                                   static_cast<uint32_t>(pointers.size()), &error);
    if (display == nullptr) {
        // Which name: the first that the library refuses alone.
        std::size_t at = 0;
        while (at < pointers.size()) {
            int32_t alone = IDNA_ERR_OK;
            IDNA_display *const one = IDNA_display_new(code_page, &pointers[at], 1, &alone);
            IDNA_display_free(one);
            if (one == nullptr) {
                break;
            }
            ++at;
        }
        // When each name passes alone, at equals the number of names, and the message has only the
        // path and the error of the first call.
        char words[IDNA_ERROR_TEXT_SIZE];
        std::fprintf(stderr, "idna: %s: %s%s: %s\n", path, at < names.size() ? "name " : "",
                     at < names.size() ? names[at].c_str() : "",
                     IDNA_strerror_r(error, words, sizeof words));
        std::exit(2);
    }
    return display;
}
