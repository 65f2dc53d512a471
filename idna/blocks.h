// SPDX-License-Identifier: MIT
// Reading text a word or a block of 16 bytes at a time, for the library's
// scans and the codec.
//
// Which code is built: the SSE2 blocks where the compiler targets SSE2,
// unless the build asks for the portable code alone (the CMake option
// IDNA_NO_SIMD); else words of 8 bytes, whatever the machine's byte order.
//
// Every read stays within the bytes that its caller was given, with one
// exception, block_in_page below: the scans of NUL-terminated names read
// whole blocks without knowing where the name ends, and the decoder of
// short Punycode texts reads one block whatever the text's length; that
// helper alone reads the bytes past the end of such a block.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(IDNA_NO_SIMD)
#define IDNA_SSE2 1
#include <emmintrin.h>
#else
#define IDNA_SSE2 0
#endif

namespace idna::blocks {

// sizeof(Word) bytes from at as an integer whose lowest byte is at[0], on
// any machine: the word-at-a-time code counts byte positions from the low
// end. The bytes must all be the caller's.
template <typename Word> inline Word load_little(const char *at) {
    Word word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        if constexpr (sizeof(Word) == 8) {
            word = __builtin_bswap64(word);
        } else if constexpr (sizeof(Word) == 4) {
            word = __builtin_bswap32(word);
        } else {
            static_assert(sizeof(Word) == 1);
        }
    }
    return word;
}

// Memory is mapped in pages of 4096 bytes or a multiple of that: a read
// that stays within the page of a byte that may be read cannot fault.
inline constexpr uintptr_t page_size = 4096;

// A block read by block_in_page: the Size bytes from at when they lie in
// at's page (skip 0), else the aligned Size bytes that hold at, of which
// the first skip come before at. A word holds the bytes lowest first.
template <unsigned Size> struct page_block;
template <> struct page_block<8> {
    uint64_t bytes;
    unsigned skip;
};
#if IDNA_SSE2
template <> struct page_block<16> {
    __m128i bytes;
    unsigned skip;
};
// Two blocks of 16, for the scans that look at a name's first 32 bytes at
// once.
template <> struct page_block<32> {
    __m128i bytes[2];
    unsigned skip;
};
#endif

// The one read in the library that may reach past the bytes its caller
// owns. at must point at a byte that the caller may read: of a
// NUL-terminated string, at most its NUL, or of a counted text. The block
// read never leaves at's page, so it cannot fault, but it may hold bytes
// past the string or the text, which belong to someone else and may be
// changing: the caller masks them away by the NUL's position or the
// text's length and must not let them decide anything. AddressSanitizer
// and ThreadSanitizer would take that read for a fault or a race; they do
// not watch this function (and only it), and watch everything that its
// callers do with its result. tests/plain_test.cpp reads with it before a
// page that cannot be read and runs the name scans on names that end
// there; tests/punycode_test.cpp decodes texts that end there.
template <unsigned Size>
__attribute__((no_sanitize_address, no_sanitize_thread)) inline page_block<Size>
block_in_page(const char *at) {
    const auto address = reinterpret_cast<uintptr_t>(at);
    page_block<Size> block{};
    const char *from = at;
    // Rare: a branch, which leaves the common way its constant skip of 0.
    if (__builtin_expect((address & (page_size - 1)) > page_size - Size, 0)) {
        block.skip = static_cast<unsigned>(address & (Size - 1));
        from = at - block.skip;
    }
#if IDNA_SSE2
    if constexpr (Size == 16) {
        block.bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        return block;
    }
    if constexpr (Size == 32) {
        block.bytes[0] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        block.bytes[1] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16));
        return block;
    }
#endif
    if constexpr (Size == 8) {
        // Byte by byte into the word, lowest first: no memcpy, which a
        // sanitizer's run time would check on its own.
        for (unsigned j = 0; j < Size; ++j) {
            block.bytes |= uint64_t{static_cast<unsigned char>(from[j])} << (8 * j);
        }
    }
    return block;
}

} // namespace idna::blocks
