// SPDX-License-Identifier: MIT
// Conversions between the code pages and Unicode. Each code page is set up
// in two steps, each once and on first need: whether iconv opens it both
// ways (which the enumeration asks), and then, for the first conversion,
// its tables built from iconv's answers. Code pages without tables go
// through iconv itself, with descriptors of each thread's own, so that no
// conversion waits for another thread.
#include "platform/equivalents.h"
#include "platform/platform.h"
#include "platform/unicode_units.h"

#include "codepages.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <span>

namespace idna::platform {

namespace {

constexpr const char *utf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
const iconv_t no_descriptor = reinterpret_cast<iconv_t>(-1);
constexpr auto iconv_failed = static_cast<std::size_t>(-1);

// The tables of a code page of one or two bytes per character: the unit of
// each single byte and of each lead byte with each trail byte (0: none),
// and the bytes of each unit of the first plane, lead << 8 | trail for two
// (no_bytes: none).
struct double_byte_tables {
    bool single[256];
    uint16_t unit_of[256];
    uint8_t row_of_lead[128]; // lead byte - 0x80: its row + 1, 0 for none
    uint16_t rows[128][256];
    uint16_t bytes_of[65536];
};
constexpr uint16_t no_bytes = 0xFFFF;

constexpr std::size_t double_byte_count = static_cast<std::size_t>(
    std::ranges::count(codepages, codepage_route::double_byte, &codepage_entry::route));
double_byte_tables double_byte_pool[double_byte_count];

enum : uint8_t { unknown, listed, ready }; // how far a code page is set up

struct codepage_state {
    std::atomic<uint8_t> stage{unknown};
    bool installed = false; // listed: iconv opens it both ways
    codepage_route route{}; // ready: the way its characters go
    pthread_mutex_t set_up_mutex = PTHREAD_MUTEX_INITIALIZER;

    // The byte-table route: the code unit of each byte, and the way back:
    // directly for the units below 256 (-1: none), as unit << 8 | byte in
    // ascending order for the others.
    bool mapped[256] = {};
    uint16_t unit_of[256] = {};
    int16_t byte_of_low_unit[256] = {};
    uint32_t reverse[256] = {};
    std::size_t reverse_count = 0;

    double_byte_tables *double_byte = nullptr;

    // ready: the characters it writes as a canonical equivalent.
    std::span<const equivalent> equivalents;

