// SPDX-License-Identifier: MIT
// The conversions with options on arbitrary names, options and capacities.
//
// Input: a mode byte (bits 0-2: the code page; bits 3-5: the options, one
// of the sets below), two bytes of capacity (little-endian, 13 bits), then
// the name up to its first NUL.
//
// Checked: nothing is written at or past the capacity, a failure leaves
// the length untouched, and a success holds its NUL at the length. A
// smaller capacity changes only whether the result fits (or may end the
// conversion with IDNA_ERR_NO_ROOM before a fault further on). With
// options 0 the result is exactly the re-entrant conversion's. To ACE
// succeeds with ASCII, and then (with ample room) from ACE of that result
// succeeds in UTF-8 (unless the ACE form is longer than the working
// storage takes) and gives what from ACE of the name itself gives: the
// processed name. A result that fits ample room fits the capacity exactly
// when it is shorter than the capacity.
#include "check.h"

#include "idna.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr uint32_t code_pages[] = {65001, 1252, 932, 1256, 1251, 65001, 20127, 936};
constexpr uint32_t option_sets[] = {
    0,
    IDNA_UTS46_DEFAULT,
    IDNA_UTS46_URL,
    IDNA_UTS46,
    IDNA_UTS46_DEFAULT | IDNA_TRANSITIONAL,
    IDNA_UTS46 | IDNA_CHECK_HYPHENS | IDNA_VERIFY_DNS_LENGTH,
    IDNA_UTS46 | IDNA_STD3_RULES | IDNA_CHECK_BIDI,
    IDNA_UTS46_URL | IDNA_TRANSITIONAL,
};
constexpr uint32_t ample = 16384;
constexpr char guard = '\x5A';

using convert_ex = int32_t (*)(uint32_t, uint32_t, const char *, char *, uint32_t, uint32_t *);
using convert_r = int32_t (*)(uint32_t, const char *, char *, uint32_t, uint32_t *);

struct outcome {
    int32_t error;
    std::string text;
};

// One call into a buffer of capacity bytes followed by a guard.
outcome run(convert_ex convert, uint32_t code_page, uint32_t options, const std::string &name,
            uint32_t capacity) {
    std::vector<char> buffer(capacity + 64, guard);
    uint32_t length = 0xDEADBEEF;
    const int32_t error =
        convert(code_page, options, name.c_str(), buffer.data(), capacity, &length);
    for (std::size_t i = capacity; i < buffer.size(); ++i) {
        FUZZ_CHECK(buffer[i] == guard);
    }
    if (error != IDNA_ERR_OK) {
        FUZZ_CHECK(length == 0xDEADBEEF);
        FUZZ_CHECK(error > 0 && error < IDNA_ERR_END);
        return {error, {}};
    }
    FUZZ_CHECK(length < capacity && buffer[length] == '\0');
    FUZZ_CHECK(std::memchr(buffer.data(), '\0', length) == nullptr);
    return {error, std::string(buffer.data(), length)};
}

outcome run_r(convert_r convert, uint32_t code_page, const std::string &name, uint32_t capacity) {
    std::vector<char> buffer(capacity + 1);
    uint32_t length = 0;
    const int32_t error = convert(code_page, name.c_str(), buffer.data(), capacity, &length);
    return {error, error == IDNA_ERR_OK ? std::string(buffer.data(), length) : std::string()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const uint32_t code_page = code_pages[data[0] & 7u];
    // Wine 8 lists no 65001: its inputs are skipped there, and so is the
    // way back through it.
    char probe[1];
    uint32_t probe_length = 0;
    const bool utf8 = IDNA_convert_to_ACE_r(65001, "", probe, 1, &probe_length) == IDNA_ERR_OK;
    if (code_page == 65001 && !utf8) {
        ++fuzz::skipped_inputs;
        return 0;
    }
    const uint32_t options = option_sets[(data[0] >> 3) & 7u];
    const uint32_t capacity = (data[1] | static_cast<uint32_t>(data[2]) << 8) & 0x1FFFu;
    const std::string_view rest(reinterpret_cast<const char *>(data + 3), size - 3);
    const std::string name(rest.substr(0, rest.find('\0')));

    const outcome to = run(IDNA_convert_to_ACE_ex, code_page, options, name, capacity);
    const outcome from = run(IDNA_convert_from_ACE_ex, code_page, options, name, capacity);
    const outcome to_ample = run(IDNA_convert_to_ACE_ex, code_page, options, name, ample);
    const outcome from_ample = run(IDNA_convert_from_ACE_ex, code_page, options, name, ample);
    // Room decides only whether the result fits.
    for (const auto &[small, big] : {std::pair{&to, &to_ample}, std::pair{&from, &from_ample}}) {
        if (big->error == IDNA_ERR_OK && big->text.size() < capacity) {
            FUZZ_CHECK(small->error == IDNA_ERR_OK && small->text == big->text);
        } else if (big->error == IDNA_ERR_OK) {
            FUZZ_CHECK(small->error == IDNA_ERR_NO_ROOM);
        } else if (big->error != IDNA_ERR_NO_ROOM) {
            // The room may run out before the fault further on is reached.
            FUZZ_CHECK(small->error == big->error || small->error == IDNA_ERR_NO_ROOM);
        }
    }
    if (options == 0) {
        const outcome r = run_r(IDNA_convert_to_ACE_r, code_page, name, capacity);
        FUZZ_CHECK(r.error == to.error && r.text == to.text);
        const outcome back = run_r(IDNA_convert_from_ACE_r, code_page, name, capacity);
        FUZZ_CHECK(back.error == from.error && back.text == from.text);
        return 0;
    }
    if (to_ample.error == IDNA_ERR_OK && utf8) {
        for (const char c : to_ample.text) {
            FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80);
        }
        // Back in UTF-8, which writes every character: the processed name,
        // as from ACE of the name itself gives it.
        const outcome again = run(IDNA_convert_from_ACE_ex, 65001, options, to_ample.text, ample);
        if (to_ample.text.size() > IDNA_UTS46_MAX_INPUT) {
            // An ACE form can outgrow the storage that its name fitted.
            FUZZ_CHECK(again.error == IDNA_ERR_NAME_TOO_LONG);
            return 0;
        }
        FUZZ_CHECK(again.error == IDNA_ERR_OK);
        if (code_page == 65001) {
            FUZZ_CHECK(from_ample.error == IDNA_ERR_OK && from_ample.text == again.text);
        }
        // And the ACE form is its own ACE form.
        const outcome twice = run(IDNA_convert_to_ACE_ex, 65001, options, to_ample.text, ample);
        FUZZ_CHECK(twice.error == IDNA_ERR_OK && twice.text == to_ample.text);
    }
    return 0;
}
