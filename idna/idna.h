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
 * failed, and turn it into words with IDNA_strerror.
 *
 * Threads: the conversions serialise on one lock of the library and may be
 * called from several threads once IDNA_init has returned. IDNA_init,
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
    IDNA_ERR_NO_ROOM = 12           /* the result does not fit the caller's buffer */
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
extern int32_t idna_debug_level;          /* starts at 0 */
extern idna_trace_hook_t idna_trace_hook; /* starts as printf */
extern int32_t idna_last_error;           /* an idna_error; starts at IDNA_ERR_OK */

/* Readies the library for the code page (0: the system's ANSI code page).
 * Refuses a code page that is not installed and valid. A second call
 * switches to the new code page. */
int IDNA_init(uint16_t code_page);

/* The system's ANSI code page. */
uint32_t IDNA_default_codepage(void);

/* The text of an error code; never null, owned by the library. */
const char *IDNA_strerror(int32_t code);

/* Converts the NUL-terminated name in place to its ACE form. *size holds
 * the buffer's capacity on entry and the result's length (without the NUL)
 * on success; it is left untouched on failure, and the buffer is then void.
 * A trailing dot is dropped. */
int IDNA_convert_to_ACE(char *name, uint32_t *size);

/* Converts the NUL-terminated name in place from its ACE form into the code
 * page. *size is not read; on success it receives the result's length. The
 * result may be longer than the name in a multi-byte code page: this form
 * writes only within the name's own bytes and fails with IDNA_ERR_NO_ROOM
 * when the result needs more. Use IDNA_convert_from_ACE_bounded to tell the
 * buffer's capacity. */
int IDNA_convert_from_ACE(char *name, uint32_t *size);

/* As IDNA_convert_from_ACE, for a buffer of capacity bytes. */
int IDNA_convert_from_ACE_bounded(char *name, uint32_t *size, uint32_t capacity);

struct hostent;

/* Resolves name, first as given, then through its ACE form, which is put
 * into buffer (IDNA_LOOKUP_BUFFER_SIZE bytes). An entry found through the
 * ACE form has buffer as its first alias; for an entry without aliases the
 * alias list is replaced by a list of the library's own (one per thread)
 * holding buffer alone. The entry belongs to the resolver, the buffer stays
 * the caller's. Null when both lookups fail, the conversion fails or the
 * name does not fit the buffer. */
struct hostent *IDNA_gethostbyname(char *buffer, const char *name);

/* Resolves an address and converts the entry's name from ACE into buffer
 * (IDNA_LOOKUP_BUFFER_SIZE bytes), which becomes the official name; the
 * resolver's name becomes the first alias (through a list of the library's
 * own, one per thread, when the entry has no aliases). When the conversion
 * fails the entry comes back unchanged. Null when the resolver has no entry
 * or the entry has no name. */
struct hostent *IDNA_gethostbyaddr(char *buffer, const char *address, int length, int type);

#define IDNA_LOOKUP_BUFFER_SIZE 512

#ifdef __cplusplus
}
#endif

#endif
