/*
 * idna: internationalised host names between a code page and their ACE form
 * ("xn--" followed by the label's Punycode), and host lookups that convert
 * on the way.
 *
 * A label that holds a byte of 0x80 or above becomes "xn--" and the Punycode
 * of its characters; every other label passes unchanged. No mapping,
 * normalisation or character rules are applied. A host name has at most 8
 * labels of at most 255 bytes each.
 *
 * Results: 1 for success, 0 for failure. A failure leaves its reason in
 * idna_last_error, which nothing ever resets; read it only after a call that
 * failed, and turn it into words with IDNA_strerror. The re-entrant
 * conversions (IDNA_convert_to_ACE_r, IDNA_convert_from_ACE_r) return the
 * reason instead, and IDNA_strerror_r writes its words into the caller's
 * buffer.
 *
 * Threads: the re-entrant conversions and IDNA_strerror_r share nothing and
 * may be called from any thread at any time, IDNA_init or not. The other
 * conversions serialise on one lock of the library and may be called from
 * several threads once IDNA_init has returned. IDNA_init,
 * idna_debug_level and idna_trace_hook are not guarded: set them up before
 * other threads convert. idna_last_error, and the system error number that
 * IDNA_strerror reads for IDNA_ERR_SYSTEM, are process-wide variables that
 * a failing conversion writes under the lock: read them (also through
 * IDNA_strerror) only while no other thread converts, since a read during
 * another thread's conversion is a data race, and even then the code may be
 * another thread's. IDNA_strerror's text for codes without a constant text
 * (IDNA_ERR_SYSTEM, unknown codes) lives in one shared buffer that the next
 * such call replaces, a traced conversion's included; the constant texts
 * may be asked for at any time.
 */
#ifndef IDNA_H
#define IDNA_H

#include <stdint.h>

/* IDNA_API marks the library's public functions and variables. */
#ifndef IDNA_API
#define IDNA_API
#endif

/* The version of this header; IDNA_version() tells the library's. */
#define IDNA_VERSION_MAJOR 1
#define IDNA_VERSION_MINOR 1
#define IDNA_VERSION_PATCH 0
#define IDNA_VERSION_STRING "1.1.0"
/* major * 10000 + minor * 100 + patch */
#define IDNA_VERSION_NUMBER 10100

