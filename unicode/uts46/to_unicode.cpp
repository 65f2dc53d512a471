// SPDX-License-Identifier: MIT
// The Unicode form of a processed name, straight to the code page's writer.
#include "unicode/uts46/to_unicode.h"

#include "idna/exact_writer.h"

namespace idna::uts46 {

int32_t to_unicode(const platform::codepage &code_page, const processed &name, char *out,
                   uint32_t capacity, uint32_t &length) {
    exact_writer writer(code_page, out, capacity);
    if (const int32_t error = writer.add(as_units(name.code_points()))) {
        return error;
    }
    return writer.finish(length);
}

} // namespace idna::uts46
