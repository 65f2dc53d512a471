// The re-entrant conversions: the core with the code page of the call, no
// state, no lock and no trace.
#include "core.h"
#include "internal.h"

namespace {

// Hears of every step and does nothing; the calls compile away.
struct silent {
    static constexpr bool detail() { return false; }
    void split(const char *, std::size_t) {}
    void to_unicode(std::string_view, uint32_t) {}
    void to_unicode_failed(uint32_t) {}
    void control_in_label(uint32_t) {}
    void punycode_result(unsigned char) {}
    void encoded(int, uint32_t, const char *) {}
    void no_room() {}
    void converted_to_ace(const char *, uint32_t) {}
    void to_code_page(bool, uint32_t, std::string_view) {}
    void to_code_page_failed(uint32_t) {}
    void control_character(uint32_t) {}
    void decoded(int, uint32_t, const char *) {}
};

} // namespace

int32_t reentrant_codepage(uint32_t number, platform_codepage &code_page) {
    if (number == 0) {
        platform_codepage_get(platform_ansi_codepage() & 0xFFFFu, code_page);
        return IDNA_ERR_OK;
    }
    return platform_codepage_get(number, code_page) ? IDNA_ERR_OK : IDNA_ERR_BAD_CODEPAGE;
}

int32_t IDNA_convert_to_ACE_r(uint32_t code_page, const char *name, char *out, uint32_t capacity,
                              uint32_t *length) {
    platform_codepage converter;
    if (const int32_t error = reentrant_codepage(code_page, converter)) {
        return error;
    }
    silent observer;
    return idna::core::to_ace(converter, name, out, capacity, *length, observer);
}

int32_t IDNA_convert_from_ACE_r(uint32_t code_page, const char *name, char *out, uint32_t capacity,
                                uint32_t *length) {
    platform_codepage converter;
    if (const int32_t error = reentrant_codepage(code_page, converter)) {
        return error;
    }
    silent observer;
    return idna::core::from_ace(converter, name, out, capacity, *length, observer);
}

int32_t reentrant_from_ace_exact(uint32_t code_page, const char *name, char *out, uint32_t capacity,
                                 uint32_t *length) {
    platform_codepage converter;
    if (const int32_t error = reentrant_codepage(code_page, converter)) {
        return error;
    }
    silent observer;
    return idna::core::from_ace<true>(converter, name, out, capacity, *length, observer);
}
