/* SPDX-License-Identifier: MIT */
/* Uses the installed library from C99, every public function of it: the
 * codec on a sample string of RFC 3492, its failure statuses, a conversion
 * in both directions with the legacy, the re-entrant and the UTS #46
 * functions, the error texts and names, the lookups (on addresses, which
 * need no name server), the library's variables (written here, read by the
 * library, and the other way round) and the version of the headers against
 * the library's. Linked without the C++ runtime, it shows that the library
 * needs none. */
#if !defined(_WIN32)
#define _POSIX_C_SOURCE 200112L /* getaddrinfo in strict C99 */
#endif

#include <idna.h>
#include <punycode.h>

#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

static int failures = 0;

static void check(int ok, const char *what) {
    if (!ok) {
        printf("FAILED: %s\n", what);
        ++failures;
    }
}

static int hook_calls = 0;

static int count_calls(const char *format, ...) {
    (void)format;
    ++hook_calls;
    return 0;
}

int main(void) {
    /* (L) 3<nen>B<gumi><kinpachi><sensei>, with its case annotation */
    const uint32_t input[] = {0x33, 0x5E74, 0x42, 0x7D44, 0x91D1, 0x516B, 0x5148, 0x751F};
    const unsigned char flags[] = {0, 0, 1, 0, 0, 0, 0, 0};
    char text[64];
    uint32_t length = sizeof text;
    check(punycode_encode(8, input, flags, &length, text) == PUNYCODE_SUCCESS && length == 24 &&
              memcmp(text, "3B-ww4c5e180e575a65lsy2b", 24) == 0,
          "encode sample L");

    uint32_t decoded[64];
    unsigned char decoded_flags[64];
    length = 64;
    check(punycode_decode(24, "3B-ww4c5e180e575a65lsy2b", &length, decoded, decoded_flags) ==
                  PUNYCODE_SUCCESS &&
              length == 8 && memcmp(decoded, input, sizeof input) == 0 &&
              memcmp(decoded_flags, flags, sizeof flags) == 0,
          "decode sample L");

    length = 5;
    check(punycode_decode(8, "bcher-kv", &length, decoded, NULL) == PUNYCODE_BAD_INPUT &&
              length == 5,
          "decode of a truncated number");
    length = 8;
    check(punycode_decode(9, "ww902716b", &length, decoded, NULL) == PUNYCODE_OVERFLOW &&
              length == 8,
          "decode overflow");
    length = 3;
    check(punycode_encode(3, (const uint32_t[]){'a', 'b', 'c'}, NULL, &length, text) ==
                  PUNYCODE_BIG_OUTPUT &&
              length == 3,
          "encode without room");

    char name[64] = "X.B\xFC"
                    "cher.Y";
    uint32_t size = sizeof name;
    check(IDNA_init(1252) == 1, "IDNA_init(1252)");
    check(IDNA_convert_to_ACE(name, &size) == 1 && strcmp(name, "X.xn--bcher-kva.Y") == 0 &&
              size == 17,
          "to ACE");
    check(IDNA_convert_from_ACE(name, &size) == 1 &&
              strcmp(name, "X.b\xFC"
                           "cher.Y") == 0 &&
              size == 10,
          "from ACE");
    check(strcmp(IDNA_strerror(IDNA_ERR_BAD_CODEPAGE), "Illegal or no Codepage defined") == 0,
          "IDNA_strerror");

    /* The library sees this program's hook and level and leaves its error
     * where this program reads it. */
    check(idna_trace_hook != NULL && idna_debug_level == 0 && idna_last_error == IDNA_ERR_OK,
          "the variables' first values");
    idna_trace_hook = count_calls;
    idna_debug_level = 2;
    strcpy(name, "b\xFC"
                 "cher");
    size = sizeof name;
    /* two lines at level 2, the codec's and the conversion's summary */
    check(IDNA_convert_to_ACE(name, &size) == 1 && hook_calls == 4,
          "trace lines through the program's hook");
    idna_debug_level = 0;
    hook_calls = 0;
    strcpy(name, "a.b.c.d.e.f.g.h.i");
    size = sizeof name;
    check(IDNA_convert_to_ACE(name, &size) == 0 && idna_last_error == IDNA_ERR_TOO_MANY_LABELS,
          "idna_last_error after a name of 9 labels");
    check(hook_calls == 0, "no trace at level 0");
    idna_trace_hook = printf;

    check(IDNA_version_number() == IDNA_VERSION_NUMBER, "IDNA_version_number()");
    check(strcmp(IDNA_version(), IDNA_VERSION_STRING) == 0, "IDNA_version()");
    check(IDNA_VERSION_NUMBER ==
              IDNA_VERSION_MAJOR * 10000 + IDNA_VERSION_MINOR * 100 + IDNA_VERSION_PATCH,
          "the version macros agree");

    char ace[64];
    check(IDNA_convert_to_ACE_r(1252,
                                "b\xFC"
                                "cher.example",
                                ace, sizeof ace, &length) == IDNA_ERR_OK &&
              strcmp(ace, "xn--bcher-kva.example") == 0 && length == 21,
          "re-entrant to ACE");
    check(IDNA_convert_from_ACE_r(1252, ace, ace, sizeof ace, &length) == IDNA_ERR_OK &&
              strcmp(ace, "b\xFC"
                          "cher.example") == 0 &&
              length == 14,
          "re-entrant from ACE, in place");
    char words[IDNA_ERROR_TEXT_SIZE];
    check(IDNA_convert_to_ACE_r(1, "a", ace, sizeof ace, &length) == IDNA_ERR_BAD_CODEPAGE &&
              strcmp(IDNA_strerror_r(IDNA_ERR_BAD_CODEPAGE, words, sizeof words),
                     "Illegal or no Codepage defined") == 0,
          "re-entrant refusal and its words");

    check(IDNA_default_codepage() != 0, "IDNA_default_codepage()");
    /* From ACE where the result is longer than the ACE name. */
    char bounded[64] = "xn--r8jz45g";
    size = 0;
    check(IDNA_init(932) == 1 &&
              IDNA_convert_from_ACE_bounded(bounded, &size, sizeof bounded) == 1 &&
              strcmp(bounded, "\x97\xe1\x82\xa6") == 0 && size == 4,
          "from ACE, bounded");
    check(IDNA_init(1252) == 1, "IDNA_init(1252) again");

    /* UTS #46: mapped to lower case; from ACE a label of Cyrillic, which
     * 1252 cannot write, kept in ACE form. */
    check(IDNA_convert_to_ACE_ex(1252, IDNA_UTS46_DEFAULT,
                                 "B\xDC"
                                 "CHER.Example",
                                 ace, sizeof ace, &length) == IDNA_ERR_OK &&
              strcmp(ace, "xn--bcher-kva.example") == 0 && length == 21,
          "to ACE with IDNA_UTS46_DEFAULT");
    check(IDNA_convert_from_ACE_ex(1252, IDNA_UTS46_DEFAULT | IDNA_SAFE_DISPLAY,
                                   "xn--e1afmkfd.xn--bcher-kva.de", ace, sizeof ace,
                                   &length) == IDNA_ERR_OK &&
              strcmp(ace, "xn--e1afmkfd.b\xFC"
                          "cher.de") == 0,
          "from ACE with IDNA_SAFE_DISPLAY");
    const int32_t empty =
        IDNA_convert_to_ACE_ex(1252, IDNA_UTS46_DEFAULT, "a..b", ace, sizeof ace, &length);
    check(empty == IDNA_ERR_EMPTY_LABEL && IDNA_err_name(empty) != NULL &&
              strcmp(IDNA_err_name(empty), "IDNA_ERR_EMPTY_LABEL") == 0,
          "IDNA_err_name of an _ex failure");
    check(strcmp(IDNA_err_name(IDNA_ERR_BIDI), "IDNA_ERR_BIDI") == 0 &&
              strcmp(IDNA_err_name(IDNA_ERR_OK), "IDNA_ERR_OK") == 0 &&
              IDNA_err_name(IDNA_ERR_END) == NULL && IDNA_err_name(-1) == NULL,
          "IDNA_err_name");
    /* Where and why a conversion failed: the label "7" of a bidi name (in
     * 1256, Arabic) breaks rule B1; from ACE, Cyrillic that 1252 cannot
     * write. */
    struct IDNA_info info;
    memset(&info, 0, sizeof info);
    info.size = sizeof info;
    check(IDNA_convert_to_ACE_info(1256, IDNA_UTS46_DEFAULT, "7.\xE3\xD5\xD1", ace, sizeof ace,
                                   &length, &info) == IDNA_ERR_BIDI &&
              info.error == IDNA_ERR_BIDI && info.label == 0 && info.label_offset == 0 &&
              info.label_length == 1 && info.code_point == '7' && info.code_point_offset == 0 &&
              strcmp(info.status, "B1") == 0 && info.reason == IDNA_REASON_NONE,
          "IDNA_convert_to_ACE_info");
    check(IDNA_convert_from_ACE_info(1252, IDNA_EXACT, "a.xn--e1afmkfd", ace, sizeof ace, &length,
                                     &info) == IDNA_ERR_SYSTEM &&
              info.label == 1 && info.label_offset == 2 && info.label_length == 12 &&
              info.code_point == 0x43F && info.code_point_offset == IDNA_INFO_NONE &&
              info.reason == IDNA_REASON_UNWRITABLE,
          "IDNA_convert_from_ACE_info");
    /* The system's words for a failed conversion, without a line end. */
    check(IDNA_convert_from_ACE_ex(1252, IDNA_EXACT, "xn--e1afmkfd", ace, sizeof ace, &length) ==
              IDNA_ERR_SYSTEM,
          "an exact conversion that fails");
    IDNA_strerror_r(IDNA_ERR_SYSTEM, words, sizeof words);
    check(words[0] != '\0' && strchr(words, '\n') == NULL && strchr(words, '\r') == NULL,
          "IDNA_strerror_r(IDNA_ERR_SYSTEM) without a line end");

    /* The lookups, on the loopback address. */
#if defined(_WIN32)
    WSADATA winsock;
    check(WSAStartup(MAKEWORD(2, 2), &winsock) == 0, "WSAStartup");
#endif
    char buffer[IDNA_LOOKUP_BUFFER_SIZE];
    const struct hostent *entry = IDNA_gethostbyname(buffer, "127.0.0.1");
    check(entry != NULL && entry->h_length == 4 &&
              memcmp(entry->h_addr_list[0], "\x7f\0\0\x01", 4) == 0,
          "IDNA_gethostbyname of an address");
    /* An address of the wrong length: refused before any lookup. */
    check(IDNA_gethostbyaddr(buffer, "\x7f\0\0\x01", 3, AF_INET) == NULL,
          "IDNA_gethostbyaddr refuses a short address");
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_NUMERICHOST;
    struct addrinfo *list = NULL;
    const int found = IDNA_getaddrinfo("127.0.0.1", NULL, &hints, &list);
    check(found == 0 && list != NULL && list->ai_family == AF_INET, "IDNA_getaddrinfo");
    if (found == 0) {
        char host[64];
        check(IDNA_getnameinfo(list->ai_addr, (int)list->ai_addrlen, host, sizeof host, NULL, 0,
                               NI_NUMERICHOST) == 0 &&
                  strcmp(host, "127.0.0.1") == 0,
              "IDNA_getnameinfo");
        freeaddrinfo(list);
    }
    char words_of_lookup[IDNA_ERROR_TEXT_SIZE];
    check(strcmp(IDNA_strerror_r(11001, words_of_lookup, sizeof words_of_lookup),
                 "Host not found") == 0,
          "the words of a lookup error");

    if (failures == 0) {
        puts("consumer: all checks passed");
    }
    return failures != 0;
}
