/* SPDX-License-Identifier: MIT */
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

#include "idna_api.h"
#include "idna_version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The error codes, one line each: X(name, number, text). The enum below,
 * the texts of IDNA_strerror and IDNA_strerror_r and IDNA_ERR_END come from
 * this one list; a new code is one new line at its end. An empty text:
 * the words are the system's. */
#define IDNA_ERRORS(X)                                                                             \
    X(IDNA_ERR_OK, 0, "No error")                                                                  \
    /* a conversion ran before IDNA_init */                                                        \
    X(IDNA_ERR_NOT_INITIALISED, 1, "Not initialised")                                              \
    /* never recorded */                                                                           \
    X(IDNA_ERR_PUNYCODE_OK, 2, "No Punycode error")                                                \
    /* Punycode status + 2 */                                                                      \
    X(IDNA_ERR_PUNYCODE_BAD_INPUT, 3, "Bad Punycode input")                                        \
    X(IDNA_ERR_PUNYCODE_BIG_OUTPUT, 4, "Punycode output buf too small")                            \
    X(IDNA_ERR_PUNYCODE_OVERFLOW, 5, "Punycode arithmetic overflow")                               \
    /* the encoder gave a byte above 127: never returned, the encoder writes ASCII only */         \
    X(IDNA_ERR_PUNYCODE_RESULT, 6, "Mysterious Punycode encode result")                            \
    /* IDNA_init: not an installed, valid code page */                                             \
    X(IDNA_ERR_BAD_CODEPAGE, 7, "Illegal or no Codepage defined")                                  \
    /* the code page conversion failed; the text is the system's */                                \
    X(IDNA_ERR_SYSTEM, 8, "")                                                                      \
    /* a name of more than 8 labels */                                                             \
    X(IDNA_ERR_TOO_MANY_LABELS, 9, "Host name has more than 8 labels")                             \
    /* a label of more than 255 bytes */                                                           \
    X(IDNA_ERR_LABEL_TOO_LONG, 10, "Label longer than 255 bytes")                                  \
    /* a decoded label of more than 255 bytes */                                                   \
    X(IDNA_ERR_DECODED_TOO_LONG, 11, "Decoded label longer than 255 bytes")                        \
    /* the result does not fit the caller's buffer */                                              \
    X(IDNA_ERR_NO_ROOM, 12, "Host name does not fit in the buffer")                                \
    /* a label to encode, or a decoded label, holds a control character */                         \
    X(IDNA_ERR_CONTROL_CHARACTER, 13, "Label holds a control character")                           \
    /* the options of an _ex call: an unknown bit, or a check without IDNA_UTS46 */                \
    X(IDNA_ERR_BAD_OPTIONS, 14, "Unknown or inconsistent options")                                 \
    /* UTS #46: a disallowed character (also by the STD3 rules) */                                 \
    X(IDNA_ERR_DISALLOWED, 15, "Host name holds a disallowed character")                           \
    /* UTS #46: an "xn--" label that is not valid Punycode of a valid label */                     \
    X(IDNA_ERR_INVALID_ACE, 16, "Invalid ACE label")                                               \
    /* UTS #46 CheckHyphens */                                                                     \
    X(IDNA_ERR_HYPHENS, 17, "Label breaks the hyphen rules")                                       \
    /* UTS #46: a label starts with a combining mark */                                            \
    X(IDNA_ERR_LEADING_MARK, 18, "Label starts with a combining mark")                             \
    /* UTS #46 CheckJoiners (RFC 5892 CONTEXTJ) */                                                 \
    X(IDNA_ERR_JOINERS, 19, "Label breaks the joiner rules")                                       \
    /* UTS #46 CheckBidi (RFC 5893) */                                                             \
    X(IDNA_ERR_BIDI, 20, "Label breaks the bidi rules")                                            \
    /* UTS #46 VerifyDnsLength: an empty label other than the root */                              \
    X(IDNA_ERR_EMPTY_LABEL, 21, "Host name has an empty label")                                    \
    /* UTS #46 VerifyDnsLength: a label over 63 or a name over 253 bytes */                        \
    X(IDNA_ERR_DNS_LENGTH, 22, "Host name or label too long for the DNS")                          \
    /* UTS #46: the name does not fit the conversion's working storage */                          \
    X(IDNA_ERR_NAME_TOO_LONG, 23, "Host name too long to process")                                 \
    /* IDNA_display_new: the C library's heap has no room */                                       \
    X(IDNA_ERR_NO_MEMORY, 24, "Out of memory")                                                     \
    /* IDNA2008: a code point that RFC 5892 makes DISALLOWED */                                    \
    X(IDNA_ERR_IDNA2008_DISALLOWED, 25, "Label holds a character that IDNA2008 disallows")         \
    /* IDNA2008: a code point unassigned in the library's version of Unicode */                    \
    X(IDNA_ERR_UNASSIGNED, 26, "Label holds an unassigned code point")                             \
    /* IDNA2008: a CONTEXTO code point outside its context (RFC 5892 A.3 to A.9) */                \
    X(IDNA_ERR_CONTEXTO, 27, "Label breaks a contextual rule")                                     \
    /* IDNA2008: a U-label that is not in NFC */                                                   \
    X(IDNA_ERR_NOT_NFC, 28, "Label is not in NFC")                                                 \
    /* IDNA2008 registration: the A-labels and the U-labels given are not the same name */         \
    X(IDNA_ERR_FORMS_DIFFER, 29, "A-labels and U-labels do not match")