    // ready: every byte below 0x80 is the ASCII character of its number.
    bool ascii = false;
};

codepage_state states[std::size(codepages)];

std::size_t index_of(const codepage_entry &entry) {
    return static_cast<std::size_t>(&entry - codepages);
}

codepage_state &state_of(const codepage_entry &entry) {
    return states[index_of(entry)];
}

// ---- iconv ----------------------------------------------------------------

// bytes[0..length) into UTF-16 from the initial state, flushing what the
// converter holds back; the number of code units, or -1 when iconv refuses
// (error then tells why).
int iconv_decode(iconv_t descriptor, const char *bytes, std::size_t length, uint16_t (&units)[4],
                 int *error = nullptr) {
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    char *in = const_cast<char *>(bytes);
    std::size_t in_left = length;
    char out[sizeof units];
    char *out_at = out;
    std::size_t out_left = sizeof out;
    if (iconv(descriptor, &in, &in_left, &out_at, &out_left) == iconv_failed ||
        iconv(descriptor, nullptr, nullptr, &out_at, &out_left) == iconv_failed) {
        if (error != nullptr) {
            *error = errno;
        }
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

// The first character of bytes[0..length) in a double-byte code page; the
// bytes it took, 0 for none.
std::size_t decode_double_byte(const double_byte_tables &tables, const char *bytes,
                               std::size_t length, uint32_t &code_point) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (tables.single[lead]) {
        code_point = tables.unit_of[lead];
        return 1;
    }
    if (lead < 0x80 || tables.row_of_lead[lead - 0x80] == 0 || length < 2) {
        return 0;
    }
    const uint16_t unit =
        tables.rows[tables.row_of_lead[lead - 0x80] - 1][static_cast<unsigned char>(bytes[1])];
    code_point = unit;
    return unit != 0 ? 2 : 0;
}

// ---- Set-up -----------------------------------------------------------------

void build_byte_tables(codepage_state &state, iconv_t to_utf16, iconv_t from_utf16) {
    std::fill(std::begin(state.byte_of_low_unit), std::end(state.byte_of_low_unit), -1);
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        uint16_t units[4];
        if (iconv_decode(to_utf16, &in, 1, units) != 1 || is_high_surrogate(units[0]) ||
            is_low_surrogate(units[0]) || (byte >= 0x80 && units[0] < 0x80)) {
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
    // Sorted by insertion: at most 256 entries, once per code page, and no
    // recursion (std::sort's), which scripts/check-stack could not bound.
    for (std::size_t i = 1; i < state.reverse_count; ++i) {
        const uint32_t entry = state.reverse[i];
        std::size_t place = i;
        for (; place > 0 && state.reverse[place - 1] > entry; --place) {
            state.reverse[place] = state.reverse[place - 1];
        }
        state.reverse[place] = entry;
    }
    const auto end = std::unique(state.reverse, state.reverse + state.reverse_count);
    state.reverse_count = static_cast<std::size_t>(end - state.reverse);
}

// Fills the tables with what iconv answers for each single byte, each pair
// of bytes and each unit, as iconv itself would convert them one character
// at a time; a high byte, alone or leading a pair, that would make a
// character below 0x80 makes none. False when a character does not fit the tables: one of more
// than two bytes, a lead byte below 0x80, a pair that makes no character
// of one unit of the first plane, or a unit that becomes more than two
// bytes.
bool build_double_byte_tables(double_byte_tables &tables, iconv_t to_utf16, iconv_t from_utf16) {
    std::memset(&tables, 0, sizeof tables);
    std::size_t rows = 0;
    for (unsigned lead = 0; lead < 256; ++lead) {
        const char single = static_cast<char>(lead);
        uint16_t units[4];
        int error = 0;
        const int count = iconv_decode(to_utf16, &single, 1, units, &error);
        if (count == 1 && lead >= 0x80 && units[0] < 0x80) {
            continue;
        }
        if (count == 1 && !is_high_surrogate(units[0]) && !is_low_surrogate(units[0])) {
            tables.single[lead] = true;
            tables.unit_of[lead] = units[0];
            continue;
        }
        if (count != -1) {
            return false;
        }
        for (unsigned trail = 0; trail < 256; ++trail) {
            const char pair[2] = {single, static_cast<char>(trail)};
            const int units_made = iconv_decode(to_utf16, pair, 2, units, &error);
            if ((units_made == -1 && error == EILSEQ) ||
                (units_made == 1 && lead >= 0x80 && units[0] < 0x80)) {
                continue; // no longer run would make a character either
            }
            if (units_made != 1 || units[0] == 0 || is_high_surrogate(units[0]) ||
                is_low_surrogate(units[0]) || lead < 0x80) {
                return false;
            }
            if (tables.row_of_lead[lead - 0x80] == 0) {
                tables.row_of_lead[lead - 0x80] = static_cast<uint8_t>(++rows);
            }
            tables.rows[tables.row_of_lead[lead - 0x80] - 1][trail] = units[0];
        }
    }
    for (uint32_t unit = 0; unit < 65536; ++unit) {
        const uint16_t in[1] = {static_cast<uint16_t>(unit)};
        char out[16];
        const std::size_t size = is_high_surrogate(unit) || is_low_surrogate(unit)
                                     ? 0
                                     : iconv_encode(from_utf16, in, 1, out);
        const uint16_t bytes = size == 1 ? static_cast<unsigned char>(out[0])
                               : size == 2
                                   ? static_cast<uint16_t>(static_cast<unsigned char>(out[0]) << 8 |
                                                           static_cast<unsigned char>(out[1]))
                                   : no_bytes;
        if (size > 2 || (size == 2 && (bytes == no_bytes || bytes < 0x100))) {
            return false;
        }
        tables.bytes_of[unit] = bytes;
    }
    // A unit is written only as bytes that read back as that unit: iconv
    // writes some characters that the code page lacks as similar ones
    // (932's yen sign as the backslash, the minus sign as the fullwidth
    // hyphen-minus), which must be '?' instead.
    for (uint32_t unit = 0; unit < 65536; ++unit) {
        const uint16_t bytes = tables.bytes_of[unit];
        if (bytes == no_bytes) {
            continue;
        }
        const char pair[2] = {static_cast<char>(bytes < 0x100 ? bytes : bytes >> 8),
                              static_cast<char>(bytes & 0xFF)};
        uint32_t back = 0;
        const std::size_t size = bytes < 0x100 ? 1 : 2;
        if (decode_double_byte(tables, pair, size, back) != size || back != unit) {
            tables.bytes_of[unit] = no_bytes;
        }
    }
    return true;
}

// Whether iconv opens the code page both ways.
void list(const codepage_entry &entry, codepage_state &state) {
    const iconv_t to_utf16 = iconv_open(utf16, entry.charset);
    const iconv_t from_utf16 = iconv_open(entry.charset, utf16);
    state.installed = to_utf16 != no_descriptor && from_utf16 != no_descriptor;
    for (const iconv_t descriptor : {to_utf16, from_utf16}) {
        if (descriptor != no_descriptor) {
            iconv_close(descriptor);
        }
    }
}

// The tables of an installed code page, or its way through iconv.
void make_ready(const codepage_entry &entry, codepage_state &state) {
    state.route = IDNA_POSIX_ICONV_ONLY ? codepage_route::iconv : entry.route;
    state.equivalents = equivalents_of(entry.number);
    if (state.route != codepage_route::byte_table && state.route != codepage_route::double_byte) {
        return;
    }
    const iconv_t to_utf16 = iconv_open(utf16, entry.charset);
    const iconv_t from_utf16 = iconv_open(entry.charset, utf16);
    if (state.route == codepage_route::byte_table) {
        build_byte_tables(state, to_utf16, from_utf16);
    } else {
        const auto pool_index =
            static_cast<std::size_t>(std::count_if(codepages, &entry, [](const codepage_entry &e) {
                return e.route == codepage_route::double_byte;
            }));
        state.double_byte = &double_byte_pool[pool_index];
        if (!build_double_byte_tables(*state.double_byte, to_utf16, from_utf16)) {
            state.route = codepage_route::iconv;
        }
    }
    iconv_close(to_utf16);
    iconv_close(from_utf16);
}

// Whether iconv takes each byte below 0x80 of a code page, alone, to the
// ASCII character of its number and back.
bool iconv_keeps_ascii(const codepage_entry &entry) {
    const iconv_t to_utf16 = iconv_open(utf16, entry.charset);
    const iconv_t from_utf16 = iconv_open(entry.charset, utf16);
    bool keeps = to_utf16 != no_descriptor && from_utf16 != no_descriptor;
    for (uint32_t byte = 1; keeps && byte < 0x80; ++byte) {
        const char bytes[1] = {static_cast<char>(byte)};
        uint16_t units[4];
        char back[16];
        keeps = iconv_decode(to_utf16, bytes, 1, units) == 1 && units[0] == byte &&
                iconv_encode(from_utf16, units, 1, back) == 1 && back[0] == bytes[0];
    }
    for (const iconv_t descriptor : {to_utf16, from_utf16}) {
        if (descriptor != no_descriptor) {
            iconv_close(descriptor);
        }
    }
    return keeps;
}

// Whether a ready code page has every byte below 0x80 as the ASCII
// character of its number. Of the code pages that go through iconv, only
// those of a build that takes every code page that way are asked: there
// they stand for the ones that have tables otherwise, and take the same
// shortcuts.
bool is_ascii(const codepage_entry &entry, const codepage_state &state) {
    if (state.route == codepage_route::iconv) {
        return IDNA_POSIX_ICONV_ONLY && entry.route != codepage_route::iconv &&
               iconv_keeps_ascii(entry);
    }
    for (uint32_t byte = 1; byte < 0x80; ++byte) {
        switch (state.route) {
        case codepage_route::utf8:
            break;
        case codepage_route::byte_table:
            if (!state.mapped[byte] || state.unit_of[byte] != byte) {
                return false;
            }
            break;
        case codepage_route::double_byte:
            if (!state.double_byte->single[byte] || state.double_byte->unit_of[byte] != byte) {
                return false;
            }
            break;
        case codepage_route::iconv:
            return false;
        }
    }
    return true;
}

// Sets the code page up as far as wanted, under its mutex; once a code
// page is ready, conversions never take the mutex. One that iconv does
// not open is ready as soon as it is listed. Returns the entry when iconv
// opens it, else null.
__attribute__((noinline)) const codepage_entry *set_up(const codepage_entry &entry,
                                                       uint8_t wanted) {
    codepage_state &state = state_of(entry);
    pthread_mutex_lock(&state.set_up_mutex);
    uint8_t stage = state.stage.load(std::memory_order_relaxed);
    if (stage == unknown) {
        list(entry, state);
        stage = state.installed ? listed : ready;
    }
    if (wanted == ready && stage == listed) {
        make_ready(entry, state);
        state.ascii = is_ascii(entry, state);
        stage = ready;
    }
    state.stage.store(stage, std::memory_order_release);
    pthread_mutex_unlock(&state.set_up_mutex);
    return state.installed ? &entry : nullptr;
}

// The entry of a code page set up to the stage wanted, null when this
// build does not know it or iconv does not open it.
const codepage_entry *set_up_codepage(uint32_t number, uint8_t wanted) {
    const int index = find_codepage_index(number);
    if (index < 0) {
        return nullptr;
    }
    const codepage_state &state = states[index];
    if (state.stage.load(std::memory_order_acquire) < wanted) {
        return set_up(codepages[index], wanted); // once per code page and stage
    }
    return state.installed ? &codepages[index] : nullptr;
}

// ---- One character ------------------------------------------------------------

// The first character of bytes[0..length) as a code point; the bytes it
// took, 0 when no run of them is a whole, valid character.
std::size_t decode_character(const codepage_entry &entry, const char *bytes, std::size_t length,
                             uint32_t &code_point) {
    const codepage_state &state = state_of(entry);
    switch (state.route) {
    case codepage_route::utf8:
        return utf8_decode(bytes, length, code_point);
    case codepage_route::byte_table: {
        const auto byte = static_cast<unsigned char>(bytes[0]);
        if (!state.mapped[byte]) {
            return 0;
        }
        code_point = state.unit_of[byte];
        return 1;
    }
    case codepage_route::double_byte:
        return decode_double_byte(*state.double_byte, bytes, length, code_point);
    case codepage_route::iconv: {
        // The shortest run of bytes that makes one character; none that
        // would make one below 0x80 of a high byte.
        const iconv_t to_utf16 = descriptors_of(entry).to_utf16;
        const std::size_t longest = std::min<std::size_t>(length, 4);
        for (std::size_t run = 1; run <= longest; ++run) {
            uint16_t units[4];
            const int count = iconv_decode(to_utf16, bytes, run, units);
            if (count == 1) {
                const bool high = std::any_of(bytes, bytes + run, [](char byte) {
                    return static_cast<unsigned char>(byte) >= 0x80;
                });
                if (high && units[0] < 0x80) {
                    return 0;
                }
                code_point = units[0];
                return run;
            }
            if (count == 2 && is_surrogate_pair(units)) {
                code_point = code_point_of(units, 2);
                return run;
            }
        }
        return 0;
    }
    }
    return 0;
}

// The byte of a unit in a code page of the byte-table route, -1 for none.
int byte_of_unit(const codepage_state &state, uint16_t unit) {
    if (unit < 256) {
        return state.byte_of_low_unit[unit];
    }
    const std::span reverse(state.reverse, state.reverse_count);
    const auto found = std::ranges::lower_bound(reverse, uint32_t{unit} << 8);
    return found != reverse.end() && *found >> 8 == unit ? static_cast<int>(*found & 0xFF) : -1;
}

// The bytes of a character that the code page writes as a canonical
// equivalent, into out; 0 for none.
std::size_t encode_equivalent(const codepage_state &state, uint32_t code_point, char (&out)[16]) {
    const equivalent *const found = find_equivalent(state.equivalents, code_point);
    if (found == nullptr) {
        return 0;
    }
    std::copy_n(found->bytes, found->size, out);
    return found->size;
}

// One character, a single unit or a surrogate pair, into out; a character
// the code page lacks becomes its replacement character.
std::size_t encode_character(const codepage_entry &entry, const uint16_t *units, int count,
                             char (&out)[16]) {
    const codepage_state &state = state_of(entry);
    codepage_route route = state.route;
    if (route == codepage_route::double_byte && count == 2) {
        route = codepage_route::iconv; // beyond the tables
    }
    switch (route) {
    case codepage_route::utf8:
        return utf8_encode(code_point_of(units, count), out);
    case codepage_route::byte_table:
        if (const int byte = count == 1 ? byte_of_unit(state, units[0]) : -1; byte >= 0) {
            out[0] = static_cast<char>(byte);
            return 1;
        }
        break;
    case codepage_route::double_byte: {
        const uint16_t bytes = state.double_byte->bytes_of[units[0]];
        if (bytes == no_bytes) {
            break;
        }
        if (bytes < 0x100) {
            out[0] = static_cast<char>(bytes);
            return 1;
        }
        out[0] = static_cast<char>(bytes >> 8);
        out[1] = static_cast<char>(bytes & 0xFF);
        return 2;
    }
    case codepage_route::iconv: {
        // iconv's bytes when they read back as this character alone: not
        // the base letter and mark of a Vietnamese letter in 1258, which
        // the equivalents give, nor a similar character.
        const std::size_t written =
            iconv_encode(descriptors_of(entry).from_utf16, units, count, out);
        uint32_t back = 0;
        if (written != 0 && decode_character(entry, out, written, back) == written &&
            back == code_point_of(units, count)) {
            return written;
        }
        if (entry.number == 65001) { // only a lone surrogate gets here
            return utf8_encode(units[0], out);
        }
        break;
    }
    }
    if (count == 1) {
        if (const std::size_t size = encode_equivalent(state, units[0], out)) {
            return size;
        }
    }
    // One replacement character for each code unit, as Windows writes them.
    for (int at = 0; at < count; ++at) {
        out[at] = '?';
    }
    return static_cast<std::size_t>(count);
}

// One code point into out as itself: bytes that decode_character turns back
// into this code point alone, or those of its canonical equivalent. Returns
// their number, or 0 with the last error set when the code page has no such
// bytes for it.
std::size_t encode_exact_character(const codepage_entry &entry, uint32_t code_point,
                                   char (&out)[16]) {
    const codepage_state &state = state_of(entry);
    std::size_t size = 0;
    if (is_scalar_value(code_point)) {
        switch (state.route) {
        case codepage_route::utf8:
            return utf8_encode(code_point, out); // every scalar value is itself
        case codepage_route::byte_table: {
            const int byte =
                code_point < 0x10000 ? byte_of_unit(state, static_cast<uint16_t>(code_point)) : -1;
            if (byte >= 0 && state.mapped[byte] && state.unit_of[byte] == code_point) {
                out[0] = static_cast<char>(byte);
                return 1;
            }
            break;
        }
        case codepage_route::double_byte:
            if (code_point < 0x10000) {
                const uint16_t bytes = state.double_byte->bytes_of[code_point];
                if (bytes != no_bytes) {
                    out[0] = static_cast<char>(bytes < 0x100 ? bytes : bytes >> 8);
                    out[1] = static_cast<char>(bytes & 0xFF);
                    size = bytes < 0x100 ? 1 : 2;
                }
                break;
            }
            [[fallthrough]]; // beyond the tables
        case codepage_route::iconv: {
            uint16_t units[2];
            const int unit_count = units_of(code_point, units);
            size = iconv_encode(descriptors_of(entry).from_utf16, units, unit_count, out);
            break;
        }
        }
    }
    uint32_t back = 0;
    if (size != 0 && decode_character(entry, out, size, back) == size && back == code_point) {
        return size;
    }
    if (is_scalar_value(code_point)) {
        if (const std::size_t equivalent_size = encode_equivalent(state, code_point, out)) {
            return equivalent_size;
        }
    }
    set_last_error(error_no_unicode_translation);
    return 0;
}

} // namespace

const codepage_entry *installed_codepage(uint32_t number) {
    const codepage_entry *entry = set_up_codepage(number, listed);
    if (entry == nullptr) {
        set_last_error(error_invalid_parameter);
    }
    return entry;
}

// ---- Whole labels ---------------------------------------------------------------

bool codepage_get(uint32_t number, codepage &code_page) {
    code_page = {number, set_up_codepage(number, ready)};
    return code_page.detail != nullptr;
}

bool codepage_is_ascii(const codepage &code_page) {
    const auto *entry = static_cast<const codepage_entry *>(code_page.detail);
    return entry != nullptr && state_of(*entry).ascii;
}

namespace {

// For the loops below: no character is one byte in a loop of its own.
constexpr auto no_single = [](uint32_t) { return -1; };

// The characters of bytes[0..length) one by one. First, in a loop of its
// own, the run of bytes that are a character each: single gives a byte's
// code point, or -1 where the byte alone is none. Then the rest through
// decode, which returns the bytes of the character at its start, 0 for none.
// used is 0 on entry and the bytes taken on return.
template <typename Single, typename Decode>
uint32_t decode_all(const char *bytes, std::size_t length, uint32_t *code_points, uint8_t *sizes,
                    std::size_t &used, Single single, Decode decode) {
    for (; used < length; ++used) {
        const int32_t code_point = single(static_cast<unsigned char>(bytes[used]));
        if (code_point < 0) {
            break;
        }
        code_points[used] = static_cast<uint32_t>(code_point);
    }
    auto count = static_cast<uint32_t>(used);
    if (sizes != nullptr) {
        std::fill_n(sizes, count, uint8_t{1});
    }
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

// The code points one by one while fewer than limit bytes are written.
// First, in a loop of its own, the run of them that are one byte each:
// single gives a code point's byte, or -1 where it is not one. Then the
// rest through encode, which writes one at out and returns its bytes.
template <typename Single, typename Encode>
uint32_t encode_all(const uint32_t *code_points, uint32_t count, char *out, std::size_t limit,
                    uint8_t *sizes, std::size_t &written, Single single, Encode encode) {
    uint32_t done = 0;
    for (const std::size_t run = std::min<std::size_t>(count, limit); done < run; ++done) {
        const int byte = single(code_points[done]);
        if (byte < 0) {
            break;
        }
        out[done] = static_cast<char>(byte);
    }
    written = done;
    if (sizes != nullptr) {
        std::fill_n(sizes, done, uint8_t{1});
    }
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

// Code points into UTF-8. Exact: a code point that is no scalar value
// stops the conversion (every other one is itself, its bytes need no round
// trip); else it is written as utf8_encode writes it.
template <bool Exact>
uint32_t encode_utf8(const uint32_t *code_points, uint32_t count, char *out, std::size_t limit,
                     uint8_t *sizes, std::size_t &written) {
    return encode_all(
        code_points, count, out, limit, sizes, written,
        [](uint32_t code_point) { return code_point < 0x80 ? static_cast<int>(code_point) : -1; },
        [](uint32_t code_point, char *at) {
            if (code_point < 0x80) {
                *at = static_cast<char>(code_point);
                return std::size_t{1};
            }
            if (Exact && !is_scalar_value(code_point)) {
                set_last_error(error_no_unicode_translation);
                return std::size_t{0};
            }
            return utf8_encode(code_point, at);
        });
}

} // namespace

uint32_t to_code_points(const codepage &code_page, const char *bytes, std::size_t length,
                        uint32_t *code_points, uint8_t *sizes, std::size_t &used) {
    const auto *entry = static_cast<const codepage_entry *>(code_page.detail);
    used = 0;
    if (entry == nullptr) {
        set_last_error(error_invalid_parameter);
        return 0;
    }
    const codepage_state &state = state_of(*entry);
    switch (state.route) {
    case codepage_route::utf8:
        return decode_all(
            bytes, length, code_points, sizes, used,
            [](uint32_t byte) { return byte < 0x80 ? static_cast<int32_t>(byte) : -1; },
            [](const char *at, std::size_t left, uint32_t &code_point) {
                const auto lead = static_cast<unsigned char>(*at);
                if (lead < 0x80) {
                    code_point = lead;
                    return std::size_t{1};
                }
                return utf8_decode(at, left, code_point);
            });
    case codepage_route::byte_table:
        return decode_all(
            bytes, length, code_points, sizes, used,
            [&state](uint32_t byte) {
                return state.mapped[byte] ? static_cast<int32_t>(state.unit_of[byte]) : -1;
            },
            [&state](const char *at, std::size_t, uint32_t &code_point) {
                const auto byte = static_cast<unsigned char>(*at);
                code_point = state.unit_of[byte];
                return std::size_t{state.mapped[byte] ? 1u : 0u};
            });
    case codepage_route::double_byte:
        return decode_all(
            bytes, length, code_points, sizes, used,
            [&tables = *state.double_byte](uint32_t byte) {
                return tables.single[byte] ? static_cast<int32_t>(tables.unit_of[byte]) : -1;
            },
            [&state](const char *at, std::size_t left, uint32_t &code_point) {
                return decode_double_byte(*state.double_byte, at, left, code_point);
            });
    case codepage_route::iconv:
        break;
    }
    return decode_all(bytes, length, code_points, sizes, used, no_single,
                      [entry](const char *at, std::size_t left, uint32_t &code_point) {
                          return decode_character(*entry, at, left, code_point);
                      });
}

uint32_t from_code_points(const codepage &code_page, const uint32_t *code_points, uint32_t count,
                          char *out, std::size_t limit, uint8_t *sizes, std::size_t &written) {
    const auto *entry = static_cast<const codepage_entry *>(code_page.detail);
    written = 0;
    if (entry == nullptr) {
        set_last_error(error_invalid_parameter);
        return 0;
    }
    const codepage_state &state = state_of(*entry);
    switch (state.route) {
    case codepage_route::utf8:
        return encode_utf8<false>(code_points, count, out, limit, sizes, written);
    case codepage_route::byte_table:
        return encode_all(
            code_points, count, out, limit, sizes, written,
            [&state](uint32_t code_point) {
                return code_point < 256 ? int{state.byte_of_low_unit[code_point]} : -1;
            },
            [&state, entry](uint32_t code_point, char *at) {
                if (code_point < 256 && state.byte_of_low_unit[code_point] >= 0) {
                    *at = static_cast<char>(state.byte_of_low_unit[code_point]);
                    return std::size_t{1};
                }
                uint16_t units[2];
                const int unit_count = units_of(code_point, units);
                char bytes[16];
                const std::size_t size = encode_character(*entry, units, unit_count, bytes);
                std::memcpy(at, bytes, size);
                return size;
            });
    case codepage_route::double_byte:
    case codepage_route::iconv:
        break;
    }
    return encode_all(code_points, count, out, limit, sizes, written, no_single,
                      [entry](uint32_t code_point, char *at) {
                          uint16_t units[2];
                          const int unit_count = units_of(code_point, units);
                          char bytes[16];
                          const std::size_t size =
                              encode_character(*entry, units, unit_count, bytes);
                          if (size > max_character_size) {
                              set_last_error(error_insufficient_buffer);
                              return std::size_t{0};
                          }
                          std::memcpy(at, bytes, size);
                          return size;
                      });
}

uint32_t from_code_points_exact(const codepage &code_page, const uint32_t *code_points,
                                uint32_t count, char *out, std::size_t limit, uint8_t *sizes,
                                std::size_t &written) {
    const auto *entry = static_cast<const codepage_entry *>(code_page.detail);
    written = 0;
    if (entry == nullptr) {
        set_last_error(error_invalid_parameter);
        return 0;
    }
    const codepage_state &state = state_of(*entry);
    auto exact = [entry](uint32_t code_point, char *at) {
        char bytes[16];
        const std::size_t size = encode_exact_character(*entry, code_point, bytes);
        if (size > max_character_size) {
            set_last_error(error_insufficient_buffer);
            return std::size_t{0};
        }
        std::memcpy(at, bytes, size);
        return size;
    };
    switch (state.route) {
    case codepage_route::utf8:
        return encode_utf8<true>(code_points, count, out, limit, sizes, written);
    case codepage_route::byte_table:
        return encode_all(
            code_points, count, out, limit, sizes, written,
            [&state](uint32_t code_point) {
                const int byte = code_point < 256 ? state.byte_of_low_unit[code_point] : -1;
                return byte >= 0 && state.mapped[byte] && state.unit_of[byte] == code_point ? byte
                                                                                            : -1;
            },
            exact);
    case codepage_route::double_byte:
        return encode_all(
            code_points, count, out, limit, sizes, written,
            [&tables = *state.double_byte](uint32_t code_point) {
                const uint16_t bytes =
                    code_point < 0x10000 ? tables.bytes_of[code_point] : no_bytes;
                return bytes < 0x100 && tables.single[bytes] && tables.unit_of[bytes] == code_point
                           ? static_cast<int>(bytes)
                           : -1;
            },
            exact);
    case codepage_route::iconv:
        break;
    }
    return encode_all(code_points, count, out, limit, sizes, written, no_single, exact);
}

// ---- Single characters ------------------------------------------------------------

std::size_t mb_to_utf16(uint32_t code_page, const char *bytes, std::size_t length,
                        uint16_t (&units)[2], int &units_written) {
    if (bytes == nullptr || length == 0) {
        set_last_error(error_invalid_parameter);
        return 0;
    }
    const codepage_entry *entry = set_up_codepage(code_page, ready);
    if (entry == nullptr) {
        set_last_error(error_invalid_parameter);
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

std::size_t utf16_to_mb(uint32_t code_page, const uint16_t *units, int count, char *bytes,
                        std::size_t capacity) {
    if (units == nullptr || count < 1 || count > 2) {
        set_last_error(error_invalid_parameter);
        return 0;
    }
    const codepage_entry *entry = set_up_codepage(code_page, ready);
    if (entry == nullptr) {
        set_last_error(error_invalid_parameter);
        return 0;
    }
    // Two units are one character when they make a surrogate pair, else
    // two characters.
    char out[16];
    std::size_t size = 0;
    if (count == 2 && is_surrogate_pair(units)) {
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

} // namespace idna::platform
