// SPDX-License-Identifier: MIT
// The library's own time per conversion of the names in a file, one per
// line, for the command benchmark to set the command's time against.
//
//   convert_rate to|from CODE_PAGE FILE
//
// Reads the file into memory (untimed), then converts every name with the
// re-entrant conversion, five passes; prints the fastest pass's time per
// conversion in nanoseconds and the number of names.
#include "idna.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 4 || (std::strcmp(argv[1], "to") != 0 && std::strcmp(argv[1], "from") != 0)) {
        std::fprintf(stderr, "usage: convert_rate to|from CODE_PAGE FILE\n");
        return 2;
    }
    const bool to = std::strcmp(argv[1], "to") == 0;
    const auto code_page = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    std::FILE *file = std::fopen(argv[3], "rb");
    if (file == nullptr) {
        std::perror(argv[3]);
        return 2;
    }
    // All names in one block, each followed by its NUL.
    std::string names;
    std::vector<std::size_t> starts;
    char line[8192];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        std::size_t length = std::strcspn(line, "\r\n");
        starts.push_back(names.size());
        names.append(line, length);
        names += '\0';
    }
    std::fclose(file);

    char out[8192];
    double best = 1e300;
    std::size_t failed = 0;
    for (int pass = 0; pass < 5; ++pass) {
        failed = 0;
        const auto begin = std::chrono::steady_clock::now();
        for (const std::size_t start : starts) {
            uint32_t length = 0;
            const char *name = names.data() + start;
            const int32_t error =
                to ? IDNA_convert_to_ACE_r(code_page, name, out, sizeof out, &length)
                   : IDNA_convert_from_ACE_r(code_page, name, out, sizeof out, &length);
            failed += error != IDNA_ERR_OK;
        }
        const std::chrono::duration<double, std::nano> took =
            std::chrono::steady_clock::now() - begin;
        best = std::min(best, took.count() / static_cast<double>(starts.size()));
    }
    std::printf("%.1f %zu %zu\n", best, starts.size(), failed);
    return 0;
}
