// Conversion of a host name from the code page in force to its ACE form.
#include "internal.h"

#include "punycode.h"

#include <algorithm>
#include <array>

namespace {

// Control characters become line feeds, everything else below 0x80 stays.
constexpr std::array<char, 128> printable_ascii_map = [] {
    std::array<char, 128> map{};
    for (std::size_t c = 0; c < map.size(); ++c) {
        map[c] = c < 0x20 || c == 0x7F ? '\n' : static_cast<char>(c);
    }
    return map;
}();

char encode_buffer[512 + 1];

// Converts the character at the start of bytes[0..length) into its code
// point; returns the number of bytes it took, 0 on failure.
std::size_t conv_to_unicode(const char *bytes, std::size_t length, uint32_t &code_point) {
    uint16_t units[2];
    int count = 0;
    const std::size_t used = platform_mb_to_utf16(idna_code_page, bytes, length, units, count);
    if (used == 0) {
        record_system_error();
        TRACE(1, "conv_to_unicode failed; %s\n", IDNA_strerror(IDNA_ERR_SYSTEM));
        return 0;
    }
    code_point =
        count == 2 ? 0x10000u + ((units[0] - 0xD800u) << 10) + (units[1] - 0xDC00u) : units[0];
    return used;
}

// The Punycode text of one label, without the prefix; null on failure.
const char *encode_label(std::string_view label) {
    uint32_t code_points[label_slot_size];
    unsigned char case_flags[label_slot_size];
    uint32_t count = 0;
    for (std::size_t at = 0; at < label.size();) {
        const char *character = label.data() + at;
        const std::size_t used = conv_to_unicode(character, label.size() - at, code_points[count]);
        if (used == 0) {
            return nullptr;
        }
        case_flags[count] = 0;
        TRACE(3, "%.*s -> u+%04X\n", static_cast<int>(used), character, code_points[count]);
        ++count;
        at += used;
    }

    uint32_t out_length = sizeof encode_buffer - 1;
    const int status = punycode_encode(count, code_points, case_flags, &out_length, encode_buffer);
    if (status != PUNYCODE_SUCCESS) {
        idna_last_error = status + 2;
        out_length = 0;
    }
    bool clean = true;
    uint32_t i = 0;
    for (; i < out_length; ++i) {
        const auto c = static_cast<unsigned char>(encode_buffer[i]);
        if (c >= 0x80) {
            idna_last_error = IDNA_ERR_PUNYCODE_RESULT;
            TRACE(1, "illegal Punycode result: %c (%d)\n", c, static_cast<signed char>(c));
            clean = false;
            break;
        }
        encode_buffer[i] = printable_ascii_map[c];
    }
    encode_buffer[i] = '\0';
    TRACE(2, "punycode_encode: status %d, out_len %d, out_buf `%s'\n", status,
          static_cast<int>(out_length), encode_buffer);
    return status == PUNYCODE_SUCCESS && clean ? encode_buffer : nullptr;
}

bool has_high_byte(std::string_view label) {
    return std::any_of(label.begin(), label.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

int convert_to_ace(char *name, uint32_t *size) {
    std::span<const std::string_view> labels;
    if (!split_labels(name, labels)) {
        return 0;
    }
    const uint32_t capacity = *size;
    uint32_t written = 0;
    for (const std::string_view label : labels) {
        std::string_view prefix;
        std::string_view text = label;
        if (has_high_byte(label)) {
            const char *encoded = encode_label(label);
            if (encoded == nullptr) {
                return 0;
            }
            prefix = ace_prefix;
            text = encoded;
        }
        if (!append_label(name, capacity, written, prefix, text)) {
            TRACE(1, "input length exceeded\n");
            return 0;
        }
    }
    if (!finish_name(name, capacity, written, *size)) {
        return 0;
    }
    TRACE(2, "IDNA_convert_to_ACE: `%s', %d bytes\n", name, static_cast<int>(*size));
    return 1;
}

} // namespace

int IDNA_convert_to_ACE(char *name, uint32_t *size) {
    return run_locked([=] { return convert_to_ace(name, size); });
}
