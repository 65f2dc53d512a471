// SPDX-License-Identifier: MIT
// The scans of a host name that let the conversions take their shortcuts:
// whether a name needs no conversion at all (plain_pass), whether a short
// name is one that UTS #46 processing leaves as it is (scan_short), and
// whether a text of ASCII holds a control character (holds_control).
//
// The scans of NUL-terminated names read a block at a time, 16 bytes with
// SSE2 and 8 without, through idna::blocks::block_in_page, the one read
// that may take in bytes past the NUL: they mask those bytes away before
// looking at them. Every other read stays within the text.
#pragma once

#include "idna/blocks.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace idna::core {

// The longest name the pass looks at: no label of one this long can pass
// the limit of label bytes.
inline constexpr std::size_t plain_limit = 255;

// ---- Control characters in a plain name ----------------------------------
//
// Whether text[0..size), all of whose bytes are below 0x80, holds a C0
// control or DEL: sixteen bytes at a time with SSE2, a word at a time
// without it and for texts shorter than a block; the last block or word
// overlaps the one before it.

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

#if IDNA_SSE2
inline bool holds_control_sse2(const char *text, std::size_t size) {
    if (size < 16) {
        return holds_control_words(text, size);
    }
    const auto block_holds = [](const char *at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        // All bytes are below 0x80, so the signed comparison is plain.
        return _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                              _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)))) != 0;
    };
    for (std::size_t at = 0; at + 16 < size; at += 16) {
        if (block_holds(text + at)) {
            return true;
        }
    }
    return block_holds(text + size - 16);
}
#endif

inline bool holds_control(const char *text, std::size_t size) {
#if IDNA_SSE2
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
// short, and one of fewer than 32 bytes is judged in one step from the two
// blocks of 16 bytes from its first, where they lie within its page; a
// name near the end of a page is left unjudged. A byte of 0x80 or above
// among the first 16 ends the pass at once.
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

#if IDNA_SSE2
inline short_scan scan_short(const char *name) {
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
    // The second block only for a name that goes on into it. Where the two
    // would reach into the next page the name is left unjudged.
    const auto blocks = blocks::block_in_page<32>(name);
    if (blocks.skip != 0) {
        return {};
    }
    const __m128i first = blocks.bytes[0];
    uint32_t nul = bit(equal(first, '\0'));
    bits found = bits_of(first);
    if ((found.high & (nul - 1) & ~nul) != 0) {
        short_scan scan; // not settled, most likely a name in UTF-8
        scan.high = true;
        return scan;
    }
    if (nul == 0) {
        const __m128i second = blocks.bytes[1];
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
// the name's first byte on, through block_in_page: unaligned while the
// block stays within the page of its first byte, else the aligned block
// that holds that byte, its bytes before it left out. It stops at the
// first block that tells the name is not plain.
struct plain_pass {
    bool plain = false;
    uint32_t size = 0;   // plain: bytes before the NUL, less a final dot
    uint32_t labels = 0; // plain: one more than the dots, less a final dot; none in ""
};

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
template <bool ToAce> inline plain_pass plain_pass_words(const char *name) {
    constexpr uint64_t ones = 0x0101010101010101u;
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    constexpr uint64_t tops = ~low7;
    // The high bit of each byte that is 0, without a carry between bytes.
    const auto zeros = [](uint64_t x) { return ~(((x & low7) + low7) | x | low7); };
    uint32_t dots = 0;
    uint64_t starts = 0x80; // a label starts at the block's first byte
    for (const char *at = name;;) {
        const auto block = blocks::block_in_page<8>(at);
        const unsigned skip = block.skip;
        const uint64_t word = block.bytes >> (8 * skip);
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

#if IDNA_SSE2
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
[[gnu::noinline]] inline plain_pass plain_pass_sse2_on(const char *name, const char *at,
                                                       uint32_t dots, uint32_t starts) {
    const auto mask = [](__m128i bits) { return static_cast<uint32_t>(_mm_movemask_epi8(bits)); };
    for (;;) {
        const auto block = blocks::block_in_page<16>(at);
        const unsigned skip = block.skip;
        const __m128i bytes = block.bytes;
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
template <bool ToAce> inline bool plain_pass_first_sse2(const char *name, plain_pass &pass) {
    const auto mask = [](__m128i bits) { return static_cast<uint32_t>(_mm_movemask_epi8(bits)); };
    const auto blocks = blocks::block_in_page<32>(name);
    if (blocks.skip != 0) {
        return false; // near the page's end: the whole pass tells
    }
    uint32_t dots = 0;
    uint32_t starts = 1; // a label starts at the block's first byte
    for (std::size_t at = 0; at < 32; at += 16) {
        const __m128i bytes = blocks.bytes[at / 16];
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
template <bool ToAce> inline plain_pass plain_pass_sse2(const char *name) {
    if (plain_pass pass; plain_pass_first_sse2<ToAce>(name, pass)) {
        return pass;
    }
    return plain_pass_sse2_on<ToAce>(name, name, 0, 1);
}
#endif

// The first block's part of the pass where it has one of its own (see
// plain_pass_first_sse2); without SSE2 none, and false.
template <bool ToAce> inline bool plain_pass_first(const char *name, plain_pass &pass) {
#if IDNA_SSE2
    return plain_pass_first_sse2<ToAce>(name, pass);
#else
    static_cast<void>(name);
    static_cast<void>(pass);
    return false;
#endif
}

template <bool ToAce> inline plain_pass plain_pass_of(const char *name) {
#if IDNA_SSE2
    return plain_pass_sse2<ToAce>(name);
#else
    return plain_pass_words<ToAce>(name);
#endif
}

} // namespace idna::core
