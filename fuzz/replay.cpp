// SPDX-License-Identifier: MIT
// Runs a fuzz target once on every file of the folders (or on the files)
// given, in the order of their names, as libFuzzer would hand them over:
// each in a heap block of exactly its size. A check that fails stops the
// program with its message; a sanitizer reports as in a fuzzing run. Fails
// too when no input was found, so that a moved corpus cannot pass unseen.
//
//   TARGET_replay fuzz/corpus/TARGET
#include "check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size);

namespace {

std::vector<std::filesystem::path> inputs_of(const char *argument) {
    const std::filesystem::path path(argument);
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        return {path};
    }
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char **argv) {
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto &file : inputs_of(argv[i])) {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "replay: cannot read %s\n", file.string().c_str());
                return 1;
            }
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
            // Exactly its size, so that a read past the input is reported.
            const auto data = std::make_unique<uint8_t[]>(std::max<std::size_t>(bytes.size(), 1));
            std::copy(bytes.begin(), bytes.end(), data.get());
            std::printf("%s (%zu bytes)\n", file.filename().string().c_str(), bytes.size());
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(data.get(), bytes.size());
            ++count;
        }
    }
    if (count == 0) {
        std::fprintf(stderr, "replay: no input found\n");
        return 1;
    }
    std::printf("replayed %zu inputs, %zu of them skipped (code page not on this system)\n", count,
                fuzz::skipped_inputs);
    return 0;
}