#define IDNA_ERROR_ENUMERATOR_(name, number, text) name = number,
/* IDNA_ERR_END is one past the last code. Later versions may add codes:
 * a caller treats any code it does not know as a failure. */
enum idna_error { IDNA_ERRORS(IDNA_ERROR_ENUMERATOR_) IDNA_ERR_END };
#undef IDNA_ERROR_ENUMERATOR_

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
extern IDNA_DATA int32_t idna_debug_level;          /* starts at 0 */
extern IDNA_DATA idna_trace_hook_t idna_trace_hook; /* starts as printf */
extern IDNA_DATA int32_t idna_last_error;           /* an idna_error; starts at IDNA_ERR_OK */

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
 * A trailing dot is dropped. A label that holds a control character (C0,
 * DEL, C1) is refused with IDNA_ERR_CONTROL_CHARACTER. */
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
 *   IDNA_ERR_CONTROL_CHARACTER  (to ACE) a label holds a C0 or C1 control
 *                               character or DEL, whether it would be
 *                               encoded or pass unchanged; (from ACE) a
 *                               label decodes to one
 *   IDNA_ERR_NO_ROOM            the result does not fit in capacity bytes
 */
IDNA_API int32_t IDNA_convert_to_ACE_r(uint32_t code_page, const char *name, char *out,
                                       uint32_t capacity, uint32_t *length);
IDNA_API int32_t IDNA_convert_from_ACE_r(uint32_t code_page, const char *name, char *out,
                                         uint32_t capacity, uint32_t *length);

