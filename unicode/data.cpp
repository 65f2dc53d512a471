// SPDX-License-Identifier: MIT
// The accessors of the generated tables: each decodes one table entry.

#include "unicode/tables.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <iterator>

namespace idna::unicode {

namespace {

const tables::script_record &script_record_of(char32_t c) {
    return tables::script_records[script_record_index(c)];
}

#define IDNA_UNICODE_SCRIPT_CODE(name, code) #code,
#define IDNA_UNICODE_SCRIPT_NAME(name, code) #name,
constexpr const char *script_codes[] = {IDNA_UNICODE_SCRIPTS(IDNA_UNICODE_SCRIPT_CODE)};
constexpr const char *script_names[] = {IDNA_UNICODE_SCRIPTS(IDNA_UNICODE_SCRIPT_NAME)};
#undef IDNA_UNICODE_SCRIPT_CODE
#undef IDNA_UNICODE_SCRIPT_NAME
static_assert(std::size(script_codes) == script_count);

} // namespace

script script_of(char32_t c) {
    return script_record_of(c).value;
}

std::span<const script> script_extensions(char32_t c) {
    const tables::script_record &record = script_record_of(c);
    return {tables::script_pool + record.extensions_offset, record.extensions_count};
}

const char *script_code(script s) {
    return script_codes[static_cast<std::size_t>(s)];
}

const char *script_name(script s) {
    return script_names[static_cast<std::size_t>(s)];
}

char32_t decimal_zero(char32_t c) {
    const char32_t *next =
        std::upper_bound(std::begin(tables::decimal_zeros), std::end(tables::decimal_zeros), c);
    if (next == std::begin(tables::decimal_zeros)) {
        return 0;
    }
    const char32_t zero = next[-1];
    return c - zero < 10 ? zero : 0;
}

} // namespace idna::unicode
