// SPDX-License-Identifier: MIT
// One pass over a host name for the conversions' shortcut: its length, its
// dots, whether a byte of 0x80 or above comes before its NUL, and whether a
// label of it starts with an 'x', as the ACE prefix does. A name that needs
// no conversion (none of those bytes on the way to ACE, no label that may be
// an ACE label on the way back) is copied as it is, without being cut into
// labels first.
//
// The pass reads the name a block at a time, 16 bytes with SSE2 and 8 bytes
// without, from the block that holds its first byte to the one that holds
// its NUL. The blocks are aligned, so none of them reaches into a page
// that holds no byte of the name; the bytes outside the name that they
// carry are masked away. The sanitizers would take those bytes for reads
// out of bounds or racing with other threads, so they do not watch the
// pass.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace idna::core {

// The longest name the pass looks at: no label of one this long can pass
// the limit of label bytes.
inline constexpr std::size_t plain_limit = 255;

// What the pass finds. A name longer than plain_limit is not scanned to its
// end: its length is then more than plain_limit, the rest undefined.
struct name_scan {
    uint32_t length = 0;  // bytes before the NUL
    bool high = false;    // a byte of 0x80 or above among them
    bool x_start = false; // a label that starts with 'x', as ACE labels do
    uint32_t dots = 0;

    bool final_dot(const char *name) const { return length > 0 && name[length - 1] == '.'; }

    // The labels the name is cut into: one more than its dots, less a
    // final dot; none in the empty name.
    uint32_t labels(const char *name) const {
        return length == 0 ? 0 : dots + 1 - (final_dot(name) ? 1 : 0);
    }
};

// The pass eight bytes at a time, each byte's findings in its high bit.
__attribute__((no_sanitize_address, no_sanitize_thread)) inline name_scan
scan_name_words(const char *name) {
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t ones = 0x0101010101010101u;
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    // The high bit of each byte that is 0, without a carry between bytes.
    const auto zeros = [](uint64_t x) { return ~(((x & low7) + low7) | x | low7); };
    // One bit for each high bit, in the order of the bytes.
    const auto gather = [](uint64_t high_bits) {
        return ((high_bits >> 7) * 0x0102040810204080u) >> 56;
    };

    name_scan scan;
    const auto address = reinterpret_cast<uintptr_t>(name);
    const char *block = reinterpret_cast<const char *>(address & ~uintptr_t{7});
    int64_t at = -static_cast<int64_t>(address & 7); // of the block's first byte in the name
    uint64_t keep = ~uint64_t{0} << (8 * (address & 7));
    uint64_t starts = uint64_t{1} << (address & 7); // the first bytes of labels, by position
    for (;; block += 8, at += 8, keep = ~uint64_t{0}) {
        uint64_t word;
        std::memcpy(&word, __builtin_assume_aligned(block, 8), sizeof word);
        const uint64_t nul = zeros(word) & keep;
        const uint64_t before = nul == 0 ? keep : (nul ^ (nul - 1)) >> 8 & keep;
        scan.high = scan.high || (word & before & ~low7) != 0;
        const uint64_t dot_bits = gather(zeros(word ^ (ones * '.')) & before);
        starts |= dot_bits << 1;
        scan.x_start = scan.x_start || (gather(zeros(word ^ (ones * 'x')) & before) & starts) != 0;
        starts >>= 8;
        for (uint64_t bits = dot_bits; bits != 0; bits &= bits - 1) {
            ++scan.dots;
        }
        if (nul != 0) {
            scan.length = static_cast<uint32_t>(at + std::countr_zero(nul) / 8);
            return scan;
        }
        if (at + 8 > static_cast<int64_t>(plain_limit)) {
            scan.length = plain_limit + 1;
            return scan;
        }
    }
}