/* ---- Conversions with options -----------------------------------------
 *
 * IDNA_convert_to_ACE_ex and IDNA_convert_from_ACE_ex keep the contract of
 * the re-entrant conversions above (buffers, in place or apart, any thread,
 * no IDNA_init, no lock, no trace, no heap, the error returned) and take
 * options, an OR of the bits below. Options 0 is exactly
 * IDNA_convert_to_ACE_r and IDNA_convert_from_ACE_r. A call of these, of
 * their _info forms, of IDNA_display_name or of IDNA_register_ex takes at
 * most 32 KiB of stack.
 *
 * IDNA_EXACT, alone or with any other bits: a character the code page
 * cannot write as itself fails the call with IDNA_ERR_SYSTEM instead of
 * becoming the code page's replacement character ('?'). A character that
 * the code page writes as a canonical equivalent, which reads back as the
 * same text in NFC (1258's Vietnamese letters as a base letter and a tone
 * mark, 1255's presentation forms as a letter and its points), is written
 * so, with or without the option. A label that passes unchanged must be
 * well-formed in the code page, or the call fails with IDNA_ERR_SYSTEM. It
 * changes only the way back of the conversion without IDNA_UTS46: the way
 * to ACE takes the name exactly anyway (a byte that is no character of the
 * code page fails it), and IDNA_UTS46 is always exact. Without it the
 * re-entrant and legacy conversions keep the replacement.
 *
 * IDNA_UTS46 applies Unicode's IDNA Compatibility Processing (UTS #46,
 * Unicode 17.0.0; IDNA_unicode_version tells): to ACE is its ToASCII, from
 * ACE its ToUnicode. The name
 * is taken from the code page as a whole, mapped (IdnaMappingTable.txt),
 * normalised to NFC, cut into labels at U+002E (to which the ideographic
 * and fullwidth full stops map), every "xn--" label (in any case) decoded
 * and validated, and every label checked as the check bits ask. To ACE a
 * label with a character beyond ASCII becomes "xn--" and its Punycode in
 * lower case; from ACE the name is written in the code page, and a
 * character the code page cannot write exactly fails the call with
 * IDNA_ERR_SYSTEM: it never becomes '?'. A final dot is kept. The limits
 * of 8 labels and 255 bytes do not apply: names of up to
 * IDNA_UTS46_MAX_INPUT bytes whose mapping takes up to
 * IDNA_UTS46_MAX_MAPPED code points are processed, longer ones refused
 * with IDNA_ERR_NAME_TOO_LONG; only capacity bounds the result. The check
 * bits are valid only with IDNA_UTS46; IDNA_UTS46 alone turns every check
 * off. IDNA_UTS46_DEFAULT is UTS #46's conformance setting, the one to
 * use for host names.
 *
 * Since UTS #46 of Unicode 16.0, IDNA_STD3_RULES checks only the ASCII
 * characters of the mapped and normalised name (a-z, 0-9 and the hyphen
 * pass): U+2260 is valid, U+2474, which maps to "(1)", is not; and
 * IDNA_VERIFY_DNS_LENGTH refuses a final dot (an empty root label) on the
 * way to ACE, which it kept before. IDNA_IGNORE_INVALID_PUNYCODE keeps an
 * "xn--" label whose Punycode does not decode as it is, without a fault
 * (the validity criteria, which refuse any ACE label, are not applied to
 * it); an empty one, or one with a character beyond ASCII, is still
 * refused.
 *
 * IDNA_UTS46_URL is the URL Standard's domain parser when it is not
 * strict: these exact bits (with IDNA_EXACT beside them or not) give, on
 * the way to ACE, a name of ASCII characters alone back in lower case as
 * it is, whatever ToASCII says of its "xn--" labels (the web has such
 * names: xn--8i7caa decodes to fullwidth letters, which UTS #46 maps),
 * and any other name through ToASCII with CheckBidi and CheckJoiners; the
 * result then fails with IDNA_ERR_EMPTY_LABEL when it is empty, and with
 * IDNA_ERR_DISALLOWED when it holds a forbidden domain code point (space
 * # % / : < > ? @ [ \ ] ^ | and the controls). From ACE they are the
 * standard's "domain to Unicode", which gives the name back as it came
 * where it finds a fault: this call fails with that fault instead, and
 * the caller may show the name as it came. To have the "xn--" labels of
 * an ASCII name validated too, add IDNA_IGNORE_INVALID_PUNYCODE (which
 * changes nothing for a name that decodes) or use other check bits, such
 * as IDNA_UTS46 | IDNA_CHECK_BIDI | IDNA_CHECK_JOINERS |
 * IDNA_VERIFY_DNS_LENGTH.
 *
 * IDNA_SAFE_DISPLAY, from ACE only and only with IDNA_UTS46 (else
 * IDNA_ERR_BAD_OPTIONS, to ACE too): the name as it may be shown to a
 * reader. Each label is shown decoded only when it is safe to show, else
 * in its ACE form in lower case (the label as mapped when it was an "xn--"
 * label, "xn--" and the Punycode of its code points when it was not, an
 * ASCII label as mapped); the other labels are not affected and the call
 * succeeds. The rules judge each label as UTS #46 leaves it (mapped, in
 * NFC) on the data of UTS #39 (Unicode Security Mechanisms) of Unicode
 * 17.0.0: IdentifierStatus.txt, IdentifierType.txt and confusables.txt,
 * where a character's skeleton is what its NFD becomes when each code
 * point is replaced by its prototype there. A label that is ASCII alone is
 * its own ACE form and is always shown. A label is kept in ACE form when:
 *   - it fails a check of UTS #46 that the options ask for (its error is
 *     then not the call's), or the code page cannot write it exactly;
 *   - identifier status: it holds a code point that is not Allowed in
 *     IdentifierStatus.txt (UTS #39 section 3.1); of ASCII only a-z, 0-9
 *     and the hyphen count as Allowed;
 *   - nothing invisible: it holds a Default_Ignorable code point
 *     (IdentifierType.txt), white space, or a character that draws as
 *     blank: one whose name calls it a blank or a filler (U+2800 BRAILLE
 *     PATTERN BLANK, U+3164 HANGUL FILLER, U+FFA0), or whose skeleton is a
 *     space or Default_Ignorable. ZWNJ and ZWJ, which IdentifierStatus.txt
 *     does not allow, are shown only where RFC 5892 appendix A.1 and A.2
 *     allow them (after a virama; ZWNJ between joining letters), whatever
 *     the check bits: Persian and the Indic scripts need them there;
 *   - scripts: they go beyond UTS #39's Highly Restrictive level, judged on
 *     Script_Extensions with Common and Inherited going with any script:
 *     one script, or Latin + Han + Hiragana + Katakana, Latin + Han +
 *     Bopomofo, or Latin + Han + Hangul;
 *   - whole-script look-alikes: it is written in one script other than
 *     Latin (apart from characters of Common and Inherited), and each of
 *     its letters has the skeleton of an Allowed Latin character or of a
 *     Common one other than a digit (Cyrillic "аррӏе", Armenian "ցօօց",
 *     Cherokee "ᎪᏢᏢᏞᎬ"; a letter that reads as a digit is the digit rule's,
 *     so that "банк" is a word) or reads as a Latin
 *     small capital (Cyrillic к т н в, Greek κ τ), unless the name's zone
 *     vouches for the script: its last label that is not empty is shown
 *     decoded and is either an internationalised top-level domain of that
 *     script that the Public Suffix List's ICANN section holds ("рф",
 *     "ελ", "հայ", "გე") or a country-code zone whose registry takes names
 *     in it: ru su by bg kz kg mk rs ua mn tj for Cyrillic, gr for Greek,
 *     am for Armenian, ge for Georgian (the countries that write the
 *     script). No other label vouches, the label itself least of all:
 *     xn--80ak6aa92e.com ("аррӏе.com"), www.xn--80ak6aa92e and
 *     xn--80ak6aa92e.xn--80ak6aa92e stay in ACE form, xn--80ak6aa92e.xn--p1ai
 *     ("аррӏе.рф") is shown;
 *   - mixed-script confusables: it mixes Latin with Han, Hiragana,
 *     Katakana, Hangul or Bopomofo, and a character of those scripts is
 *     such a look-alike (U+3007 in "g〇〇gle", whose skeleton is that of O);
 *   - marks: in its NFD a nonspacing mark comes twice on one base, more
 *     than 8 come on one base, or U+0307 (dot above) comes on i, j, ı, ȷ or
 *     Cyrillic і, ј (UTS #39 section 5.4);
 *   - digits: it mixes digits of different decimal systems, or it is made
 *     only of digits and characters whose skeleton is that of a digit, o
 *     or l ("৪৪৪", Bengali fours that read as eights);
 *   - kana: ノ ン ソ ゾ (which read as / and Latin letters) stand between two
 *     characters that are not Japanese (Han, Hiragana, Katakana), ー after a
 *     character that is not kana or at the start, or ・ next to Latin
 *     ("paypalノlogin").
 * A listed top-level domain as the name's last label is shown whenever
 * the checks of UTS #46 and the code page let it: the root zone's rules for
 * labels (ICANN's Label Generation Rules) vet it already, and no rule
 * above applies to it. IDNA_display_name adds the names a caller protects
 * (see below).
 * What no rule without a list can catch: a look-alike within one script
 * that is a word of its own (Latin "paypaı" with the Turkish dotless i,
 * "googlé" with an accent, which Allowed letters write), a whole-script
 * look-alike under its own script's zone ("аррӏе.рф"), look-alikes whose
 * letters the data does not pair (Cyrillic soft sign for b), and ASCII
 * look-alikes ("rn" for "m", "paypa1"), which no IDN policy sees.
 * Protected names catch the first two for the names a caller chooses.
 * Faults that are not about one label still fail the call: a control
 * character in the name as given (an "xn--" label that decodes to one is
 * that label's fault), an empty label with IDNA_VERIFY_DNS_LENGTH, the
 * working storage, the code page, the room.
 *
 * Returns IDNA_ERR_OK or the first error found:
 *   IDNA_ERR_BAD_OPTIONS        an unknown bit, a check bit without
 *                               IDNA_UTS46, or IDNA_SAFE_DISPLAY without
 *                               it or to ACE
 *   IDNA_ERR_BAD_CODEPAGE       the code page is one IDNA_init refuses
 *   IDNA_ERR_SYSTEM             a character the code page cannot convert
 *   IDNA_ERR_NAME_TOO_LONG      the name does not fit the working storage
 *                               (an ACE form may be longer than the name
 *                               it came from, and longer than the storage)
 *   IDNA_ERR_CONTROL_CHARACTER  a C0 or C1 control character or DEL, in the
 *                               name or in a decoded label
 *   IDNA_ERR_DISALLOWED         a disallowed character, also by the STD3
 *                               rules with IDNA_STD3_RULES; (IDNA_UTS46_URL,
 *                               to ACE) a forbidden domain code point in
 *                               the result
 *   IDNA_ERR_INVALID_ACE        an "xn--" label that is not the valid
 *                               Punycode of a valid, non-ASCII label in
 *                               NFC, or with nothing after the prefix
 *   IDNA_ERR_HYPHENS            (IDNA_CHECK_HYPHENS) "--" in places 3 and
 *                               4, or a label that starts or ends with "-"
 *   IDNA_ERR_LEADING_MARK       a label starts with a combining mark
 *   IDNA_ERR_JOINERS            (IDNA_CHECK_JOINERS) a ZWNJ or ZWJ outside
 *                               the contexts of RFC 5892 appendix A.1, A.2
 *   IDNA_ERR_BIDI               (IDNA_CHECK_BIDI) a label breaks a rule of
 *                               RFC 5893 section 2 in a bidi domain name
 *   IDNA_ERR_EMPTY_LABEL        (IDNA_VERIFY_DNS_LENGTH) an empty label
 *                               other than a final root label, and to
 *                               ACE that one too; (IDNA_UTS46_URL, to
 *                               ACE) an empty result
 *   IDNA_ERR_DNS_LENGTH         (IDNA_VERIFY_DNS_LENGTH, to ACE) a label of
 *                               more than 63 bytes or a name of more than
 *                               253
 *   IDNA_ERR_NO_ROOM            the result does not fit in capacity bytes
 * and without IDNA_UTS46 the codes of the re-entrant conversions.
 */