#ifdef __cplusplus
extern "C" {
#endif

enum idna_error {
    IDNA_ERR_OK = 0,                 /* "No error" */
    IDNA_ERR_NOT_INITIALISED = 1,    /* a conversion ran before IDNA_init */
    IDNA_ERR_PUNYCODE_OK = 2,        /* never recorded */
    IDNA_ERR_PUNYCODE_BAD_INPUT = 3, /* Punycode status + 2 */
    IDNA_ERR_PUNYCODE_BIG_OUTPUT = 4,
    IDNA_ERR_PUNYCODE_OVERFLOW = 5,
    IDNA_ERR_PUNYCODE_RESULT = 6,   /* the encoder gave a byte above 127 */
    IDNA_ERR_BAD_CODEPAGE = 7,      /* IDNA_init: not an installed, valid code page */
    IDNA_ERR_SYSTEM = 8,            /* the code page conversion failed */
    IDNA_ERR_TOO_MANY_LABELS = 9,   /* a name of more than 8 labels */
    IDNA_ERR_LABEL_TOO_LONG = 10,   /* a label of more than 255 bytes */
    IDNA_ERR_DECODED_TOO_LONG = 11, /* a decoded label of more than 255 bytes */
    IDNA_ERR_NO_ROOM = 12,          /* the result does not fit the caller's buffer */
    IDNA_ERR_CONTROL_CHARACTER = 13 /* a decoded label holds a control character */
};

/* The trace hook has the signature of printf; its result is ignored. */
#if defined(__GNUC__)
typedef int (*idna_trace_hook_t)(const char *format, ...) __attribute__((format(printf, 1, 2)));
#else
typedef int (*idna_trace_hook_t)(const char *format, ...);
#endif

/* Trace lines are written while idna_debug_level is at least their level
 * (0: a refused code page, 1: failures, 2: one summary per call, 3: detail)
 * and the hook is not null. Each line is two hook calls, the prefix
 * "file(line): " and the message. With printf as hook, standard output is
 * flushed after each line. */
extern IDNA_API int32_t idna_debug_level;          /* starts at 0 */
extern IDNA_API idna_trace_hook_t idna_trace_hook; /* starts as printf */
extern IDNA_API int32_t idna_last_error;           /* an idna_error; starts at IDNA_ERR_OK */

/* Readies the library for the code page (0: the system's ANSI code page).
 * Refuses a code page that is not installed and valid. A second call
 * switches to the new code page. */
IDNA_API int IDNA_init(uint16_t code_page);

/* The system's ANSI code page. */
IDNA_API uint32_t IDNA_default_codepage(void);

/* The text of an error code; never null, owned by the library. */
IDNA_API const char *IDNA_strerror(int32_t code);

/* Converts the NUL-terminated name in place to its ACE form. *size holds
 * the buffer's capacity on entry and the result's length (without the NUL)
 * on success; it is left untouched on failure, and the buffer is then void.
 * A trailing dot is dropped. */
IDNA_API int IDNA_convert_to_ACE(char *name, uint32_t *size);

/* Converts the NUL-terminated name in place from its ACE form into the code
 * page. *size is not read; on success it receives the result's length. The
 * result may be longer than the name in a multi-byte code page: this form
 * writes only within the name's own bytes and fails with IDNA_ERR_NO_ROOM
 * when the result needs more. Use IDNA_convert_from_ACE_bounded to tell the
 * buffer's capacity. */
IDNA_API int IDNA_convert_from_ACE(char *name, uint32_t *size);

/* As IDNA_convert_from_ACE, for a buffer of capacity bytes. */
IDNA_API int IDNA_convert_from_ACE_bounded(char *name, uint32_t *size, uint32_t capacity);

struct hostent;

/* Resolves name, first as given, then through its ACE form, which is put
 * into buffer (IDNA_LOOKUP_BUFFER_SIZE bytes). An entry found through the
 * ACE form has buffer as its first alias; for an entry without aliases the
 * alias list is replaced by a list of the library's own (one per thread)
 * holding buffer alone. The entry belongs to the resolver, the buffer stays
 * the caller's. Null when both lookups fail, the conversion fails or the
 * name does not fit the buffer. */
IDNA_API struct hostent *IDNA_gethostbyname(char *buffer, const char *name);

/* Resolves an address and converts the entry's name from ACE into buffer
 * (IDNA_LOOKUP_BUFFER_SIZE bytes), which becomes the official name; the
 * resolver's name becomes the first alias (through a list of the library's
 * own, one per thread, when the entry has no aliases). When the conversion
 * fails the entry comes back unchanged. Null when the resolver has no entry
 * or the entry has no name. */
IDNA_API struct hostent *IDNA_gethostbyaddr(char *buffer, const char *address, int length,
                                            int type);

#define IDNA_LOOKUP_BUFFER_SIZE 512

/* ---- Re-entrant conversions -----------------------------------------
 *
 * The same conversions as IDNA_convert_to_ACE and
 * IDNA_convert_from_ACE_bounded, with the code page given per call (0: the
 * system's ANSI code page) and the error returned. They need no IDNA_init,
 * take no lock, write no trace line, allocate nothing and write nothing but
 * out and *length: any number of threads may call them at once, each in
 * its own code page.
 *
 * name is NUL-terminated. The result and its NUL are written to out, at
 * most capacity bytes; out may be name itself or a separate buffer that
 * does not overlap it. On success *length receives the result's length
 * without the NUL. On failure *length is untouched and out is void. name,
 * out and length must not be null. A code page number above 65535 is
 * refused, as IDNA_init takes only 16 bits.
 *
 * Returns IDNA_ERR_OK or, for the same name and code page, exactly the code
 * that the legacy function leaves in idna_last_error:
 *   IDNA_ERR_BAD_CODEPAGE       the code page is one IDNA_init refuses
 *   IDNA_ERR_TOO_MANY_LABELS    more than 8 labels
 *   IDNA_ERR_LABEL_TOO_LONG     a label of more than 255 bytes
 *   IDNA_ERR_SYSTEM             a character the code page cannot convert
 *                               (the calling thread's system error tells
 *                               why; see IDNA_strerror_r)
 *   IDNA_ERR_PUNYCODE_BAD_INPUT, _BIG_OUTPUT, _OVERFLOW, _RESULT
 *                               the codec refused the label
 *   IDNA_ERR_DECODED_TOO_LONG   (from ACE) a decoded label over 255 bytes
 *   IDNA_ERR_CONTROL_CHARACTER  (from ACE) a label decodes to a C0 or C1
 *                               control character or DEL
 *   IDNA_ERR_NO_ROOM            the result does not fit in capacity bytes
 */
IDNA_API int32_t IDNA_convert_to_ACE_r(uint32_t code_page, const char *name, char *out,
                                       uint32_t capacity, uint32_t *length);
IDNA_API int32_t IDNA_convert_from_ACE_r(uint32_t code_page, const char *name, char *out,
                                         uint32_t capacity, uint32_t *length);

/* A buffer of this size holds every text IDNA_strerror_r writes. */
#define IDNA_ERROR_TEXT_SIZE 256

/* Writes the words for code, NUL-terminated, into buffer (at most size
 * bytes) and returns buffer; safe in any thread at any time. code is an
 * idna_error or a lookup error number (see IDNA_getaddrinfo); other codes
 * give "Unknown" and the number. For IDNA_ERR_SYSTEM the words are the
 * system's text for the calling thread's last system error, as a failed
 * re-entrant conversion in this thread left it (ask before other system
 * calls replace it; the call itself leaves it as it was). A text longer
 * than size - 1 bytes is not cut: buffer then holds the empty string (and
 * nothing is written when size is 0). */
IDNA_API const char *IDNA_strerror_r(int32_t code, char *buffer, uint32_t size);

/* ---- Lookups of both address families --------------------------------
 *
 * (error numbers, ownership and what they share: documented with their
 * implementation)
 */
struct addrinfo;
struct sockaddr;

IDNA_API int IDNA_getaddrinfo(const char *name, const char *service, const struct addrinfo *hints,
                              struct addrinfo **result);
IDNA_API int IDNA_getnameinfo(const struct sockaddr *address, int address_length, char *host,
                              uint32_t host_size, char *service, uint32_t service_size, int flags);

/* ---- Version ---------------------------------------------------------- */

/* The version of the library the program runs with, as
 * IDNA_VERSION_NUMBER and IDNA_VERSION_STRING give it for the header. */
IDNA_API uint32_t IDNA_version_number(void);
IDNA_API const char *IDNA_version(void);

#ifdef __cplusplus
}
#endif

#endif
