// Conversion of a host name from its ACE form to the code page in force.
#include "internal.h"

#include "punycode.h"

#include <cstring>

namespace {

char decode_buffer[label_slot_size];

// Room left in decode_buffer when another character may still start: one
// character takes at most 4 bytes, and the NUL follows.
constexpr std::size_t decode_limit = sizeof decode_buffer - 4;

// Writes one code point in the code page at out (room for 4 bytes); returns
// the number of bytes written, 0 on failure. Code points beyond Unicode go
// to the converter as U+FFFD, the replacement character.
std::size_t conv_to_ascii(uint32_t code_point, char *out) {
    uint16_t units[2];
    int count = 1;
    if (code_point > 0x10FFFF) {
        units[0] = 0xFFFD;
    } else if (code_point > 0xFFFF) {
        units[0] = static_cast<uint16_t>(0xD800 + ((code_point - 0x10000) >> 10));
        units[1] = static_cast<uint16_t>(0xDC00 + (code_point & 0x3FF));
        count = 2;
    } else {
        units[0] = static_cast<uint16_t>(code_point);
    }
    const std::size_t written = platform_utf16_to_mb(idna_code_page, units, count, out, 4);
    if (written == 0) {
        record_system_error();
        TRACE(1, "conv_to_ascii failed; %s\n", IDNA_strerror(IDNA_ERR_SYSTEM));
    }
    return written;
}

// The text in the code page of one label's Punycode; null on failure.
const char *decode_label(std::string_view text) {
    uint32_t code_points[label_slot_size];
    unsigned char case_flags[label_slot_size] = {};
    uint32_t count = label_slot_size;
    const int status = punycode_decode(static_cast<uint32_t>(text.size()), text.data(), &count,
                                       code_points, case_flags);
    if (status != PUNYCODE_SUCCESS) {
        idna_last_error = status + 2;
        count = 0;
    }
    bool whole = true;
    std::size_t written = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (written >= decode_limit) {
            idna_last_error = IDNA_ERR_DECODED_TOO_LONG;
            whole = false;
            break;
        }
        const std::size_t bytes = conv_to_ascii(code_points[i], decode_buffer + written);
        if (bytes == 0) {
            whole = false;
            break;
        }
        TRACE(3, "%c+%04X -> %.*s\n", case_flags[i] != 0 ? 'U' : 'u', code_points[i],
              static_cast<int>(bytes), decode_buffer + written);
        written += bytes;
    }
    decode_buffer[written] = '\0';
    TRACE(2, "punycode_decode: status %d, out_len %d, out_buf `%s'\n", status,
          static_cast<int>(count), decode_buffer);
    return status == PUNYCODE_SUCCESS && whole ? decode_buffer : nullptr;
}

int convert_from_ace(char *name, uint32_t *size, uint32_t capacity) {
    std::span<const std::string_view> labels;
    if (!split_labels(name, labels)) {
        return 0;
    }
    uint32_t written = 0;
    for (std::string_view text : labels) {
        // The prefix is recognised in lower case only.
        if (text.size() > ace_prefix.size() && text.starts_with(ace_prefix)) {
            // Not substr: its range check would need the C++ runtime.
            text.remove_prefix(ace_prefix.size());
            const char *decoded = decode_label(text);
            if (decoded == nullptr) {
                return 0;
            }
            text = decoded;
        }
        if (!append_label(name, capacity, written, {}, text)) {
            return 0;
        }
    }
    return finish_name(name, capacity, written, *size) ? 1 : 0;
}

} // namespace

int IDNA_convert_from_ACE_bounded(char *name, uint32_t *size, uint32_t capacity) {
    return run_locked([=] { return convert_from_ace(name, size, capacity); });
}

// Without a capacity, only the name's own bytes are known to be writable.
int IDNA_convert_from_ACE(char *name, uint32_t *size) {
    return IDNA_convert_from_ACE_bounded(name, size, static_cast<uint32_t>(std::strlen(name) + 1));
}