#define IDNA_UTS46 0x0001u                   /* UTS #46 processing: map, normalise, validate */
#define IDNA_TRANSITIONAL 0x0002u            /* Transitional_Processing: map the deviations too */
#define IDNA_STD3_RULES 0x0004u              /* UseSTD3ASCIIRules */
#define IDNA_CHECK_HYPHENS 0x0008u           /* CheckHyphens */
#define IDNA_CHECK_BIDI 0x0010u              /* CheckBidi */
#define IDNA_CHECK_JOINERS 0x0020u           /* CheckJoiners */
#define IDNA_VERIFY_DNS_LENGTH 0x0040u       /* VerifyDnsLength */
#define IDNA_EXACT 0x0080u                   /* no replacement character: fail instead */
#define IDNA_SAFE_DISPLAY 0x0100u            /* from ACE: unsafe labels kept in ACE form */
#define IDNA_IGNORE_INVALID_PUNYCODE 0x0200u /* IgnoreInvalidPunycode */
#define IDNA_IDNA2008 0x0800u                /* IDNA2008's checks (RFC 5891 to 5893) */
#define IDNA_REGISTRATION 0x1000u            /* with IDNA_IDNA2008: registration, not lookup */
#define IDNA_UTS46_DEFAULT                                                                         \
    (IDNA_UTS46 | IDNA_STD3_RULES | IDNA_CHECK_HYPHENS | IDNA_CHECK_BIDI | IDNA_CHECK_JOINERS |    \
     IDNA_VERIFY_DNS_LENGTH)
#define IDNA_UTS46_URL (IDNA_UTS46 | IDNA_CHECK_BIDI | IDNA_CHECK_JOINERS)

