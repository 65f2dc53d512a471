// SPDX-License-Identifier: MIT
#include "convert.h"

#include "idna.h"

#include <cstring>

bool convert_line(const void *context, std::string_view name, line_result &result) {
    const auto &how = *static_cast<const conversion *>(context);
    const auto capacity = static_cast<uint32_t>(sizeof result.text);
    uint32_t length = 0;
    const int32_t error =
        how.to_ace    ? IDNA_convert_to_ACE_ex(how.code_page, how.options, name.data(), result.text,
                                               capacity, &length)
        : how.protect ? IDNA_display_name(how.protect, how.code_page, how.options, name.data(),
                                          result.text, capacity, &length)
                      : IDNA_convert_from_ACE_ex(how.code_page, how.options, name.data(),
                                                 result.text, capacity, &length);
    if (error != IDNA_ERR_OK) {
        char words[IDNA_ERROR_TEXT_SIZE];
        result.set(IDNA_strerror_r(error, words, sizeof words));
        return false;
    }
    // A label that passes unchanged from ACE may end in a CR. (The way to
    // ACE refuses control characters.)
    if (std::memchr(result.text, '\n', length) != nullptr ||
        (length > 0 && result.text[length - 1] == '\r')) {
        result.set(result_has_line_end);
        return false;
    }
    result.length = length;
    return true;
}