#if defined(__SSE2__)
// The pass sixteen bytes at a time.
__attribute__((no_sanitize_address, no_sanitize_thread)) inline name_scan
scan_name_sse2(const char *name) {
    const auto mask = [](__m128i bits) { return static_cast<uint32_t>(_mm_movemask_epi8(bits)); };
    name_scan scan;
    const auto address = reinterpret_cast<uintptr_t>(name);
    const auto *block = reinterpret_cast<const __m128i *>(address & ~uintptr_t{15});
    int64_t at = -static_cast<int64_t>(address & 15);
    uint32_t keep = 0xFFFFu << (address & 15);
    uint32_t starts = uint32_t{1} << (address & 15); // the first bytes of labels, by position
    for (;; ++block, at += 16, keep = 0xFFFFu) {
        const __m128i bytes = _mm_load_si128(block);
        const uint32_t nul = mask(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())) & keep;
        const uint32_t before = nul == 0 ? keep : (nul - 1) & ~nul & keep;
        scan.high = scan.high || (mask(bytes) & before) != 0;
        const uint32_t dot_bits = mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))) & before;
        starts |= dot_bits << 1;
        scan.x_start = scan.x_start ||
                       (mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('x'))) & before & starts) != 0;
        starts >>= 16;
        for (uint64_t bits = dot_bits; bits != 0; bits &= bits - 1) {
            ++scan.dots;
        }
        if (nul != 0) {
            scan.length = static_cast<uint32_t>(at + std::countr_zero(nul));
            return scan;
        }
        if (at + 16 > static_cast<int64_t>(plain_limit)) {
            scan.length = plain_limit + 1;
            return scan;
        }
    }
}
#endif

// ---- Control characters in a plain name ----------------------------------
//
// Whether text[0..size), all of whose bytes are below 0x80, holds a C0
// control or DEL: sixteen bytes at a time from aligned blocks, as above,
// the bytes outside the text masked away; a word at a time without SSE2.

// Taking 0x20 from each byte borrows into its top bit only at a byte below
// 0x20 (or past one), taking 1 from each byte XOR 0x7F only at DEL. The
// last word overlaps the one before it.
template <typename Word> bool word_holds_control(const char *at) {
    constexpr Word ones = static_cast<Word>(0x0101010101010101u);
    constexpr Word tops = static_cast<Word>(0x8080808080808080u);
    Word bytes = 0;
    std::memcpy(&bytes, at, sizeof bytes);
    return (((bytes - 0x20 * ones) | ((bytes ^ (0x7F * ones)) - ones)) & tops) != 0;
}

inline bool holds_control_words(const char *text, std::size_t size) {
    if (size >= sizeof(uint64_t)) {
        bool any = false;
        for (std::size_t at = 0; at + sizeof(uint64_t) < size; at += sizeof(uint64_t)) {
            any |= word_holds_control<uint64_t>(text + at);
        }
        return any || word_holds_control<uint64_t>(text + size - sizeof(uint64_t));
    }
    if (size >= sizeof(uint32_t)) {
        return word_holds_control<uint32_t>(text) ||
               word_holds_control<uint32_t>(text + size - sizeof(uint32_t));
    }
    bool any = false;
    for (std::size_t at = 0; at < size; ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        any |= byte < 0x20 || byte == 0x7F;
    }
    return any;
}

#if defined(__SSE2__)
__attribute__((no_sanitize_address, no_sanitize_thread)) inline bool
holds_control_sse2(const char *text, std::size_t size) {
    if (size == 0) {
        return false;
    }
    const auto address = reinterpret_cast<uintptr_t>(text);
    const auto *block = reinterpret_cast<const __m128i *>(address & ~uintptr_t{15});
    const auto *const last =
        reinterpret_cast<const __m128i *>((address + size - 1) & ~uintptr_t{15});
    uint32_t keep = 0xFFFFu << (address & 15);
    for (;; ++block, keep = 0xFFFFu) {
        const __m128i bytes = _mm_load_si128(block);
        // All bytes are below 0x80, so the signed comparison is plain.
        uint32_t found = static_cast<uint32_t>(_mm_movemask_epi8(
                             _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                          _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F))))) &
                         keep;
        if (block == last) {
            const auto end =
                static_cast<unsigned>(address + size - reinterpret_cast<uintptr_t>(block));
            return (found & ((uint32_t{1} << end) - 1)) != 0;
        }
        if (found != 0) {
            return true;
        }
    }
}
#endif

inline bool holds_control(const char *text, std::size_t size) {
#if defined(__SSE2__)
    return holds_control_sse2(text, size);
#else
    return holds_control_words(text, size);
#endif
}

