// SPDX-License-Identifier: MIT
// punycode_encode on arbitrary code points, case flags and capacities.
//
// Input: a mode byte (bit 0: case flags given; bits 1-2: bytes per code
// point less one), two bytes of capacity (little-endian), then for each
// code point its bytes (little-endian) and, with case flags, a flag byte.
//
// Checked: the status is success, lack of room or overflow; a failure
// leaves the length untouched. A success is ASCII, fits the capacity and
// decodes back to the code points, basic letters in the case that the
// flags chose, with the flags set exactly where the encoder had a nonzero
// flag on a letter or a non-basic code point. Only where a number comes
// within the input's length of 2^32 - 1 may decoding overflow instead: the
// decoder adds each number to the position of the last insertion, so the
// encoder can write numbers that the decoder cannot read. One character
// less of room fails for lack of room, after writing a part of the same
// text. Output arrays are allocated to exactly the capacity, so
// AddressSanitizer reports any write past it.
#include "check.h"

#include "punycode.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t max_code_points = 1024;

constexpr bool is_letter(uint32_t c) {
    return (c | 0x20u) - 'a' < 26;
}

// The code point that decoding gives back for input c with flag f.
constexpr uint32_t decoded_point(uint32_t c, bool flagged, bool upper) {
    if (!flagged || !is_letter(c)) {
        return c;
    }
    return upper ? c & ~0x20u : c | 0x20u;
}

// The flag that decoding gives for input c with flag f.
constexpr bool decoded_flag(uint32_t c, bool flagged, bool upper) {
    if (c >= 0x80) {
        return flagged && upper;
    }
    if (!is_letter(c)) {
        return false;
    }
    return flagged ? upper : c < 'a';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const bool flagged = (data[0] & 1) != 0;
    const std::size_t width = ((data[0] >> 1) & 3u) + 1;
    const uint32_t capacity = data[1] | uint32_t{data[2]} << 8;
    std::vector<uint32_t> points;
    std::vector<unsigned char> flags;
    for (std::size_t at = 3; at + width + (flagged ? 1 : 0) <= size; at += width) {
        if (points.size() == max_code_points) {
            return 0;
        }
        uint32_t point = 0;
        for (std::size_t i = 0; i < width; ++i) {
            point |= uint32_t{data[at + i]} << (8 * i);
        }
        points.push_back(point);
        if (flagged) {
            flags.push_back(data[at + width]);
            ++at;
        }
    }
    const auto count = static_cast<uint32_t>(points.size());
    const unsigned char *case_flags = flagged ? flags.data() : nullptr;

    std::vector<char> output(capacity);
    uint32_t length = capacity;
    const int status = punycode_encode(count, points.data(), case_flags, &length, output.data());
    FUZZ_CHECK(status == PUNYCODE_SUCCESS || status == PUNYCODE_BIG_OUTPUT ||
               status == PUNYCODE_OVERFLOW);
    if (status != PUNYCODE_SUCCESS) {
        FUZZ_CHECK(length == capacity);
        return 0;
    }
    FUZZ_CHECK(length <= capacity);
    for (uint32_t i = 0; i < length; ++i) {
        FUZZ_CHECK(static_cast<unsigned char>(output[i]) < 0x80);
    }

    std::vector<uint32_t> decoded(count);
    std::vector<unsigned char> decoded_flags(count);
    uint32_t decoded_count = count;
    const int back = punycode_decode(length, output.data(), &decoded_count, decoded.data(),
                                     decoded_flags.data());
    // A number is at most (largest + 2) * count + 1 and the position it is
    // added to at most count; below 2^32 - 1 no overflow is allowed.
    const uint32_t largest = count > 0 ? *std::max_element(points.begin(), points.end()) : 0;
    if (back == PUNYCODE_OVERFLOW && (uint64_t{largest} + 3) * count >= UINT32_MAX) {
        return 0;
    }
    FUZZ_CHECK(back == PUNYCODE_SUCCESS);
    FUZZ_CHECK(decoded_count == count);
    for (uint32_t j = 0; j < count; ++j) {
        const bool upper = flagged && flags[j] != 0;
        FUZZ_CHECK(decoded[j] == decoded_point(points[j], flagged, upper));
        FUZZ_CHECK((decoded_flags[j] != 0) == decoded_flag(points[j], flagged, upper));
    }

    // One character less of room: lack of room, and what was written is
    // the start of the same text.
    if (length > 0) {
        std::vector<char> short_output(length - 1, '\xff');
        uint32_t short_length = length - 1;
        FUZZ_CHECK(punycode_encode(count, points.data(), case_flags, &short_length,
                                   short_output.data()) == PUNYCODE_BIG_OUTPUT);
        FUZZ_CHECK(short_length == length - 1);
        std::size_t written = 0;
        while (written < short_output.size() && short_output[written] == output[written]) {
            ++written;
        }
        for (std::size_t i = written; i < short_output.size(); ++i) {
            FUZZ_CHECK(short_output[i] == '\xff');
        }
    }
    return 0;
}
