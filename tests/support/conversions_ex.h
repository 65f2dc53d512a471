// SPDX-License-Identifier: MIT
// What the tests of the conversions share beyond the plain calls: UTF-8
// text in a code page, the ACE form of any code points, and a call of a
// conversion with options into a buffer of its own.
#pragma once

#include "conversions.h"
#include "idna.h"
#include "platform/platform.h"
#include "punycode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace test {

// The code points of UTF-8 text (the tables are well-formed).
inline std::vector<uint32_t> code_points_of(const std::string &utf8) {
    std::vector<uint32_t> code_points;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t c = size == 1 ? lead : lead & (0x3Fu >> (size - 1));
        for (std::size_t k = 1; k < size; ++k) {
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        }
        code_points.push_back(c);
        i += size;
    }
    return code_points;
}

// UTF-8 text in the code page, or false when the code page lacks one of its
// characters (or is not installed here).
inline bool in_code_page(uint32_t number, const std::string &utf8, std::string &text) {
    platform::codepage code_page{};
    if (!platform::codepage_get(number, code_page)) {
        return false;
    }
    const std::vector<uint32_t> code_points = code_points_of(utf8);
    std::string out(code_points.size() * platform::max_character_size + 8, '\0');
    std::size_t written = 0;
    const uint32_t done = platform::from_code_points_exact(
        code_page, code_points.data(), static_cast<uint32_t>(code_points.size()), out.data(),
        out.size() - platform::max_character_size, nullptr, written);
    if (done != code_points.size()) {
        return false;
    }
    text.assign(out.data(), written);
    return true;
}

// The ACE form of a label of these code points: valid Punycode whatever
// they are, basic ones passing as they are, control characters included.
inline std::string ace_of(const std::vector<uint32_t> &code_points) {
    char text[256];
    uint32_t length = sizeof text;
    EXPECT_EQ(punycode_encode(static_cast<uint32_t>(code_points.size()), code_points.data(),
                              nullptr, &length, text),
              PUNYCODE_SUCCESS);
    return "xn--" + std::string(text, length);
}

using convert_ex = int32_t (*)(uint32_t, uint32_t, const char *, char *, uint32_t, uint32_t *);

// A conversion with options, in place or into a separate buffer of
// capacity bytes: a failure leaves the length untouched, a success gives
// the result's length.
inline ResultR run_ex(convert_ex convert, uint32_t code_page, uint32_t options,
                      const std::string &name, uint32_t capacity, bool in_place = false) {
    std::string buffer = in_place ? name : std::string();
    buffer.resize(std::max<std::size_t>(capacity, in_place ? name.size() + 1 : 1));
    uint32_t length = untouched;
    const int32_t error = convert(code_page, options, in_place ? buffer.data() : name.c_str(),
                                  buffer.data(), capacity, &length);
    if (error != IDNA_ERR_OK) {
        EXPECT_EQ(length, untouched) << "a failure set the length";
        return {error, "", length};
    }
    EXPECT_EQ(std::string(buffer.c_str()).size(), length);
    return {error, buffer.c_str(), length};
}

} // namespace test