/* The working storage of IDNA_UTS46: the bytes of a name taken, and the
 * code points its mapping may take. */
#define IDNA_UTS46_MAX_INPUT 1024
#define IDNA_UTS46_MAX_MAPPED 4096

IDNA_API int32_t IDNA_convert_to_ACE_ex(uint32_t code_page, uint32_t options, const char *name,
                                        char *out, uint32_t capacity, uint32_t *length);
IDNA_API int32_t IDNA_convert_from_ACE_ex(uint32_t code_page, uint32_t options, const char *name,
                                          char *out, uint32_t capacity, uint32_t *length);

/* ---- Where and why a conversion failed -------------------------------
 *
 * IDNA_convert_to_ACE_info and IDNA_convert_from_ACE_info are
 * IDNA_convert_to_ACE_ex and IDNA_convert_from_ACE_ex (the same arguments,
 * the same result in out and *length, the same code returned, the same
 * contract: any thread, no lock, no heap) that also tell, in *info, where in
 * name and why a call failed. info null: exactly the _ex call.
 *
 * The caller sets info->size to sizeof(struct IDNA_info) (the struct of its
 * header); the library writes only the members that lie wholly within that
 * many bytes, so that a later version may add members at the end and a
 * program built against this header still gets these. A size below
 * IDNA_INFO_MIN_SIZE (size and error) fails the call with
 * IDNA_ERR_BAD_OPTIONS, with nothing converted and nothing written to
 * *info, out or *length.
 *
 * Offsets and lengths count bytes of name as given, in its code page (from
 * ACE: of the ACE name). On success error is IDNA_ERR_OK, label, code_point
 * and code_point_offset are IDNA_INFO_NONE, label_offset and label_length
 * 0, status empty and reason IDNA_REASON_NONE. On failure:
 *   error              the code the call returns
 *   label              the index of the label at fault, counted from 0; the
 *                      labels are those of the name as taken from the code
 *                      page, cut at every character that is or maps to a
 *                      full stop (U+002E, and with IDNA_UTS46 U+3002,
 *                      U+FF0E and U+FF61);
 *                      IDNA_INFO_NONE for a fault of the whole name (no
 *                      room, the options, the code page, the working
 *                      storage, a name too long for the DNS)
 *   label_offset, label_length
 *                      the label's bytes in name (0 and 0 without a label)
 *   code_point         the code point at fault, where there is one: the
 *                      character as name holds it, or (code_point_offset
 *                      IDNA_INFO_NONE) one of a decoded ACE label or of the
 *                      mapped name; else IDNA_INFO_NONE
 *   code_point_offset  the byte offset in name of that character, or of the
 *                      first byte that is no character of the code page;
 *                      IDNA_INFO_NONE where name holds no such character
 *   status             with IDNA_UTS46, UTS #46's status code of the rule
 *                      broken, as its conformance file IdnaTestV2.txt names
 *                      them, NUL-terminated: "P4" (an ACE label that does
 *                      not decode, decodes to ASCII alone or holds a
 *                      character beyond ASCII), "V1" (not in NFC), "V2"
 *                      ("--" in places 3 and 4), "V3" (a hyphen first or
 *                      last), "V4" (a decoded label in ACE form), "V6" (a
 *                      combining mark first), "V7" (a character whose
 *                      status is not valid), "U1" (an ASCII character that
 *                      the STD3 rules refuse), "B1" to "B6" (RFC 5893's
 *                      rules 1 to 6), "C1" (ZWNJ), "C2" (ZWJ), "A4_1" (a
 *                      name over 253 bytes), "A4_2" (to ACE: an empty label
 *                      or one over 63 bytes), "X4_2" (from ACE: an empty
 *                      label); later versions may name others of that
 *                      file. Empty when no rule of UTS #46 is at fault
 *                      (the reason then tells, or the code alone)
 *   reason             what failed outside UTS #46's rules, or besides
 *                      them, one of the IDNA_REASON_ values below: the
 *                      code page's faults, a control character (which the
 *                      library refuses in every setting; with IDNA_UTS46
 *                      status tells "V7" for a C1 control and, with
 *                      IDNA_STD3_RULES, "U1" for the others), and the
 *                      conversion without IDNA_UTS46's; IDNA_REASON_NONE
 *                      where status or the code alone tells (IDNA2008's
 *                      rules, no room)
 *
 * Returns what the _ex call returns, or IDNA_ERR_BAD_OPTIONS for a size
 * below IDNA_INFO_MIN_SIZE. Since 1.3.0. */
#define IDNA_INFO_NONE 0xFFFFFFFFu

/* Reasons outside UTS #46's rules. */
#define IDNA_REASON_NONE 0             /* status tells, or the code alone */
#define IDNA_REASON_BAD_BYTE 1         /* bytes that are no character of the code page */
#define IDNA_REASON_UNWRITABLE 2       /* (from ACE) a code point the code page lacks */
#define IDNA_REASON_CONTROL 3          /* a control character (C0, DEL, C1) */
#define IDNA_REASON_TOO_MANY_LABELS 4  /* (without IDNA_UTS46) the label is the ninth */
#define IDNA_REASON_LABEL_TOO_LONG 5   /* (without IDNA_UTS46) a label over 255 bytes */
#define IDNA_REASON_BAD_PUNYCODE 6     /* (without IDNA_UTS46) an ACE label that does not decode */
#define IDNA_REASON_DECODED_TOO_LONG 7 /* (without IDNA_UTS46) its decoded form over 255 bytes */

