// SPDX-License-Identifier: MIT
// The characters that a code page writes as a canonical equivalent
// (equivalents_table.h), looked up the same way on both builds.
#pragma once

#include "platform/equivalents_table.h"

#include <algorithm>
#include <span>

namespace idna::platform {

// The equivalents of a code page; empty for one without any.
inline std::span<const equivalent> equivalents_of(uint32_t number) {
    for (const codepage_equivalents &list : equivalent_lists) {
        if (list.number == number) {
            return {list.first, list.count};
        }
    }
    return {};
}

// The equivalent of code_point among them, or null.
inline const equivalent *find_equivalent(std::span<const equivalent> list, uint32_t code_point) {
    if (list.empty() || code_point < list.front().code_point ||
        code_point > list.back().code_point) {
        return nullptr;
    }
    const auto found = std::ranges::lower_bound(list, code_point, {}, &equivalent::code_point);
    return found != list.end() && found->code_point == code_point ? &*found : nullptr;
}

} // namespace idna::platform
