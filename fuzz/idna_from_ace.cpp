// SPDX-License-Identifier: MIT
// IDNA_convert_from_ACE and IDNA_convert_from_ACE_bounded on arbitrary
// names, capacities and code pages.
//
// Input: a mode byte (bits 0-2: the code page; bit 7: trace at level 3),
// two bytes of room beyond the name (little-endian, 12 bits), then the name
// up to its first NUL.
//
// Checked: each form converts the name in a heap block of exactly the
// capacity it is told (the unbounded form: the name and its NUL), so that
// AddressSanitizer reports a write past it. Each succeeds exactly when the
// result of a conversion with ample room fits its capacity, and then gives
// the same text, its length in the size; a failure leaves the size
// untouched. A name without ACE labels, within the limits of 8 labels of
// 255 bytes, comes back less its final dot. The re-entrant conversion gives
// the same answer as the legacy one every time, in place and into a
// separate buffer.
#include "names.h"

#include <algorithm>

namespace {

using fuzz::Buffer;
using fuzz::Outcome;

// Ample room: 8 labels of 255 bytes, each with its dot.
constexpr uint32_t ample = 8 * 256;

// The legacy conversion, and the re-entrant one compared with it.
Outcome from_ace(uint16_t code_page, std::string_view name, uint32_t capacity, bool bounded) {
    Buffer buffer(name, capacity);
    uint32_t size = fuzz::untouched;
    idna_last_error = IDNA_ERR_OK;
    const int ok = bounded ? IDNA_convert_from_ACE_bounded(buffer.data(), &size, capacity)
                           : IDNA_convert_from_ACE(buffer.data(), &size);
    FUZZ_CHECK(ok == 0 || ok == 1);
    Outcome outcome{1, size, {}, IDNA_ERR_OK};
    if (ok == 1) {
        outcome.text = buffer.text();
    } else {
        FUZZ_CHECK(size == fuzz::untouched);
        FUZZ_CHECK(idna_last_error != IDNA_ERR_OK);
        outcome = {0, size, {}, idna_last_error};
    }
    fuzz::check_reentrant(IDNA_convert_from_ACE_r, code_page, name, capacity, outcome);
    return outcome;
}

bool is_ace(std::string_view label) {
    return label.starts_with("xn--") && label.size() > 4;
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
    const auto fitting = static_cast<uint32_t>(name.size() + 1);

    const Outcome roomy = from_ace(code_page, name, std::max(fitting + slack, ample), true);
    if (roomy.ok == 1) {
        FUZZ_CHECK(roomy.size == roomy.text.size());
        FUZZ_CHECK(roomy.size < ample);
    }
    const auto labels = fuzz::labels_of(name);
    if (fuzz::within_limits(labels) && std::none_of(labels.begin(), labels.end(), is_ace)) {
        FUZZ_CHECK(roomy.ok == 1);
        FUZZ_CHECK(roomy.text ==
                   fuzz::joined(std::vector<std::string>(labels.begin(), labels.end())));
    }

    for (const auto &[capacity, bounded] : {std::pair{fitting + slack, true}, {fitting, false}}) {
        const Outcome exact = from_ace(code_page, name, capacity, bounded);
        FUZZ_CHECK(exact.ok == (roomy.ok == 1 && roomy.size < capacity ? 1 : 0));
        if (exact.ok == 1) {
            FUZZ_CHECK(exact.size == roomy.size && exact.text == roomy.text);
        }
    }
    return 0;
}
