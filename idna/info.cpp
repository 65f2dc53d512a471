// SPDX-License-Identifier: MIT
// The conversions with options that also tell where and why they failed
// (IDNA_convert_to_ACE_info, IDNA_convert_from_ACE_info). The conversion
// itself is the _ex call, untouched; only a failed one is looked at again,
// so that no conversion pays for the detail. Under UTS #46 (and IDNA2008)
// the fault is found in code points of the name as taken from the code
// page (info_fault.cpp) and then told in its bytes; without it in the
// bytes, label by label.
#include "info.h"

#include "core.h"
#include "internal.h"

#include "unicode/uts46/process.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>

namespace {

using idna::core::is_control;
using idna::info::decode_ace;
using idna::info::fault;
using idna::info::none;
using idna::info::way;

// Where a fault found in code points lies in the bytes of the name: sizes
// holds the bytes of each code point.
void to_bytes(const fault &found, const uint8_t *sizes, std::size_t count, IDNA_info &result) {
    const auto offset = [&](std::size_t index) {
        uint32_t bytes = 0;
        for (std::size_t i = 0; i < index && i < count; ++i) {
            bytes += sizes[i];
        }
        return bytes;
    };
    if (found.label != none) {
        result.label = static_cast<uint32_t>(found.label);
        result.label_offset = offset(found.label_start);
        result.label_length = offset(found.label_start + found.label_size) - result.label_offset;
    }
    result.code_point = found.code_point;
    result.code_point_offset = found.at != none ? offset(found.at) : IDNA_INFO_NONE;
    result.reason = found.reason;
    std::memcpy(result.status, found.status,
                std::min(std::strlen(found.status), sizeof result.status - 1));
}

// The conversion with options in the given direction.
int32_t convert(way direction, uint32_t code_page, uint32_t options, const char *name, char *out,
                uint32_t capacity, uint32_t *length) {
    return direction == way::to_ace
               ? IDNA_convert_to_ACE_ex(code_page, options, name, out, capacity, length)
               : IDNA_convert_from_ACE_ex(code_page, options, name, out, capacity, length);
}

// The same without IDNA_UTS46 and IDNA_IDNA2008 (the re-entrant conversion,
// exact from ACE with IDNA_EXACT), which a label alone is given.
int32_t convert_exact(way direction, const platform::codepage &code_page, uint32_t options,
                      const char *name, char *out, uint32_t capacity, uint32_t *length) {
    if (direction == way::to_ace) {
        return IDNA_convert_to_ACE_r(code_page.number, name, out, capacity, length);
    }
    return (options & IDNA_EXACT) != 0
               ? detail::reentrant_from_ace_exact(code_page.number, name, out, capacity, length)
               : IDNA_convert_from_ACE_r(code_page.number, name, out, capacity, length);
}

// The fault of a failed call without UTS #46 or IDNA2008, on the bytes:
// the labels as the conversion cuts them, each converted alone to find the
// first that fails as the name did.
[[gnu::noinline]] void describe_exact(const platform::codepage &code_page, uint32_t options,
                                      const char *name, way direction, IDNA_info &result) {
    constexpr std::size_t max_labels = 8;
    constexpr std::size_t max_label_size = 255;
    const int32_t error = result.error;
    std::size_t start = 0;
    for (std::size_t label = 0; name[start] != '\0'; ++label) {
        const char *const end = std::strchr(name + start, '.');
        const std::size_t size = end != nullptr ? static_cast<std::size_t>(end - name) - start
                                                : std::strlen(name + start);
        const auto mark = [&](int32_t reason) {
            result.label = static_cast<uint32_t>(label);
            result.label_offset = static_cast<uint32_t>(start);
            result.label_length = static_cast<uint32_t>(size);
            result.reason = reason;
        };
        if (error == IDNA_ERR_TOO_MANY_LABELS && label == max_labels) {
            mark(IDNA_REASON_TOO_MANY_LABELS);
            return;
        }
        if (error == IDNA_ERR_LABEL_TOO_LONG) {
            if (size > max_label_size) {
                mark(IDNA_REASON_LABEL_TOO_LONG);
                return;
            }
        } else if (error != IDNA_ERR_TOO_MANY_LABELS && size <= max_label_size) {
            char text[max_label_size + 1];
            std::memcpy(text, name + start, size);
            text[size] = '\0';
            char out[4 * 1024];
            uint32_t length = 0;
            if (convert_exact(direction, code_page, options, text, out, sizeof out, &length) ==
                error) {
                mark(IDNA_REASON_NONE);
                uint32_t code_points[max_label_size];
                uint8_t sizes[max_label_size];
                std::size_t used = 0;
                const uint32_t count =
                    platform::to_code_points(code_page, text, size, code_points, sizes, used);
                const uint32_t *const control =
                    std::find_if(code_points, code_points + count, is_control);
                if (error == IDNA_ERR_CONTROL_CHARACTER && control != code_points + count) {
                    std::size_t at = start;
                    for (const uint32_t *c = code_points; c != control; ++c) {
                        at += sizes[c - code_points];
                    }
                    result.code_point = *control;
                    result.code_point_offset = static_cast<uint32_t>(at);
                    result.reason = IDNA_REASON_CONTROL;
                } else if (error == IDNA_ERR_SYSTEM && used < size) {
                    result.code_point_offset = static_cast<uint32_t>(start + used);
                    result.reason = IDNA_REASON_BAD_BYTE;
                } else if (direction == way::from_ace &&
                           (error == IDNA_ERR_SYSTEM || error == IDNA_ERR_CONTROL_CHARACTER)) {
                    // A decoded code point: one the code page cannot write,
                    // or a control character.
                    uint32_t decoded[max_label_size + 1];
                    uint32_t decoded_count = 0;
                    char32_t label_text[max_label_size];
                    std::transform(text, text + size, label_text,
                                   [](char c) { return static_cast<unsigned char>(c); });
                    if (decode_ace({label_text, size}, decoded, decoded_count)) {
                        for (uint32_t i = 0; i < decoded_count; ++i) {
                            const uint32_t c = decoded[i];
                            char character[2 * platform::max_character_size];
                            std::size_t written = 0;
                            if (is_control(c) ||
                                platform::from_code_points_exact(code_page, &c, 1, character, 1,
                                                                 nullptr, written) != 1) {
                                result.code_point = c;
                                break;
                            }
                        }
                    }
                    result.reason =
                        error == IDNA_ERR_SYSTEM ? IDNA_REASON_UNWRITABLE : IDNA_REASON_CONTROL;
                } else if (error >= IDNA_ERR_PUNYCODE_BAD_INPUT &&
                           error <= IDNA_ERR_PUNYCODE_RESULT) {
                    result.reason = IDNA_REASON_BAD_PUNYCODE;
                } else if (error == IDNA_ERR_DECODED_TOO_LONG) {
                    result.reason = IDNA_REASON_DECODED_TOO_LONG;
                }
                return;
            }
        }
        if (end == nullptr) {
            return;
        }
        start += size + 1;
    }
}

// Fills result for a failed call: nothing for a fault of the whole call.
void describe(uint32_t code_page, uint32_t options, const char *name, way direction,
              IDNA_info &result) {
    switch (result.error) {
    case IDNA_ERR_BAD_OPTIONS:
    case IDNA_ERR_BAD_CODEPAGE:
    case IDNA_ERR_NO_ROOM:
    case IDNA_ERR_NAME_TOO_LONG:
        return;
    default:
        break;
    }
    platform::codepage converter;
    if (detail::reentrant_codepage(code_page, converter) != IDNA_ERR_OK) {
        return;
    }
    if ((options & (IDNA_UTS46 | IDNA_IDNA2008)) == 0) {
        describe_exact(converter, options, name, direction, result);
        return;
    }
    const std::size_t size = std::strlen(name);
    if (size > idna::uts46::max_input) {
        return;
    }
    uint32_t input[idna::uts46::max_input];
    uint8_t sizes[idna::uts46::max_input];
    std::size_t used = 0;
    const uint32_t count = platform::to_code_points(converter, name, size, input, sizes, used);
    fault found;
    idna::info::find_fault(converter, {input, count}, used == size, options, direction,
                           result.error, found);
    to_bytes(found, sizes, count, result);
    // Bytes that are no character lie in the label that goes on to the next
    // full stop byte.
    if (used < size) {
        const char *const dot = std::strchr(name + used, '.');
        result.label_length = static_cast<uint32_t>(
            (dot != nullptr ? static_cast<std::size_t>(dot - name) : size) - result.label_offset);
    }
}

// The call, and its detail into info as far as info->size holds it.
int32_t convert_with_info(uint32_t code_page, uint32_t options, const char *name, char *out,
                          uint32_t capacity, uint32_t *length, IDNA_info *info, way direction) {
    if (info == nullptr) {
        return convert(direction, code_page, options, name, out, capacity, length);
    }
    if (info->size < IDNA_INFO_MIN_SIZE) {
        return IDNA_ERR_BAD_OPTIONS;
    }
    IDNA_info result{};
    result.error = convert(direction, code_page, options, name, out, capacity, length);
    result.label = IDNA_INFO_NONE;
    result.code_point = IDNA_INFO_NONE;
    result.code_point_offset = IDNA_INFO_NONE;
    result.reason = IDNA_REASON_NONE;
    if (result.error != IDNA_ERR_OK && result.error != IDNA_ERR_BAD_OPTIONS) {
        describe(code_page, options, name, direction, result);
    }
    // The members that lie wholly within the caller's size, but size: all
    // are of 4 bytes up to status.
    constexpr std::size_t first = offsetof(IDNA_info, error);
    constexpr std::size_t status = offsetof(IDNA_info, status);
    const std::size_t room = info->size >= sizeof result
                                 ? sizeof result
                                 : std::min<std::size_t>(info->size / 4 * 4, status);
    static_assert(status % 4 == 0 && sizeof(IDNA_info) == status + sizeof result.status);
    std::memcpy(reinterpret_cast<char *>(info) + first,
                reinterpret_cast<const char *>(&result) + first, room - first);
    return result.error;
}

} // namespace

int32_t IDNA_convert_to_ACE_info(uint32_t code_page, uint32_t options, const char *name, char *out,
                                 uint32_t capacity, uint32_t *length, IDNA_info *info) {
    return convert_with_info(code_page, options, name, out, capacity, length, info, way::to_ace);
}

int32_t IDNA_convert_from_ACE_info(uint32_t code_page, uint32_t options, const char *name,
                                   char *out, uint32_t capacity, uint32_t *length,
                                   IDNA_info *info) {
    return convert_with_info(code_page, options, name, out, capacity, length, info, way::from_ace);
}
