// SPDX-License-Identifier: MIT
// Runs the codec on cases read from standard input, one per line, and
// writes one result line per case, for comparison with the reference.
//
//   E <capacity> <flagged 0|1> <count> <code point>... [<flag>...]
//     -> <status> <length> x<hex of the output array> <guard>
//   D <capacity> <flagged 0|1> x<hex of the text>
//     -> <status> <length> c<code points, hex, comma-separated> f<flags> <guard>
//
// <length> is the output length after the call (it starts as the capacity).
// Encoder output arrays start filled with 0xFF, a byte the encoder never
// writes; the hex shows the array up to its last other byte, so a failure
// shows what had been written. <guard> is 1 when the guard area after the
// array (after at most as many entries as the text has characters, for the
// decoder) is intact. Decoder results are printed on success only.
#include "punycode.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t guard = 16;
constexpr unsigned char fill_byte = 0xFF;
constexpr uint32_t fill_point = 0xA5A5A5A5;

std::string hex(const unsigned char *bytes, std::size_t count) {
    std::string text;
    char two[3];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        text += two;
    }
    return text;
}

std::string unhex(const std::string &text) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes += static_cast<char>(std::stoul(text.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

void run_encode(std::istringstream &in) {
    uint32_t capacity = 0;
    int flagged = 0;
    uint32_t count = 0;
    in >> capacity >> flagged >> count;
    std::vector<uint32_t> points(count);
    for (auto &point : points) {
        in >> point;
    }
    std::vector<unsigned char> flags(count);
    for (auto &flag : flags) {
        unsigned value = 0;
        if (flagged != 0) {
            in >> value;
        }
        flag = static_cast<unsigned char>(value);
    }
    std::vector<char> output(capacity + guard, static_cast<char>(fill_byte));
    uint32_t length = capacity;
    const int status = punycode_encode(count, points.data(), flagged != 0 ? flags.data() : nullptr,
                                       &length, output.data());
    const auto *bytes = reinterpret_cast<const unsigned char *>(output.data());
    std::size_t used = capacity;
    while (used > 0 && bytes[used - 1] == fill_byte) {
        --used;
    }
    bool intact = true;
    for (std::size_t i = capacity; i < output.size(); ++i) {
        intact = intact && bytes[i] == fill_byte;
    }
    std::cout << status << ' ' << length << " x" << hex(bytes, used) << ' ' << intact << '\n';
}

void run_decode(std::istringstream &in) {
    uint32_t capacity = 0;
    int flagged = 0;
    std::string text;
    in >> capacity >> flagged >> text;
    const std::string input = unhex(text.substr(1));
    // The decoder yields at most one code point per character, so the
    // guard starts there when the capacity is larger.
    const std::size_t room = std::min<std::size_t>(capacity, input.size());
    std::vector<uint32_t> points(room + guard, fill_point);
    std::vector<unsigned char> flags(room + guard, fill_byte);
    uint32_t length = capacity;
    const int status = punycode_decode(static_cast<uint32_t>(input.size()), input.data(), &length,
                                       points.data(), flagged != 0 ? flags.data() : nullptr);
    bool intact = true;
    for (std::size_t i = room; i < points.size(); ++i) {
        intact = intact && points[i] == fill_point && flags[i] == fill_byte;
    }
    std::cout << status << ' ' << length << " c";
    if (status == PUNYCODE_SUCCESS && length <= room) {
        for (uint32_t i = 0; i < length; ++i) {
            std::cout << (i > 0 ? "," : "") << std::hex << points[i] << std::dec;
        }
        std::cout << " f";
        for (uint32_t i = 0; i < length && flagged != 0; ++i) {
            std::cout << static_cast<unsigned>(flags[i]);
        }
    } else {
        std::cout << " f";
    }
    std::cout << ' ' << intact << '\n';
}

} // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "E") {
            run_encode(in);
        } else if (kind == "D") {
            run_decode(in);
        } else {
            std::cout << "?\n";
        }
    }
    return 0;
}
