// SPDX-License-Identifier: MIT
// The narrow layer between the library and the operating system: code pages
// and their converters, system error numbers and texts, and the lock.
// platform/win32 implements it on the Win32 national-language services,
// platform/posix on iconv, the locale settings and a mutex.
#pragma once

#include <cstddef>
#include <cstdint>

namespace idna::platform {

// ---- Code pages ---------------------------------------------------------

// The ANSI and the OEM code page of the system.
uint32_t ansi_codepage();
uint32_t oem_codepage();

// Display name of a code page, such as "1252 (Windows Latin 1)".
inline constexpr std::size_t codepage_name_size = 260;
bool codepage_name(uint32_t code_page, char (&name)[codepage_name_size]);

// Calls callback with context and the decimal number of each installed
// code page, in the system's order, for as long as it returns nonzero.
// False when the enumeration itself failed.
using codepage_callback = int (*)(void *context, char *number);
bool enum_installed_codepages(codepage_callback callback, void *context);

bool is_valid_codepage(uint32_t code_page);

// ---- Whole labels -------------------------------------------------------

// A code page as the label conversions below take it.
struct codepage {
    uint32_t number;
    const void *detail; // the layer's own set-up of the code page, if any
};

// Makes code_page the code page of this number for the label conversions,
// set up on first use; safe in any thread. Returns true for a code page
// that enum_installed_codepages lists and that is valid, as
// IDNA_init requires; the conversions fail in one this build cannot
// convert.
bool codepage_get(uint32_t number, codepage &code_page);

// True when every byte below 0x80 is, alone, the ASCII character of its
// number in this code page, so that a text of such bytes is its own code
// points.
bool codepage_is_ascii(const codepage &code_page);

// The most bytes one character takes in any code page.
inline constexpr std::size_t max_character_size = 4;

// Converts the bytes[0..length) of a label, or of a whole name, into code
// points, one for each character (the shortest run of bytes that the code
// page turns into one character), at most length of them. A byte of 0x80 or
// above is never taken as a character below 0x80, nor a byte the code page
// leaves undefined as the control character of its number; both builds take
// the same bytes of every code page that both know. Returns their number
// and sets used to the bytes they took: less than length when the bytes at
// used are no whole, valid character; last_error() then tells why.
// sizes, when not null, receives the number of bytes of each character.
uint32_t to_code_points(const codepage &code_page, const char *bytes, std::size_t length,
                        uint32_t *code_points, uint8_t *sizes, std::size_t &used);

// Converts code points into the code page at out, one after the other, as
// long as fewer than limit bytes are written (so out needs room for limit +
// max_character_size - 1 bytes). A character is written as bytes that
// to_code_points turns back into it, or into a canonical equivalent of it
// (equivalents_table.h); one the code page lacks becomes its default
// character, '?', one for each UTF-16 code unit, never a similar character.
// A code point beyond U+10FFFF is converted as U+FFFD and a surrogate as a
// lone code unit. Returns the number of code points converted and sets written to
// their bytes: fewer than count when the limit was reached or a conversion
// failed (last_error() then tells why). sizes, when not null,
// receives the number of bytes of each code point.
uint32_t from_code_points(const codepage &code_page, const uint32_t *code_points, uint32_t count,
                          char *out, std::size_t limit, uint8_t *sizes, std::size_t &written);

// As from_code_points, but exact: the conversion stops before a
// code point that the code page cannot write as itself, that is one that
// would become its default character or a look-alike, or whose bytes
// to_code_points would turn back neither into it alone nor into its
// canonical equivalent; and before a surrogate code point or one beyond
// U+10FFFF. last_error() then
// tells ERROR_NO_UNICODE_TRANSLATION (1113) on both builds. Both builds
// write the same code points of every code page that both know.
uint32_t from_code_points_exact(const codepage &code_page, const uint32_t *code_points,
                                uint32_t count, char *out, std::size_t limit, uint8_t *sizes,
                                std::size_t &written);

// ---- Single characters --------------------------------------------------

// Converts the first character of bytes[0..length) into UTF-16: one code
// unit, or a surrogate pair. A character is the shortest run of bytes that
// the code page turns into one character. Returns the number of bytes the
// character took (units_written tells 1 or 2), or 0 when no run of the
// bytes is a whole, valid character; last_error() then tells why.
std::size_t mb_to_utf16(uint32_t code_page, const char *bytes, std::size_t length,
                        uint16_t (&units)[2], int &units_written);

// Converts one character given as count (1 or 2) UTF-16 code units into the
// code page. A character the code page lacks comes out as the code page's
// replacement character. Returns the number of bytes written into
// bytes[0..capacity), or 0 on failure; last_error() then tells why.
std::size_t utf16_to_mb(uint32_t code_page, const uint16_t *units, int count, char *bytes,
                        std::size_t capacity);

// ---- System errors ------------------------------------------------------

// The calling thread's last system error number.
uint32_t last_error();

// Writes the system's text for an error number, NUL-terminated, into
// buffer (at most size - 1 characters) and returns its length; 0 when the
// system has no text for it or it does not fit. The thread's last error
// stays as it was.
uint32_t error_text(uint32_t error, char *buffer, uint32_t size);

// ---- Console ------------------------------------------------------------

// Makes standard input, output and error pass line ends as they are, so
// that both builds read and write the same bytes.
void untranslated_stdio();

// ---- The lock -----------------------------------------------------------

// Storage for one lock; set up with lock_init before use.
struct lock {
    alignas(16) unsigned char storage[64];
};

void lock_init(lock &lock);
void lock_delete(lock &lock);
void lock_enter(lock &lock);
void lock_leave(lock &lock);

} // namespace idna::platform

namespace platform = idna::platform;