struct IDNA_info {
    uint32_t size; /* set by the caller: sizeof(struct IDNA_info) */
    int32_t error;
    uint32_t label;
    uint32_t label_offset;
    uint32_t label_length;
    uint32_t code_point;
    uint32_t code_point_offset;
    int32_t reason;
    char status[8];
};

/* The bytes of size and error: the least size the library takes. */
#define IDNA_INFO_MIN_SIZE 8u

IDNA_API int32_t IDNA_convert_to_ACE_info(uint32_t code_page, uint32_t options, const char *name,
                                          char *out, uint32_t capacity, uint32_t *length,
                                          struct IDNA_info *info);
IDNA_API int32_t IDNA_convert_from_ACE_info(uint32_t code_page, uint32_t options, const char *name,
                                            char *out, uint32_t capacity, uint32_t *length,
                                            struct IDNA_info *info);

/* ---- Safe display with protected names --------------------------------
 *
 * Some spoofs no rule of IDNA_SAFE_DISPLAY can tell from a real word:
 * "googlé.com", "paypaı.com" with the Turkish dotless i, "аррӏе.рф" under
 * its own script's zone. A caller who knows the names to guard (brands, its
 * own domains) protects them: IDNA_display_name then keeps in ACE form
 * every label that passes for a protected name's label without being it.
 *
 * IDNA_display_new takes count names (NUL-terminated, in the code page;
 * 0: the system's ANSI code page), such as "google.com" or "paypal", each
 * processed as UTS #46 does (mapped, in NFC, "xn--" labels decoded; a
 * final dot is dropped), and computes the skeleton of each label once:
 * UTS #39's skeleton (each code point of the label's NFD replaced by its
 * prototype in confusables.txt) with every nonspacing mark left out, so
 * that "googlé" and "gοogle" (Greek omicron) have the skeleton of "google".
 * names may be null when count is 0; else it and each name must not be.
 * It allocates one block from the C library's heap (malloc) and returns
 * it, or null with the reason in *error (when error is not null):
 *   IDNA_ERR_BAD_CODEPAGE       the code page is one IDNA_init refuses
 *   IDNA_ERR_SYSTEM             a name holds a byte the code page cannot
 *                               convert
 *   IDNA_ERR_NAME_TOO_LONG      a name of more than IDNA_UTS46_MAX_INPUT
 *                               bytes or more than 128 labels, or one that
 *                               does not fit the working storage
 *   IDNA_ERR_EMPTY_LABEL        a name that is empty or has an empty label
 *   IDNA_ERR_CONTROL_CHARACTER, _DISALLOWED, _INVALID_ACE, _LEADING_MARK
 *                               a name that UTS #46 processing refuses
 *   IDNA_ERR_NO_MEMORY          the heap has no room
 * On success *error is IDNA_ERR_OK. The object is read-only once built:
 * any number of threads may use it at once. IDNA_display_free gives it
 * back (null is ignored); no call may use it then.
 *
 * IDNA_display_name is IDNA_convert_from_ACE_ex with IDNA_SAFE_DISPLAY
 * (added to options, which must hold IDNA_UTS46, else
 * IDNA_ERR_BAD_OPTIONS), with its contract (no heap, no lock, any thread,
 * out in place or apart, the same errors), and with the names of display
 * (null: none) protected: wherever a run of the name's labels has, label
 * by label, the skeletons of a protected name's labels, each label of the
 * run that is not that name's label is kept in ACE form. With the name
 * "apple" protected, xn--80ak6aa92e.xn--p1ai ("аррӏе.рф") stays in ACE
 * form, "apple.рф" is shown; with "google.com", "googlé.com" stays, and
 * "googlé.de" stays only if "google" is protected too.
 */
typedef struct IDNA_display IDNA_display;

IDNA_API IDNA_display *IDNA_display_new(uint32_t code_page, const char *const *names,
                                        uint32_t count, int32_t *error);
IDNA_API void IDNA_display_free(IDNA_display *display);
IDNA_API int32_t IDNA_display_name(const IDNA_display *display, uint32_t code_page,
                                   uint32_t options, const char *name, char *out, uint32_t capacity,
                                   uint32_t *length);