// ---- Short names under UTS #46 processing --------------------------------
//
// A name that UTS #46 processing leaves as it is, whatever the settings, is
// settled: small letters, digits, hyphens and dots only, no empty label but
// a final root label, and no label that starts with an 'x' (as the ACE
// prefix does), starts or ends with a hyphen, or has hyphens in its third
// and fourth places. Such a name is its own ACE form and its own Unicode
// form in any code page whose bytes below 0x80 are ASCII. Most names are
// short, and one of fewer than 32 bytes is judged in one step, the 32
// bytes from its first read where that stays within its page. A byte of
// 0x80 or above among the first 16 ends the pass at once.
inline constexpr std::size_t short_limit = 31;

struct short_scan {
    bool judged = false;  // a name of at most short_limit bytes, judged
    bool settled = false; // and settled
    bool high = false;    // a byte of 0x80 or above in it (also when not judged)
    uint32_t length = 0;  // where judged, its bytes before the NUL
};

// The bits of a name's bytes: bit i for byte i, below the NUL.
template <typename Bits> short_scan judge_short(Bits bits, uint32_t nul) {
    short_scan scan;
    if (nul == 0) {
        return scan; // longer
    }
    scan.judged = true;
    scan.length = static_cast<uint32_t>(std::countr_zero(nul));
    const uint32_t end = nul & -nul;
    const uint32_t before = end - 1;
    scan.high = (bits.high & before) != 0;
    const uint32_t dots = bits.dots & before;
    const uint32_t hyphens = bits.hyphens & before;
    const uint32_t starts = (1u | dots << 1) & (before | end);
    const uint32_t faults = (before & ~(bits.letters_digits | dots | hyphens)) |
                            (starts & (dots | hyphens | bits.x)) | ((hyphens << 1) & (dots | end)) |
                            ((starts << 3) & (hyphens << 1) & hyphens);
    scan.settled = faults == 0 && scan.length > 0;
    return scan;
}

#if defined(__SSE2__)
__attribute__((no_sanitize_address, no_sanitize_thread)) inline short_scan
scan_short(const char *name) {
    constexpr std::size_t page = 4096;
    if ((reinterpret_cast<uintptr_t>(name) & (page - 1)) > page - 32) {
        return {};
    }
    const auto equal = [](__m128i bytes, char c) {
        return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c));
    };
    // Signed comparisons: the bytes of 0x80 and above are below both ends.
    const auto within = [](__m128i bytes, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(high + 1)), bytes));
    };
    const auto bit = [](__m128i bits) { return static_cast<uint32_t>(_mm_movemask_epi8(bits)); };
    struct bits {
        uint32_t letters_digits, dots, hyphens, x, high;
    };
    const auto bits_of = [&](__m128i bytes) {
        return bits{bit(_mm_or_si128(within(bytes, 'a', 'z'), within(bytes, '0', '9'))),
                    bit(equal(bytes, '.')), bit(equal(bytes, '-')), bit(equal(bytes, 'x')),
                    bit(bytes)};
    };
    // The second block only for a name that goes on into it.
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(name));
    uint32_t nul = bit(equal(first, '\0'));
    bits found = bits_of(first);
    if ((found.high & (nul - 1) & ~nul) != 0) {
        short_scan scan; // not settled, most likely a name in UTF-8
        scan.high = true;
        return scan;
    }
    if (nul == 0) {
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(name + 16));
        nul = bit(equal(second, '\0')) << 16;
        const bits more = bits_of(second);
        found = {found.letters_digits | more.letters_digits << 16, found.dots | more.dots << 16,
                 found.hyphens | more.hyphens << 16, found.x | more.x << 16,
                 found.high | more.high << 16};
    }
    return judge_short(found, nul);
}
#else
inline short_scan scan_short(const char *) {
    return {};
}
#endif

// ---- The shortcut's pass --------------------------------------------------
//
// The one pass over a name that the conversions' shortcut takes: whether
// it is plain, that is copied as it is, and if so its length and labels.
// On the way to ACE a plain name holds no byte of 0x80 or above and no C0
// control or DEL; on the way back no label of it starts with an 'x', as
// the ACE prefix does. Either way it is at most plain_limit bytes long.
//
// The pass reads a block at a time, 16 bytes with SSE2 and 8 without, from
// the name's first byte on, unaligned while the block stays within the
// page of its first byte; else the aligned block that holds that byte, its
// bytes before it left out. It stops at the first block that tells the
// name is not plain.
struct plain_pass {
    bool plain = false;
    uint32_t size = 0;   // plain: bytes before the NUL, less a final dot
    uint32_t labels = 0; // plain: one more than the dots, less a final dot; none in ""
};

