/* SPDX-License-Identifier: MIT */
/* Run inside the Debian root with GNU libidn's library loaded before
 * everything else (LD_PRELOAD): libidn defines a punycode_encode and a
 * punycode_decode of its own, with other parameter types. This program,
 * linked against libidna.so.1, must still call the codec of libidna.so.1,
 * which its references reach through the version node IDNA_1. It checks
 * that the preloaded library is there and wins a lookup without a version,
 * that its own references lead into libidna.so.1, and that the codec it
 * calls writes our 32-bit counts: an RFC 3492 sample, with a guard after
 * the length. */
#define _GNU_SOURCE
#include <idna.h>
#include <punycode.h>

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

static void check(int ok, const char *what) {
    printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    failures += !ok;
}

/* The file of the shared object that holds address, or "". */
static const char *object_of(const void *address) {
    Dl_info info;
    return address != NULL && dladdr(address, &info) != 0 && info.dli_fname != NULL ? info.dli_fname
                                                                                    : "";
}

/* The address of a function as dladdr and dlvsym take it. */
#define ADDRESS_OF(function, address)                                                              \
    do {                                                                                           \
        __typeof__(&function) pointer_ = &function;                                                \
        memcpy(&(address), &pointer_, sizeof(address));                                            \
    } while (0)

int main(int argc, char **argv) {
    const char *preloaded = argc > 1 ? argv[1] : "libidn.so.12";
    const char *names[] = {"punycode_encode", "punycode_decode"};
    void *ours[2];
    ADDRESS_OF(punycode_encode, ours[0]);
    ADDRESS_OF(punycode_decode, ours[1]);
    for (int i = 0; i < 2; ++i) {
        char what[160];
        const char *unversioned = object_of(dlsym(RTLD_DEFAULT, names[i]));
        snprintf(what, sizeof what, "%s without a version is the preloaded one: %s", names[i],
                 unversioned);
        check(strstr(unversioned, preloaded) != NULL, what);
        const char *bound = object_of(ours[i]);
        snprintf(what, sizeof what, "this program's %s is in libidna.so.1: %s", names[i], bound);
        check(strstr(bound, "libidna.so.1") != NULL, what);
        snprintf(what, sizeof what, "%s@IDNA_1 is this program's", names[i]);
        check(dlvsym(RTLD_DEFAULT, names[i], "IDNA_1") == ours[i], what);
    }

    /* (L) 3<nen>B<gumi><kinpachi><sensei>, without case flags */
    const uint32_t input[] = {0x33, 0x5E74, 0x42, 0x7D44, 0x91D1, 0x516B, 0x5148, 0x751F};
    char text[64];
    struct {
        uint32_t length;
        uint32_t guard;
    } out = {sizeof text, 0xA5A5A5A5u};
    check(punycode_encode(8, input, NULL, &out.length, text) == PUNYCODE_SUCCESS &&
              out.length == 24 && memcmp(text, "3B-ww4c5e180e575a65lsy2b", 24) == 0,
          "punycode_encode gives RFC 3492's sample L");
    check(out.guard == 0xA5A5A5A5u, "punycode_encode wrote a 32-bit length");
    uint32_t decoded[16];
    out.length = 16;
    check(punycode_decode(24, text, &out.length, decoded, NULL) == PUNYCODE_SUCCESS &&
              out.length == 8 && memcmp(decoded, input, sizeof input) == 0 &&
              out.guard == 0xA5A5A5A5u,
          "punycode_decode gives the code points back");
    return failures == 0 ? 0 : 1;
}
