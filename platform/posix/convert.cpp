// Conversions between the code pages and Unicode. Each code page is set up
// once, on first use: iconv must open it both ways, and then its byte tables
// are built from iconv's answers. Code pages without tables go through iconv
// itself, with descriptors of each thread's own, so that no conversion waits
// for another thread.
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
    pthread_mutex_t set_up_mutex = PTHREAD_MUTEX_INITIALIZER;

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

std::size_t index_of(const codepage_entry &entry) {
    return static_cast<std::size_t>(&entry - codepages);
}

codepage_route route_of(const codepage_entry &entry) {
    return IDNA_POSIX_ICONV_ONLY ? codepage_route::iconv : entry.route;
}

bool is_high_surrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A code point as UTF-16: one unit, or a surrogate pair; U+FFFD for a code
// point beyond Unicode. Returns the number of units.
int units_of(uint32_t code_point, uint16_t (&units)[2]) {
    if (code_point > 0x10FFFF) {
        units[0] = 0xFFFD;
        return 1;
    }
    if (code_point > 0xFFFF) {
        units[0] = static_cast<uint16_t>(0xD800 + ((code_point - 0x10000) >> 10));
        units[1] = static_cast<uint16_t>(0xDC00 + (code_point & 0x3FF));
        return 2;
    }
    units[0] = static_cast<uint16_t>(code_point);
    return 1;
}

// ---- iconv ----------------------------------------------------------------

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

// Each thread's own descriptors of the code pages it converts through
// iconv, opened on first use and closed when the thread ends.
struct descriptors {
    iconv_t to_utf16;
    iconv_t from_utf16;
};

thread_local descriptors thread_descriptors[std::size(codepages)];

pthread_key_t closer_key;
pthread_once_t closer_once = PTHREAD_ONCE_INIT;

void close_thread_descriptors(void *) {
    for (descriptors &open : thread_descriptors) {
        for (iconv_t *descriptor : {&open.to_utf16, &open.from_utf16}) {
            if (*descriptor != nullptr && *descriptor != no_descriptor) {
                iconv_close(*descriptor);
            }
            *descriptor = nullptr;
        }
    }
}

void create_closer_key() {
    pthread_key_create(&closer_key, close_thread_descriptors);
}

descriptors &descriptors_of(const codepage_entry &entry) {
    descriptors &open = thread_descriptors[index_of(entry)];
    if (open.to_utf16 == nullptr) {
        pthread_once(&closer_once, create_closer_key);
        pthread_setspecific(closer_key, thread_descriptors);
        open.to_utf16 = iconv_open(utf16, entry.charset);
        open.from_utf16 = iconv_open(entry.charset, utf16);
    }
    return open;
}

// ---- Set-up -----------------------------------------------------------------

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

// The entry of a code page this build converts, set up; null otherwise.
const codepage_entry *ready_codepage(uint32_t number) {
    const codepage_entry *entry = find_codepage(number);
    if (entry == nullptr) {
        return nullptr;
    }
    codepage_state &state = states[index_of(*entry)];
    if (!state.ready.load(std::memory_order_acquire)) {
        pthread_mutex_lock(&state.set_up_mutex);
        if (!state.ready.load(std::memory_order_relaxed)) {
            set_up(*entry, state);
            state.ready.store(true, std::memory_order_release);
        }
        pthread_mutex_unlock(&state.set_up_mutex);
    }
    return state.installed ? entry : nullptr;
}

// ---- One character ------------------------------------------------------------

// The first character of bytes[0..length) as a code point; the bytes it
// took, 0 when no run of them is a whole, valid character.
std::size_t decode_character(const codepage_entry &entry, const char *bytes, std::size_t length,
                             uint32_t &code_point) {
    switch (route_of(entry)) {
    case codepage_route::utf8:
        return utf8_decode(bytes, length, code_point);
    case codepage_route::byte_table: {
        const codepage_state &state = states[index_of(entry)];
        const auto byte = static_cast<unsigned char>(bytes[0]);
        if (!state.mapped[byte]) {
            return 0;
        }
        code_point = state.unit_of[byte];
        return 1;
    }
    case codepage_route::iconv: {
        // The shortest run of bytes that makes one character.
        const iconv_t to_utf16 = descriptors_of(entry).to_utf16;
        const std::size_t longest = std::min<std::size_t>(length, 4);
        for (std::size_t run = 1; run <= longest; ++run) {
            uint16_t units[4];
            const int count = iconv_decode(to_utf16, bytes, run, units);
            if (count == 1) {
                code_point = units[0];
                return run;
            }
            if (count == 2 && is_high_surrogate(units[0]) && is_low_surrogate(units[1])) {
                code_point = 0x10000u + ((units[0] - 0xD800u) << 10) + (units[1] - 0xDC00u);
                return run;
            }
        }
        return 0;
    }
    }
    return 0;
}

