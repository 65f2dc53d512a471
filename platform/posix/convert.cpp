// Conversions between the code pages and UTF-16, one character at a time.
// Each code page is set up on first use: iconv must open it both ways,
// then either its byte tables are built from iconv or, for the iconv
// route, its two descriptors stay open.
#include "platform/platform.h"

#include "codepages.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <pthread.h>
#include <span>

namespace {

constexpr const char *utf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
const iconv_t no_descriptor = reinterpret_cast<iconv_t>(-1);
constexpr auto iconv_failed = static_cast<std::size_t>(-1);

struct codepage_state {
    std::atomic<bool> ready{false}; // set_up has run
    bool installed = false;

    // Guards the set-up and, on the iconv route, the descriptors.
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    iconv_t to_utf16 = nullptr;
    iconv_t from_utf16 = nullptr;

    // The byte-table route: the code unit of each byte, and the way back:
    // directly for the units below 256 (-1: none), as unit << 8 | byte in
    // ascending order for the others.
    bool mapped[256] = {};
    uint16_t unit_of[256] = {};
    int16_t byte_of_low_unit[256] = {};
    uint32_t reverse[256] = {};
    std::size_t reverse_count = 0;
};

codepage_state states[std::size(codepages)];

codepage_route route_of(const codepage_entry &entry) {
    return IDNA_POSIX_ICONV_ONLY ? codepage_route::iconv : entry.route;
}

bool is_high_surrogate(uint16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(uint16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// bytes[0..length) into UTF-16 from the initial state, flushing what the
// converter holds back; the number of code units, or -1 when iconv refuses.
int iconv_decode(iconv_t descriptor, const char *bytes, std::size_t length, uint16_t (&units)[4]) {
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    char *in = const_cast<char *>(bytes);
    std::size_t in_left = length;
    char out[sizeof units];
    char *out_at = out;
    std::size_t out_left = sizeof out;
    if (iconv(descriptor, &in, &in_left, &out_at, &out_left) == iconv_failed ||
        iconv(descriptor, nullptr, nullptr, &out_at, &out_left) == iconv_failed) {
        return -1;
    }
    const auto size = static_cast<std::size_t>(out_at - out);
    std::memcpy(units, out, size);
    return static_cast<int>(size / 2);
}

// count code units into the code page from the initial state; the number
// of bytes, or 0 when iconv refuses.
std::size_t iconv_encode(iconv_t descriptor, const uint16_t *units, int count, char (&out)[16]) {
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    char in_units[4];
    std::memcpy(in_units, units, static_cast<std::size_t>(count) * 2);
    char *in = in_units;
    std::size_t in_left = static_cast<std::size_t>(count) * 2;
    char *out_at = out;
    std::size_t out_left = sizeof out;
    if (iconv(descriptor, &in, &in_left, &out_at, &out_left) == iconv_failed ||
        iconv(descriptor, nullptr, nullptr, &out_at, &out_left) == iconv_failed) {
        return 0;
    }
    return static_cast<std::size_t>(out_at - out);
}

void build_byte_tables(codepage_state &state, iconv_t to_utf16, iconv_t from_utf16) {
    std::fill(std::begin(state.byte_of_low_unit), std::end(state.byte_of_low_unit), -1);
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        uint16_t units[4];
        if (iconv_decode(to_utf16, &in, 1, units) != 1 || is_high_surrogate(units[0]) ||
            is_low_surrogate(units[0])) {
            continue;
        }
        state.mapped[byte] = true;
        state.unit_of[byte] = units[0];
        // The way back is iconv's answer for the unit, which need not be
        // this byte when two bytes share a character.
        char out[16];
        if (iconv_encode(from_utf16, units, 1, out) != 1) {
            continue;
        }
        if (units[0] < 256) {
            state.byte_of_low_unit[units[0]] = static_cast<unsigned char>(out[0]);
        } else {
            state.reverse[state.reverse_count++] =
                uint32_t{units[0]} << 8 | static_cast<unsigned char>(out[0]);
        }
    }
    std::sort(state.reverse, state.reverse + state.reverse_count);
    const auto end = std::unique(state.reverse, state.reverse + state.reverse_count);
    state.reverse_count = static_cast<std::size_t>(end - state.reverse);
}

void set_up(const codepage_entry &entry, codepage_state &state) {
    const iconv_t to_utf16 = iconv_open(utf16, entry.charset);
    const iconv_t from_utf16 = iconv_open(entry.charset, utf16);
    state.installed = to_utf16 != no_descriptor && from_utf16 != no_descriptor;
    if (state.installed && route_of(entry) == codepage_route::iconv) {
        state.to_utf16 = to_utf16;
        state.from_utf16 = from_utf16;
        return;
    }
    if (state.installed && route_of(entry) == codepage_route::byte_table) {
        build_byte_tables(state, to_utf16, from_utf16);
    }
    if (to_utf16 != no_descriptor) {
        iconv_close(to_utf16);
    }
    if (from_utf16 != no_descriptor) {
        iconv_close(from_utf16);
    }
}

codepage_state &state_of(const codepage_entry &entry) {
    return states[static_cast<std::size_t>(&entry - codepages)];
}

// One character, a single unit or a surrogate pair, into out; a character
// the code page lacks becomes its replacement character.
std::size_t encode_character(const codepage_entry &entry, const uint16_t *units, int count,
                             char (&out)[16]) {
    codepage_state &state = state_of(entry);
    switch (route_of(entry)) {
    case codepage_route::utf8:
        return utf8_encode(units, count, out);
    case codepage_route::byte_table:
        if (count == 1 && units[0] < 256) {
            if (state.byte_of_low_unit[units[0]] >= 0) {
                out[0] = static_cast<char>(state.byte_of_low_unit[units[0]]);
                return 1;
            }
        } else if (count == 1) {
            const std::span reverse(state.reverse, state.reverse_count);
            const auto found = std::ranges::lower_bound(reverse, uint32_t{units[0]} << 8);
            if (found != reverse.end() && *found >> 8 == units[0]) {
                out[0] = static_cast<char>(*found & 0xFF);
                return 1;
            }
        }
        break;
    case codepage_route::iconv: {
        pthread_mutex_lock(&state.mutex);
        const std::size_t written = iconv_encode(state.from_utf16, units, count, out);
        pthread_mutex_unlock(&state.mutex);
        if (written != 0) {
            return written;
        }
        if (entry.number == 65001) { // only a lone surrogate gets here
            return utf8_encode(units, count, out);
        }
        break;
    }
    }
    // One replacement character for each code unit, as Windows writes them.
    for (int at = 0; at < count; ++at) {
        out[at] = '?';
    }
    return static_cast<std::size_t>(count);
}

} // namespace

const codepage_entry *installed_codepage(uint32_t number) {
    // Conversions come one character at a time, nearly always in the code
    // page of the call before.
    thread_local const codepage_entry *last = nullptr;
    if (last != nullptr && last->number == number) {
        return last;
    }
    const codepage_entry *entry = find_codepage(number);
    if (entry != nullptr) {
        codepage_state &state = state_of(*entry);
        if (!state.ready.load(std::memory_order_acquire)) {
            pthread_mutex_lock(&state.mutex);
            if (!state.ready.load(std::memory_order_relaxed)) {
                set_up(*entry, state);
                state.ready.store(true, std::memory_order_release);
            }
            pthread_mutex_unlock(&state.mutex);
        }
        if (state.installed) {
            last = entry;
            return entry;
        }
    }
    set_last_error(error_invalid_parameter);
    return nullptr;
}

std::size_t platform_mb_to_utf16(uint32_t code_page, const char *bytes, std::size_t length,
                                 uint16_t (&units)[2], int &units_written) {
    if (bytes == nullptr || length == 0) {
        set_last_error(error_invalid_parameter);
        return 0;
    }
    const codepage_entry *entry = installed_codepage(code_page);
    if (entry == nullptr) {
        return 0;
    }
    codepage_state &state = state_of(*entry);
    std::size_t used = 0;
    switch (route_of(*entry)) {
    case codepage_route::utf8:
        used = utf8_decode(bytes, length, units, units_written);
        break;
    case codepage_route::byte_table: {
        const auto byte = static_cast<unsigned char>(bytes[0]);
        if (state.mapped[byte]) {
            units[0] = state.unit_of[byte];
            units_written = 1;
            used = 1;
        }
        break;
    }
    case codepage_route::iconv: {
        // The shortest run of bytes that makes one character.
        pthread_mutex_lock(&state.mutex);
        const std::size_t longest = length < 4 ? length : 4;
        for (std::size_t run = 1; run <= longest && used == 0; ++run) {
            uint16_t decoded[4];
            const int count = iconv_decode(state.to_utf16, bytes, run, decoded);
            if (count == 1 ||
                (count == 2 && is_high_surrogate(decoded[0]) && is_low_surrogate(decoded[1]))) {
                std::copy_n(decoded, count, units);
                units_written = count;
                used = run;
            }
        }
        pthread_mutex_unlock(&state.mutex);
        break;
    }
    }
    if (used == 0) {
        set_last_error(error_no_unicode_translation);
    }
    return used;
}

std::size_t platform_utf16_to_mb(uint32_t code_page, const uint16_t *units, int count, char *bytes,
                                 std::size_t capacity) {
    if (units == nullptr || count < 1 || count > 2) {
        set_last_error(error_invalid_parameter);
        return 0;
    }
    const codepage_entry *entry = installed_codepage(code_page);
    if (entry == nullptr) {
        return 0;
    }
    // Two units are one character when they make a surrogate pair, else
    // two characters.
    char out[16];
    std::size_t size = 0;
    if (count == 2 && is_high_surrogate(units[0]) && is_low_surrogate(units[1])) {
        size = encode_character(*entry, units, 2, out);
    } else {
        for (int at = 0; at < count; ++at) {
            char one[16];
            const std::size_t written = encode_character(*entry, units + at, 1, one);
            std::memcpy(out + size, one, written);
            size += written;
        }
    }
    if (bytes == nullptr || size > capacity) {
        set_last_error(error_insufficient_buffer);
        return 0;
    }
    std::memcpy(bytes, out, size);
    return size;
}
