// SPDX-License-Identifier: MIT
// IDNA_convert_to_ACE on arbitrary names, capacities and code pages.
//
// Input: a mode byte (bits 0-2: the code page; bit 7: trace at level 3),
// two bytes of room beyond the name (little-endian, 12 bits), then the name
// up to its first NUL.
//
// Checked: the name is converted in a heap block of exactly its capacity.
// It succeeds exactly when the result of a conversion with ample room fits
// that capacity, and then gives the same text: ASCII, its length in the
// size. A failure leaves the size untouched. A name without high bytes
// comes back less its final dot, unless it holds a C0 control or DEL,
// which fails it with IDNA_ERR_CONTROL_CHARACTER; a name that converts
// holds none, and no character of its encoded labels is a control
// character. A result converts back from ACE to the name less its final
// dot, with the letters of encoded labels as the encoder writes them (lower
// case), when it must: no label starts with "xn--" already, every character
// of an encoded label maps both ways between the code page and UTF-16 (by
// the platform's own converters), and every label of the ACE form holds at
// most 255 bytes, its decoded text less than 253. The re-entrant
// conversion gives the same answer as the legacy one every time, in place
// and into a separate buffer.
#include "names.h"

#include "platform/platform.h"

#include <algorithm>

namespace {

using fuzz::Buffer;
using fuzz::Outcome;

// Ample room: 8 labels of "xn--", 512 characters of Punycode and a dot.
constexpr uint32_t ample = 8 * (4 + 512 + 1);

// The legacy conversion, and the re-entrant one compared with it.
Outcome to_ace(uint16_t code_page, std::string_view name, uint32_t capacity) {
    Buffer buffer(name, capacity);
    uint32_t size = capacity;
    idna_last_error = IDNA_ERR_OK;
    const int ok = IDNA_convert_to_ACE(buffer.data(), &size);
    FUZZ_CHECK(ok == 0 || ok == 1);
    Outcome outcome{1, size, {}, IDNA_ERR_OK};
    if (ok == 1) {
        outcome.text = buffer.text();
    } else {
        FUZZ_CHECK(size == capacity);
        FUZZ_CHECK(idna_last_error != IDNA_ERR_OK);
        outcome = {0, size, {}, idna_last_error};
    }
    fuzz::check_reentrant(IDNA_convert_to_ACE_r, code_page, name, capacity, outcome);
    return outcome;
}

bool has_high_byte(std::string_view label) {
    return std::any_of(label.begin(), label.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The text that decoding an encoded label gives back, or false when the
// label's characters do not all map both ways. control tells whether one
// of them is a control character, which the way to ACE refuses.
bool expected_back(uint16_t code_page, std::string_view label, std::string &back, bool &control) {
    back.clear();
    for (std::size_t at = 0; at < label.size();) {
        uint16_t units[2];
        int count = 0;
        const std::size_t used =
            platform::mb_to_utf16(code_page, label.data() + at, label.size() - at, units, count);
        if (used == 0) {
            return false;
        }
        control = control || units[0] < 0x20 || (units[0] >= 0x7F && units[0] <= 0x9F);
        char bytes[4];
        const std::size_t written = platform::utf16_to_mb(code_page, units, count, bytes, 4);
        if (written != used || std::memcmp(bytes, label.data() + at, used) != 0) {
            return false;
        }
        auto c = static_cast<unsigned char>(label[at]);
        if (used == 1 && c < 0x80) {
            // A basic character: the encoder writes letters in lower case.
            if (units[0] != c) {
                return false;
            }
            c = c >= 'A' && c <= 'Z' ? c + 32 : c;
            back += static_cast<char>(c);
        } else {
            back.append(label.data() + at, used);
        }
        at += used;
    }
    return true;
}

void check_round_trip(uint16_t code_page, std::string_view name, uint32_t capacity,
                      const std::string &ace) {
    const auto labels = fuzz::labels_of(name);
    std::vector<std::string> back;
    bool control = false;
    for (const std::string_view label : labels) {
        if (label.starts_with("xn--")) {
            return;
        }
        std::string text(label);
        if (has_high_byte(label) &&
            (!expected_back(code_page, label, text, control) || text.size() > 252)) {
            return;
        }
        back.push_back(text);
    }
    for (const std::string_view label : fuzz::labels_of(ace)) {
        if (label.size() > 255) {
            return;
        }
    }
    std::string expected = fuzz::joined(back);
    // An empty last label leaves a final dot in the ACE form, which the
    // way back drops like any other.
    if (!expected.empty() && back.back().empty()) {
        expected.pop_back();
    }

    // The name converted, so no label held a control character.
    FUZZ_CHECK(!control);

    Buffer buffer(ace, std::max<std::size_t>(capacity, ace.size() + 1));
    uint32_t size = fuzz::untouched;
    const int ok = IDNA_convert_from_ACE_bounded(buffer.data(), &size,
                                                 static_cast<uint32_t>(buffer.bytes.size()));
    FUZZ_CHECK(ok == 1);
    FUZZ_CHECK(buffer.text() == expected);
    FUZZ_CHECK(size == expected.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const uint16_t code_page = fuzz::set_up(data[0]);
    if (code_page == 0) {
        return 0;
    }
    const uint32_t slack = data[1] | uint32_t{data[2] & 0x0Fu} << 8;
    const auto *text = reinterpret_cast<const char *>(data + 3);
    const std::string_view name(text, strnlen(text, size - 3));
    const auto capacity = static_cast<uint32_t>(name.size() + 1 + slack);

    const Outcome roomy = to_ace(code_page, name, std::max(capacity, ample));
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (roomy.ok == 1) {
        FUZZ_CHECK(roomy.size == roomy.text.size());
        FUZZ_CHECK(std::none_of(roomy.text.begin(), roomy.text.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20 ||
                   c == 0x7F;
        }));
        FUZZ_CHECK(!control);
    }
    const auto labels = fuzz::labels_of(name);
    if (fuzz::within_limits(labels) && std::none_of(labels.begin(), labels.end(), has_high_byte)) {
        if (control) {
            FUZZ_CHECK(roomy.ok == 0 && roomy.code == IDNA_ERR_CONTROL_CHARACTER);
        } else {
            FUZZ_CHECK(roomy.ok == 1);
            FUZZ_CHECK(roomy.text ==
                       fuzz::joined(std::vector<std::string>(labels.begin(), labels.end())));
        }
    }

    const Outcome exact = to_ace(code_page, name, capacity);
    FUZZ_CHECK(exact.ok == (roomy.ok == 1 && roomy.size < capacity ? 1 : 0));
    if (exact.ok == 1) {
        FUZZ_CHECK(exact.size == roomy.size && exact.text == roomy.text);
        check_round_trip(code_page, name, capacity, exact.text);
    }
    return 0;
}
