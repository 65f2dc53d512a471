// SPDX-License-Identifier: MIT
// punycode_decode on arbitrary text and capacities.
//
// Input: a mode byte (bit 0: case flags wanted; bits 1-2: how the next byte
// gives the capacity), a capacity byte, then the text.
//
// Checked: the status is one of the four; a failure leaves the length
// untouched; a success yields no more code points than the capacity and
// than the text has characters, and its flags are 0 or 1. Each success
// encodes back (with the decoded flags) to text that differs from the
// input only in the case of letters, and that decodes to the same code
// points and flags. The output arrays are allocated to exactly the room
// the decoder may use, so AddressSanitizer reports any write past it.
#include "check.h"

#include "punycode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t capacity_of(unsigned mode, uint8_t value, uint32_t length) {
    switch (mode) {
    case 0:
        return value;
    case 1:
        return length + value;
    case 2:
        return length > value ? length - value : 0;
    default:
        return UINT32_MAX - value;
    }
}

bool same_but_case(const char *a, const char *b, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 2 || size - 2 > 4096) {
        return 0;
    }
    const bool flagged = (data[0] & 1) != 0;
    const auto length = static_cast<uint32_t>(size - 2);
    const uint32_t capacity = capacity_of((data[0] >> 1) & 3u, data[1], length);
    // The text at the end of its own allocation, so a read past it shows.
    std::vector<char> text(data + 2, data + size);

    // The decoder yields at most one code point per character.
    const uint32_t room = std::min(capacity, length);
    std::vector<uint32_t> points(room);
    std::vector<unsigned char> flags(room);
    uint32_t count = capacity;
    const int status = punycode_decode(length, text.data(), &count, points.data(),
                                       flagged ? flags.data() : nullptr);
    FUZZ_CHECK(status >= PUNYCODE_SUCCESS && status <= PUNYCODE_OVERFLOW);
    if (status != PUNYCODE_SUCCESS) {
        FUZZ_CHECK(count == capacity);
        return 0;
    }
    FUZZ_CHECK(count <= room);
    for (uint32_t i = 0; i < count && flagged; ++i) {
        FUZZ_CHECK(flags[i] <= 1);
    }

    // Encoding back gives the text again but for the case of letters: the
    // digits of a number come out in lower case, but for the last one when
    // its flag is set.
    std::vector<char> again(length);
    uint32_t again_length = length;
    FUZZ_CHECK(punycode_encode(count, points.data(), flagged ? flags.data() : nullptr,
                               &again_length, again.data()) == PUNYCODE_SUCCESS);
    FUZZ_CHECK(again_length == length);
    FUZZ_CHECK(same_but_case(again.data(), text.data(), length));

    std::vector<uint32_t> points_again(count);
    std::vector<unsigned char> flags_again(count);
    uint32_t count_again = count;
    FUZZ_CHECK(punycode_decode(again_length, again.data(), &count_again, points_again.data(),
                               flags_again.data()) == PUNYCODE_SUCCESS);
    FUZZ_CHECK(count_again == count);
    FUZZ_CHECK(std::equal(points_again.begin(), points_again.end(), points.begin()));
    if (flagged) {
        FUZZ_CHECK(std::equal(flags_again.begin(), flags_again.end(), flags.begin()));
    }
    return 0;
}