inline constexpr uintptr_t page_size = 4096;

// The bits set in the low 16 bits of bits, without an instruction that
// not every x86-64 has.
inline uint32_t count_bits(uint32_t bits) {
    static constexpr auto counts = [] {
        std::array<uint8_t, 256> table{};
        for (std::size_t i = 1; i < table.size(); ++i) {
            table[i] = static_cast<uint8_t>(table[i / 2] + (i & 1));
        }
        return table;
    }();
    return counts[bits & 0xFFu] + counts[bits >> 8 & 0xFFu];
}

// The pass's answer for a name of length bytes and dots dots.
inline plain_pass plain_end(const char *name, std::size_t length, uint32_t dots) {
    if (length > plain_limit) {
        return {};
    }
    const uint32_t final_dot = length > 0 && name[length - 1] == '.' ? 1 : 0;
    return {true, static_cast<uint32_t>(length) - final_dot,
            dots + (length != 0 ? 1 : 0) - final_dot};
}

// The pass eight bytes at a time, each byte's findings in its high bit.
template <bool ToAce>
__attribute__((no_sanitize_address, no_sanitize_thread)) inline plain_pass
plain_pass_words(const char *name) {
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t ones = 0x0101010101010101u;
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    constexpr uint64_t tops = ~low7;
    // The high bit of each byte that is 0, without a carry between bytes.
    const auto zeros = [](uint64_t x) { return ~(((x & low7) + low7) | x | low7); };
    uint32_t dots = 0;
    uint64_t starts = 0x80; // a label starts at the block's first byte
    for (const char *at = name;;) {
        const auto address = reinterpret_cast<uintptr_t>(at);
        const unsigned skip =
            (address & (page_size - 1)) > page_size - 8 ? static_cast<unsigned>(address & 7) : 0;
        uint64_t word;
        std::memcpy(&word, at - skip, sizeof word);
        word >>= 8 * skip;
        const uint64_t span = ~uint64_t{0} >> (8 * skip); // the bytes from at in the block
        const uint64_t nul = zeros(word) & span;
        const uint64_t before = nul == 0 ? span : ((nul & (~nul + 1)) >> 7) - 1;
        const uint64_t dot = zeros(word ^ (ones * '.')) & before;
        if constexpr (ToAce) {
            // A byte of 0x80 or above; one whose low seven bits are below
            // 0x20 (adding 0x60 to them carries into the high bit from
            // 0x20 on); DEL.
            const uint64_t faults =
                (word | ~((word & low7) + ones * 0x60) | zeros(word ^ (ones * 0x7F))) & tops;
            if ((faults & before) != 0) {
                return {};
            }
        } else {
            const uint64_t x = zeros(word ^ (ones * 'x')) & before;
            if ((x & (starts | dot << 8)) != 0) {
                return {};
            }
            starts = dot >> (8 * (7 - skip));
        }
        dots += static_cast<uint32_t>(((dot >> 7) * ones) >> 56);
        if (nul != 0) {
            return plain_end(name,
                             static_cast<std::size_t>(at - name) +
                                 static_cast<unsigned>(std::countr_zero(nul)) / 8,
                             dots);
        }
        at += 8 - skip;
        if (static_cast<std::size_t>(at - name) > plain_limit) {
            return {};
        }
    }
}

#if defined(__SSE2__)
// Whether a block's bytes before the NUL, the bits of before, hold a fault:
// on the way to ACE a byte of 0x80 or above or a control, on the way back
// an x at the start of a label, where starts has the bits of the bytes
// after a dot, or of the block's first byte when a label starts there.
// skip: the bytes of the block before the ones looked at.
template <bool ToAce>
inline bool plain_faults(__m128i bytes, unsigned skip, uint32_t before, uint32_t starts) {
    if constexpr (ToAce) {
        // Signed: the bytes of 0x80 and above are below 0x20 too.
        const __m128i faults = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
        return (static_cast<uint32_t>(_mm_movemask_epi8(faults)) >> skip & before) != 0;
    } else {
        const __m128i x = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('x'));
        return (static_cast<uint32_t>(_mm_movemask_epi8(x)) >> skip & before & starts) != 0;
    }
}