/* ---- IDNA2008 -----------------------------------------------------------
 *
 * IDNA_IDNA2008 checks a name as IDNA2008 has it (RFC 5890 to 5893), as
 * registries and DNS servers check names; UTS #46, which browsers and
 * resolvers apply, accepts many names that it refuses: symbols and emoji
 * (U+2665, U+1F600), and characters whose context RFC 5892 restricts.
 *
 * Lookup (RFC 5891 section 5). With IDNA_UTS46 (and any of its bits),
 * UTS #46 maps and checks the name first and IDNA2008 then checks its
 * Unicode form; without it nothing is mapped, and the name must already
 * be in U-label form (no capitals, NFC, only the full stop U+002E between
 * labels). Each label with a code point beyond ASCII, or an A-label
 * decoded, must be a U-label:
 *   - in NFC;
 *   - every code point PVALID by RFC 5892's derived property (Unicode
 *     17.0.0's Idna2008.txt), or CONTEXTJ or CONTEXTO and in the context
 *     of its rule of RFC 5892 appendix A: ZWNJ (A.1) and ZWJ (A.2) as
 *     IDNA_CHECK_JOINERS has them; U+00B7 between two 'l' (A.3); U+0375
 *     before a Greek letter (A.4); U+05F3 and U+05F4 after a Hebrew one
 *     (A.5, A.6); U+30FB in a label with Hiragana, Katakana or Han (A.7);
 *     Arabic-Indic digits U+0660..0669 and extended ones U+06F0..06F9 not
 *     both in a label (A.8, A.9);
 *   - no hyphen at its start or end, none in both its third and fourth
 *     places; no combining mark first;
 *   - its A-label at most 63 bytes (with IDNA_UTS46: as
 *     IDNA_VERIFY_DNS_LENGTH has it, to ACE);
 * and in a name with a right-to-left label every label keeps the bidi
 * rules of RFC 5893 (as IDNA_CHECK_BIDI). An A-label, in any case, must
 * decode to such a U-label and that must encode back to the same A-label
 * (letters compared in lower case). ASCII labels that are not A-labels are
 * no IDNA labels: lookup leaves them as they are (without IDNA_UTS46) or
 * as UTS #46 made them. The checks are made in the order of RFC 5891
 * section 4.2 (NFC, the code points, hyphens, leading mark, the rules of
 * appendix A, the bidi rules); the first label's fault is returned.
 *
 * Registration (RFC 5891 section 4): IDNA_IDNA2008 | IDNA_REGISTRATION
 * (with IDNA_EXACT or not, never with IDNA_UTS46) takes the name as a
 * registry receives it, mapping nothing: a U-label not in NFC is refused
 * with IDNA_ERR_NOT_NFC, one with capitals with
 * IDNA_ERR_IDNA2008_DISALLOWED (capitals are DISALLOWED); every label
 * must be a U-label, an A-label or an ASCII label of letters, digits and
 * hyphens within the hyphen rules, and the lengths of the DNS apply (as
 * IDNA_VERIFY_DNS_LENGTH: 63 bytes a label, 253 the name, no empty label,
 * to ACE no final dot). To ACE the result is the name to register, ASCII
 * in lower case; from ACE its U-labels.
 *
 * IDNA_IDNA2008 goes with both directions, not with IDNA_SAFE_DISPLAY;
 * IDNA_REGISTRATION only with it. Codes besides those of UTS #46:
 *   IDNA_ERR_IDNA2008_DISALLOWED  a DISALLOWED code point; in registration
 *                                 an ASCII label with other than letters,
 *                                 digits and hyphens
 *   IDNA_ERR_UNASSIGNED           an UNASSIGNED code point
 *   IDNA_ERR_CONTEXTO             a CONTEXTO code point out of its context
 *   IDNA_ERR_JOINERS              a CONTEXTJ code point out of its context
 *   IDNA_ERR_NOT_NFC              a U-label not in NFC
 *   IDNA_ERR_HYPHENS, IDNA_ERR_LEADING_MARK, IDNA_ERR_BIDI  as above
 *   IDNA_ERR_INVALID_ACE          an A-label that does not decode to a
 *                                 U-label or does not encode back to itself
 *   IDNA_ERR_EMPTY_LABEL          (without IDNA_UTS46) an empty label but a
 *                                 final root label
 *   IDNA_ERR_DNS_LENGTH           an A-label over 63 bytes
 */

/* Registration of a name given in both forms, as a registry may receive
 * it: u_name in the code page (its labels U-labels, A-labels or ASCII) and
 * a_name (A-labels or ASCII), either null when only the other is given,
 * not both (IDNA_ERR_BAD_OPTIONS). Each is checked as IDNA_convert_to_ACE_ex
 * with IDNA_IDNA2008 | IDNA_REGISTRATION checks it, and with both their
 * ACE forms must be the same name, else IDNA_ERR_FORMS_DIFFER. The ACE
 * form to register goes into out, NUL-terminated (capacity bytes), its
 * length into *length; out may be u_name or a_name. Re-entrant as the _ex
 * conversions. */
IDNA_API int32_t IDNA_register_ex(uint32_t code_page, const char *u_name, const char *a_name,
                                  char *out, uint32_t capacity, uint32_t *length);

/* A buffer of this size holds every text IDNA_strerror_r writes. */
#define IDNA_ERROR_TEXT_SIZE 256

/* Writes the words for code, NUL-terminated, into buffer (at most size
 * bytes) and returns buffer; safe in any thread at any time. code is an
 * idna_error or a lookup error number (see IDNA_getaddrinfo); other codes
 * give "Unknown" and the number. For IDNA_ERR_SYSTEM the words are the
 * system's text for the calling thread's last system error, as a failed
 * re-entrant conversion in this thread left it (ask before other system
 * calls replace it; the call itself leaves it as it was), without the line
 * end that the system's texts end with: no text of IDNA_strerror_r ends
 * with one. A text longer than size - 1 bytes is not cut: buffer then holds
 * the empty string (and nothing is written when size is 0). */
IDNA_API const char *IDNA_strerror_r(int32_t code, char *buffer, uint32_t size);

