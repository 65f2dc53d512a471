// SPDX-License-Identifier: MIT
// What the fuzz targets share: a check that stops the run with a message,
// so that libFuzzer records the input that broke it, and the count of
// inputs skipped.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Inputs a target left alone because the system lacks what they ask for;
// the replay of the corpus reports them.
inline std::size_t skipped_inputs = 0;

} // namespace fuzz

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