// One character, a single unit or a surrogate pair, into out; a character
// the code page lacks becomes its replacement character.
std::size_t encode_character(const codepage_entry &entry, const uint16_t *units, int count,
                             char (&out)[16]) {
    const codepage_state &state = states[index_of(entry)];
    switch (route_of(entry)) {
    case codepage_route::utf8:
        return utf8_encode(
            count == 2 ? 0x10000u + ((units[0] - 0xD800u) << 10) + (units[1] - 0xDC00u) : units[0],
            out);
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
        const std::size_t written =
            iconv_encode(descriptors_of(entry).from_utf16, units, count, out);
        if (written != 0) {
            return written;
        }
        if (entry.number == 65001) { // only a lone surrogate gets here
            return utf8_encode(units[0], out);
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
    const codepage_entry *entry = ready_codepage(number);
    if (entry == nullptr) {
        set_last_error(error_invalid_parameter);
    }
    return entry;
}

// ---- Whole labels ---------------------------------------------------------------

bool platform_codepage_get(uint32_t number, platform_codepage &code_page) {
    code_page = {number, ready_codepage(number)};
    return code_page.detail != nullptr;
}

namespace {

// The characters of bytes[0..length) one by one through decode, which
// returns the bytes of the character at its start, 0 for none.
template <typename Decode>
uint32_t decode_all(const char *bytes, std::size_t length, uint32_t *code_points, uint8_t *sizes,
                    std::size_t &used, Decode decode) {
    uint32_t count = 0;
    while (used < length) {
        const std::size_t size = decode(bytes + used, length - used, code_points[count]);
        if (size == 0) {
            set_last_error(error_no_unicode_translation);
            break;
        }
        if (sizes != nullptr) {
            sizes[count] = static_cast<uint8_t>(size);
        }
        ++count;
        used += size;
    }
    return count;
}

// The code points one by one through encode, which writes one at out and
// returns its bytes, while fewer than limit bytes are written.
template <typename Encode>
uint32_t encode_all(const uint32_t *code_points, uint32_t count, char *out, std::size_t limit,
                    uint8_t *sizes, std::size_t &written, Encode encode) {
    uint32_t done = 0;
    for (; done < count && written < limit; ++done) {
        const std::size_t size = encode(code_points[done], out + written);
        if (size == 0) {
            break;
        }
        if (sizes != nullptr) {
            sizes[done] = static_cast<uint8_t>(size);
        }
        written += size;
    }
    return done;
}

} // namespace

uint32_t platform_to_code_points(const platform_codepage &code_page, const char *bytes,
                                 std::size_t length, uint32_t *code_points, uint8_t *sizes,
                                 std::size_t &used) {
    const auto *entry = static_cast<const codepage_entry *>(code_page.detail);
    used = 0;
    if (entry == nullptr) {
        set_last_error(error_invalid_parameter);
        return 0;
    }
    switch (route_of(*entry)) {
    case codepage_route::utf8:
        return decode_all(bytes, length, code_points, sizes, used,
                          [](const char *at, std::size_t left, uint32_t &code_point) {
                              const auto lead = static_cast<unsigned char>(*at);
                              if (lead < 0x80) {
                                  code_point = lead;
                                  return std::size_t{1};
                              }
                              return utf8_decode(at, left, code_point);
                          });
    case codepage_route::byte_table: {
        const codepage_state &state = states[index_of(*entry)];
        return decode_all(bytes, length, code_points, sizes, used,
                          [&state](const char *at, std::size_t, uint32_t &code_point) {
                              const auto byte = static_cast<unsigned char>(*at);
                              code_point = state.unit_of[byte];
                              return std::size_t{state.mapped[byte] ? 1u : 0u};
                          });
    }
    case codepage_route::iconv:
        break;
    }
    return decode_all(bytes, length, code_points, sizes, used,
                      [entry](const char *at, std::size_t left, uint32_t &code_point) {
                          return decode_character(*entry, at, left, code_point);
                      });
}

uint32_t platform_from_code_points(const platform_codepage &code_page, const uint32_t *code_points,
                                   uint32_t count, char *out, std::size_t limit, uint8_t *sizes,
                                   std::size_t &written) {
    const auto *entry = static_cast<const codepage_entry *>(code_page.detail);
    written = 0;
    if (entry == nullptr) {
        set_last_error(error_invalid_parameter);
        return 0;
    }
    switch (route_of(*entry)) {
    case codepage_route::utf8:
        return encode_all(code_points, count, out, limit, sizes, written,
                          [](uint32_t code_point, char *at) {
                              if (code_point < 0x80) {
                                  *at = static_cast<char>(code_point);
                                  return std::size_t{1};
                              }
                              return utf8_encode(code_point, at);
                          });
    case codepage_route::byte_table: {
        const codepage_state &state = states[index_of(*entry)];
        return encode_all(code_points, count, out, limit, sizes, written,
                          [&state, entry](uint32_t code_point, char *at) {
                              if (code_point < 256 && state.byte_of_low_unit[code_point] >= 0) {
                                  *at = static_cast<char>(state.byte_of_low_unit[code_point]);
                                  return std::size_t{1};
                              }
                              uint16_t units[2];
                              const int unit_count = units_of(code_point, units);
                              char bytes[16];
                              const std::size_t size =
                                  encode_character(*entry, units, unit_count, bytes);
                              std::memcpy(at, bytes, size);
                              return size;
                          });
    }
    case codepage_route::iconv:
        break;
    }
    return encode_all(
        code_points, count, out, limit, sizes, written, [entry](uint32_t code_point, char *at) {
            uint16_t units[2];
            const int unit_count = units_of(code_point, units);
            char bytes[16];
            const std::size_t size = encode_character(*entry, units, unit_count, bytes);
            if (size > platform_max_character_size) {
                set_last_error(error_insufficient_buffer);
                return std::size_t{0};
            }
            std::memcpy(at, bytes, size);
            return size;
        });
}

// ---- Single characters ------------------------------------------------------------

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
    uint32_t code_point = 0;
    const std::size_t used = decode_character(*entry, bytes, length, code_point);
    if (used == 0) {
        set_last_error(error_no_unicode_translation);
        return 0;
    }
    units_written = units_of(code_point, units);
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