// The pass from at on, a block at a time, for a name whose bytes before at
// hold dots dots and no fault; starts is 1 when a label starts at at. Where
// the 16 bytes from at would reach into the next page, the block is the
// aligned one that holds at.
template <bool ToAce>
[[gnu::noinline]] __attribute__((no_sanitize_address, no_sanitize_thread)) plain_pass
plain_pass_sse2_on(const char *name, const char *at, uint32_t dots, uint32_t starts) {
    const auto mask = [](__m128i bits) { return static_cast<uint32_t>(_mm_movemask_epi8(bits)); };
    for (;;) {
        const auto address = reinterpret_cast<uintptr_t>(at);
        const unsigned skip =
            (address & (page_size - 1)) > page_size - 16 ? static_cast<unsigned>(address & 15) : 0;
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at - skip));
        const unsigned span = 16 - skip; // the bytes from at in the block
        const uint32_t nul = mask(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())) >> skip;
        const uint32_t end = nul != 0 ? nul : uint32_t{1} << span;
        const uint32_t before = (end - 1) & ~end;
        const uint32_t dot = mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))) >> skip & before;
        if (plain_faults<ToAce>(bytes, skip, before, starts | dot << 1)) {
            return {};
        }
        starts = dot >> (span - 1);
        dots += count_bits(dot);
        if (nul != 0) {
            return plain_end(name,
                             static_cast<std::size_t>(at - name) +
                                 static_cast<unsigned>(std::countr_zero(nul)),
                             dots);
        }
        at += span;
        if (static_cast<std::size_t>(at - name) > plain_limit) {
            return {};
        }
    }
}

// The pass over the 32 bytes from a name's first, read at once where they
// stay within its page, the second 16 only for a name that goes on into
// them: most names end within them. True when they tell the answer, which
// is then in pass.
template <bool ToAce>
__attribute__((no_sanitize_address, no_sanitize_thread)) inline bool
plain_pass_first_sse2(const char *name, plain_pass &pass) {
    if ((reinterpret_cast<uintptr_t>(name) & (page_size - 1)) > page_size - 32) {
        return false;
    }
    const auto mask = [](__m128i bits) { return static_cast<uint32_t>(_mm_movemask_epi8(bits)); };
    uint32_t dots = 0;
    uint32_t starts = 1; // a label starts at the block's first byte
    for (std::size_t at = 0; at < 32; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(name + at));
        const uint32_t nul = mask(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
        const uint32_t end = nul & (0u - nul); // the first NUL's bit, if any
        const uint32_t before = (end - 1) & 0xFFFFu;
        const uint32_t dot = mask(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))) & before;
        if (plain_faults<ToAce>(bytes, 0, before, starts | dot << 1)) {
            pass = {};
            return true;
        }
        dots += count_bits(dot);
        if (nul != 0) {
            const auto length =
                static_cast<uint32_t>(at) + static_cast<uint32_t>(std::countr_zero(nul));
            // The byte before the NUL, in this block or the one before.
            const uint32_t final_dot =
                (end > 1 ? (dot & end >> 1) != 0 : at != 0 && starts != 0) ? 1 : 0;
            pass = {true, length - final_dot, dots + (length != 0 ? 1 : 0) - final_dot};
            return true;
        }
        starts = dot >> 15;
    }
    return false;
}

// The pass sixteen bytes at a time.
template <bool ToAce>
__attribute__((no_sanitize_address, no_sanitize_thread)) inline plain_pass
plain_pass_sse2(const char *name) {
    if (plain_pass pass; plain_pass_first_sse2<ToAce>(name, pass)) {
        return pass;
    }
    return plain_pass_sse2_on<ToAce>(name, name, 0, 1);
}
#endif

// The first block's part of the pass where it has one of its own (see
// plain_pass_first_sse2); without SSE2 none, and false.
template <bool ToAce> inline bool plain_pass_first(const char *name, plain_pass &pass) {
#if defined(__SSE2__)
    return plain_pass_first_sse2<ToAce>(name, pass);
#else
    static_cast<void>(name);
    static_cast<void>(pass);
    return false;
#endif
}

template <bool ToAce> inline plain_pass plain_pass_of(const char *name) {
#if defined(__SSE2__)
    return plain_pass_sse2<ToAce>(name);
#else
    return plain_pass_words<ToAce>(name);
#endif
}

inline name_scan scan_name(const char *name) {
#if defined(__SSE2__)
    return scan_name_sse2(name);
#else
    return scan_name_words(name);
#endif
}

} // namespace idna::core