/* The name of an error code's constant, "IDNA_ERR_BIDI" for IDNA_ERR_BIDI:
 * constant text, safe in any thread at any time. Null for a number that is
 * no idna_error (IDNA_ERR_END, the lookups' error numbers, any other). Since
 * 1.3.0. */
IDNA_API const char *IDNA_err_name(int32_t code);

/* ---- Lookups of both address families --------------------------------
 *
 * The system's getaddrinfo and getnameinfo (Winsock 2's on Windows, the C
 * library's elsewhere) with the host name in the code page set by
 * IDNA_init. Arguments, hints, flags (AI_*, NI_*) and the address list are
 * the system's: include <ws2tcpip.h> or <netdb.h> to use them, and on
 * Windows start Winsock (WSAStartup) first, as for the system's calls.
 *
 * Both return 0 on success, else one error number:
 *   1..13  an idna_error: the conversion between the code page and ACE
 *          failed (as IDNA_convert_to_ACE_r and IDNA_convert_from_ACE_r
 *          tell it; IDNA_ERR_NOT_INITIALISED when a name needs converting
 *          before IDNA_init), or IDNA_ERR_NO_ROOM as said below.
 *   the resolver's failure as the Winsock number of the Windows calls, on
 *   both builds (Winsock's name for it, and the C library's EAI_ codes
 *   that the POSIX build reports as it):
 *   11001  WSAHOST_NOT_FOUND   EAI_NONAME    host not found
 *   11002  WSATRY_AGAIN        EAI_AGAIN     no answer for now (the name
 *                                            server failed or is down)
 *   11003  WSANO_RECOVERY      EAI_FAIL, EAI_SYSTEM and any other
 *   11004  WSANO_DATA          EAI_NODATA, EAI_ADDRFAMILY  the host has no
 *                                            address of the family asked for
 *   10022  WSAEINVAL           EAI_BADFLAGS  bad flags
 *   10044  WSAESOCKTNOSUPPORT  EAI_SOCKTYPE  bad socket type
 *   10047  WSAEAFNOSUPPORT     EAI_FAMILY    bad address family or length
 *   10109  WSATYPE_NOT_FOUND   EAI_SERVICE   service unknown for the type
 *   10055  WSAENOBUFS          EAI_MEMORY    out of memory (Winsock's own
 *                                            EAI_MEMORY, 8, would read as
 *                                            IDNA_ERR_SYSTEM, so both builds
 *                                            report 10055 instead)
 *   10014  WSAEFAULT           EAI_OVERFLOW  the service buffer is too small
 *   10093  WSANOTINITIALISED   (Windows only) Winsock was not started
 *   Windows may return other Winsock numbers of its own; they pass
 *   unchanged. IDNA_strerror_r gives the words for all of these.
 *
 * Threads: any number of threads may call them at once. They take no lock,
 * keep no state, allocate nothing themselves and leave idna_last_error
 * alone; they share only what IDNA_init writes (the code page and whether
 * it has run), which they read, so IDNA_init must not run meanwhile. Any
 * other sharing is the system resolver's.
 */
struct addrinfo;
struct sockaddr;

/* Resolves name as given and, when that fails with 11001..11004 and the
 * name holds a byte of 0x80 or above, its ACE form. name may be null for a
 * service alone. On success *result receives the system's list, which the
 * caller frees with the system's freeaddrinfo; on failure *result is left
 * as it was.
 *
 * With AI_CANONNAME in hints the canonical name (on the first entry) is
 * given in the code page: the converted name is written over the
 * resolver's ACE text, within the bytes that text and its NUL take, so
 * that freeaddrinfo frees it as its own. In a single-byte code page it
 * always fits. In a multi-byte one (932, UTF-8) the local form can be the
 * longer: then the lookup fails with IDNA_ERR_NO_ROOM and frees the list,
 * rather than give a name cut or left in ACE form. A canonical name
 * without an ACE label is left as the resolver gave it. */
IDNA_API int IDNA_getaddrinfo(const char *name, const char *service, const struct addrinfo *hints,
                              struct addrinfo **result);

/* Resolves address (as the system's getnameinfo) and writes the host name,
 * converted from ACE into the code page, NUL-terminated, into host (at
 * most host_size bytes). A name that does not fit is never cut: the call
 * fails with IDNA_ERR_NO_ROOM. On any failure host is left as it was;
 * nothing is ever written past host_size. A name without an ACE label
 * (also an address given as text, NI_NUMERICHOST or no name found without
 * NI_NAMEREQD) is given as the resolver wrote it. host null or host_size 0
 * asks for no host name; service and service_size go to the system
 * unchanged. */
IDNA_API int IDNA_getnameinfo(const struct sockaddr *address, int address_length, char *host,
                              uint32_t host_size, char *service, uint32_t service_size, int flags);

/* ---- Version ---------------------------------------------------------- */

/* The version of the library the program runs with, as
 * IDNA_VERSION_NUMBER and IDNA_VERSION_STRING give it for the header. */
IDNA_API uint32_t IDNA_version_number(void);
IDNA_API const char *IDNA_version(void);

/* The version of Unicode whose data the library's tables (UTS #46's
 * mapping, NFC, the bidi, joiner and script properties) come from, as
 * "17.0.0"; never null, a constant text of the library's. */
IDNA_API const char *IDNA_unicode_version(void);

#ifdef __cplusplus
}
#endif

#endif
