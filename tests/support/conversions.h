// SPDX-License-Identifier: MIT
// The conversions as the tests call them: a name in, its result, the
// result's length and the outcome out.
#pragma once

#include "idna.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace test {

// What a size or length holds when the call must not write it.
inline constexpr uint32_t untouched = 0xDEADBEEF;

struct Result {
    int ok;
    std::string name; // empty after a failure
    uint32_t size;
};

// The legacy conversions, in place in a buffer of capacity bytes (more when
// the name itself needs them).
inline Result to_ace(const std::string &name, uint32_t capacity = 512) {
    std::string buffer = name;
    buffer.resize(std::max<std::size_t>(capacity, name.size() + 1));
    uint32_t size = capacity;
    const int ok = IDNA_convert_to_ACE(buffer.data(), &size);
    return {ok, ok == 1 ? buffer.c_str() : "", size};
}

inline Result from_ace(const std::string &name, uint32_t capacity = 512) {
    std::string buffer = name;
    buffer.resize(std::max<std::size_t>(capacity, name.size() + 1));
    uint32_t size = untouched;
    const int ok = IDNA_convert_from_ACE_bounded(buffer.data(), &size, capacity);
    return {ok, ok == 1 ? buffer.c_str() : "", size};
}

struct ResultR {
    int32_t error;
    std::string name; // empty after a failure
    uint32_t length;
};

using convert_r = int32_t (*)(uint32_t, const char *, char *, uint32_t, uint32_t *);

// A re-entrant conversion, in place or into a separate buffer of capacity
// bytes.
inline ResultR run_r(convert_r convert, uint32_t code_page, const std::string &name,
                     uint32_t capacity = 512, bool in_place = false) {
    std::string buffer = in_place ? name : std::string();
    buffer.resize(std::max<std::size_t>(capacity, in_place ? name.size() + 1 : 1));
    uint32_t length = untouched;
    const int32_t error = convert(code_page, in_place ? buffer.data() : name.c_str(), buffer.data(),
                                  capacity, &length);
    return {error, error == IDNA_ERR_OK ? buffer.c_str() : "", length};
}

inline ResultR to_ace_r(uint32_t code_page, const std::string &name, uint32_t capacity = 512,
                        bool in_place = false) {
    return run_r(IDNA_convert_to_ACE_r, code_page, name, capacity, in_place);
}

inline ResultR from_ace_r(uint32_t code_page, const std::string &name, uint32_t capacity = 512,
                          bool in_place = false) {
    return run_r(IDNA_convert_from_ACE_r, code_page, name, capacity, in_place);
}

} // namespace test
