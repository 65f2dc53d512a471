// SPDX-License-Identifier: MIT
// Every public conversion on a thread of a small stack: the library takes
// at most 32 KB of stack a call (scripts/check-stack proves it from the
// compiler's frames), so a thread of 64 KB holds any call with what the
// C library and the system use beneath it. The calls run on their long and
// hard names (the longest names taken, the longest mappings, A-labels,
// bidi names, invalid ones), in UTF-8 and in two other code pages, and must
// give there exactly what they give on the main thread. On POSIX the
// stack is a mapping of its own with an inaccessible guard far larger than
// any frame below it, so that a call that needs more crashes the suite; on
// Windows, where Wine gives every thread a megabyte at least, the whole
// stack under the thread's first frame is filled with a pattern, and what
// the calls left of it shows how deep they went, which must stay within
// the same 64 KB. The depth measured is printed on both.
#include "idna.h"
#include "punycode.h"
#include "support/conversions_ex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <sys/mman.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define IDNA_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define IDNA_TEST_SANITIZED 1
#endif

namespace {

// The thread's stack. Under the sanitizers it is larger: AddressSanitizer
// puts a red zone around every local array, and ThreadSanitizer's
// run-time takes several hundred KB of the thread's stack before the
// first conversion (the deepest point was 800 KB into it, for the
// legacy calls that take 12 KB without it). There the test checks the
// results and that no call recurses without end; the plain builds check
// the bound.
#if defined(IDNA_TEST_SANITIZED)
constexpr std::size_t stack_size = 4 * 1024 * 1024;
#else
constexpr std::size_t stack_size = 64 * 1024;
#endif

constexpr unsigned char pattern = 0xA5;

// What lies between the thread's first frame and the filled part: the
// filling function's own frame.
constexpr std::size_t margin = 4096;

// Fills [low, high) with the pattern, from the top down, so that on
// Windows each guard page is met in its turn.
__attribute__((noinline, no_sanitize_address)) void fill(unsigned char *low, unsigned char *high) {
    for (volatile unsigned char *p = high; p > low;) {
        *--p = pattern;
    }
}

// The lowest byte of [low, high) that no longer holds the pattern, high
// when all do.
__attribute__((noinline, no_sanitize_address)) unsigned char *lowest_touched(unsigned char *low,
                                                                             unsigned char *high) {
    for (volatile unsigned char *p = low; p < high; ++p) {
        if (*p != pattern) {
            return const_cast<unsigned char *>(p);
        }
    }
    return high;
}

struct Job {
    std::function<void()> work;
    unsigned char *stack_top = nullptr;    // the top of the thread's stack
    unsigned char *stack_bottom = nullptr; // the lowest byte it may use
    std::size_t depth = 0;                 // the deepest the work went, from stack_top
    bool measured = false;                 // false when the work went as deep as filled
};

void run_job(Job &job) {
    auto *const high = reinterpret_cast<unsigned char *>(
        reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - margin);
    unsigned char *const low = job.stack_bottom;
    fill(low, high);
    job.work();
    unsigned char *const touched = lowest_touched(low, high);
    job.depth = static_cast<std::size_t>(job.stack_top - touched);
    job.measured = touched > low;
}

#if defined(_WIN32)

DWORD WINAPI thread_start(void *argument) {
    Job &job = *static_cast<Job *>(argument);
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    // The lowest pages of the reservation stay reserved, as the guard of
    // the stack: the filling ends above them. Where the system gave more
    // than stack_size (Wine), all of it is filled, so that a call that went
    // deeper than stack_size shows by the depth it reached.
    job.stack_top = reinterpret_cast<unsigned char *>(high);
    job.stack_bottom = reinterpret_cast<unsigned char *>(low + 16 * 1024);
    run_job(job);
    return 0;
}

// Runs work on a thread of stack_size bytes of stack (its reservation);
// false when the thread could not be made.
bool on_small_stack(Job &job) {
    HANDLE thread = CreateThread(nullptr, stack_size, thread_start, &job,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) {
        return false;
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return true;
}

#else

void *thread_start(void *argument) {
    run_job(*static_cast<Job *>(argument));
    return nullptr;
}

// Below the stack: no frame of the library is near as large, so none
// can step over it into other memory.
constexpr std::size_t guard_size = 1024 * 1024;

bool on_small_stack(Job &job) {
    void *const mapping = mmap(nullptr, guard_size + stack_size, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) {
        return false;
    }
    auto *const base = static_cast<unsigned char *>(mapping);
    bool ran = mprotect(base, guard_size, PROT_NONE) == 0;
    // The C library keeps the thread's own data (its thread-local storage
    // among it) at the top of the stack: it counts into the depth.
    job.stack_bottom = base + guard_size;
    job.stack_top = base + guard_size + stack_size;
    pthread_attr_t attributes;
    pthread_t thread;
    ran = ran && pthread_attr_init(&attributes) == 0;
    ran = ran && pthread_attr_setstack(&attributes, base + guard_size, stack_size) == 0 &&
          pthread_create(&thread, &attributes, thread_start, &job) == 0 &&
          pthread_join(thread, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    munmap(mapping, guard_size + stack_size);
    return ran;
}

#endif

// One call's outcome: the code and the bytes written, so that the two runs
// can be compared. The buffers are not on the small stack: the library's
// use of it is what the test measures.
struct Outcome {
    int32_t error = -1;
    uint32_t length = test::untouched;
    std::string out;

    bool operator==(const Outcome &) const = default;
};

std::ostream &operator<<(std::ostream &stream, const Outcome &outcome) {
    return stream << "error " << outcome.error << ", length " << outcome.length << ", \""
                  << outcome.out << '"';
}

// The calls of one test: each fills its outcome; run on the main thread
// and then on the small stack, they must agree.
using Call = std::function<void(Outcome &)>;

constexpr uint32_t capacity = 16384;
constexpr uint32_t in_utf8 = 65001;

bool installed(uint32_t code_page) {
    platform::codepage known{};
    return platform::codepage_get(code_page, known);
}

// The code page of the names that only Unicode writes: UTF-8, or where it
// is not installed (Wine 8 lists no 65001) 1252, the names' other labels
// then in their ACE form.
uint32_t unicode_page() {
    return installed(in_utf8) ? in_utf8 : 1252;
}

// A call of an _ex conversion (or of the re-entrant one for options 0)
// into a buffer of capacity bytes that lives with the outcome.
Call call_ex(test::convert_ex convert, uint32_t code_page, uint32_t options, std::string name) {
    return [=](Outcome &outcome) {
        outcome.out.assign(capacity, '\0');
        outcome.length = test::untouched;
        outcome.error = convert(code_page, options, name.c_str(), outcome.out.data(), capacity,
                                &outcome.length);
        outcome.out.resize(outcome.error == IDNA_ERR_OK ? outcome.length : 0);
    };
}

Call call_r(test::convert_r convert, uint32_t code_page, std::string name) {
    return [=](Outcome &outcome) {
        outcome.out.assign(capacity, '\0');
        outcome.length = test::untouched;
        outcome.error =
            convert(code_page, name.c_str(), outcome.out.data(), capacity, &outcome.length);
        outcome.out.resize(outcome.error == IDNA_ERR_OK ? outcome.length : 0);
    };
}

// IDNA_display_name with the protected names of *display, which a call
// before it makes.
Call call_display(IDNA_display *const &display, uint32_t code_page, uint32_t options,
                  std::string name) {
    return [=, &display](Outcome &outcome) {
        outcome.out.assign(capacity, '\0');
        outcome.length = test::untouched;
        outcome.error = IDNA_display_name(display, code_page, options, name.c_str(),
                                          outcome.out.data(), capacity, &outcome.length);
        outcome.out.resize(outcome.error == IDNA_ERR_OK ? outcome.length : 0);
    };
}

// The legacy conversions, in place, after IDNA_init with the code page.
Call call_legacy(uint32_t code_page, bool to_ace, bool bounded, std::string name) {
    return [=](Outcome &outcome) {
        outcome.out = name;
        outcome.out.resize(capacity, '\0');
        uint32_t size = capacity;
        if (IDNA_init(static_cast<uint16_t>(code_page)) != 1) {
            outcome.error = idna_last_error;
            outcome.out.clear();
            return;
        }
        const int ok = to_ace ? IDNA_convert_to_ACE(outcome.out.data(), &size)
                       : bounded
                           ? IDNA_convert_from_ACE_bounded(outcome.out.data(), &size, capacity)
                           : IDNA_convert_from_ACE(outcome.out.data(), &size);
        outcome.error = ok == 1 ? IDNA_ERR_OK : idna_last_error;
        outcome.length = ok == 1 ? size : test::untouched;
        outcome.out.resize(ok == 1 ? size : 0);
    };
}

// An outcome not checked but against the other run.
constexpr int32_t any = INT32_MIN;

// Runs the calls on the main thread and on the small stack; each outcome
// must be the same, and the first run's codes those expected (where given
// and not any). Returns the first run's outcomes.
std::vector<Outcome> expect_same_on_small_stack(const std::vector<Call> &calls,
                                                const std::vector<int32_t> &expected = {}) {
    std::vector<Outcome> reference(calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        calls[i](reference[i]);
        if (i < expected.size() && expected[i] != any) {
            EXPECT_EQ(reference[i].error, expected[i]) << "call " << i << ": " << reference[i];
        }
    }
    std::vector<Outcome> small(calls.size());
    Job job;
    job.work = [&] {
        for (std::size_t i = 0; i < calls.size(); ++i) {
            calls[i](small[i]);
        }
    };
    EXPECT_TRUE(on_small_stack(job)) << "no thread of " << stack_size << " bytes of stack";
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(small[i], reference[i]) << "call " << i;
    }
    EXPECT_TRUE(job.measured) << "the calls went as deep as the " << stack_size
                              << " bytes of the stack";
    EXPECT_LE(job.depth, stack_size);
    std::printf("deepest: %zu of %zu bytes of stack\n", job.depth, stack_size);
    return reference;
}

// ---- The names ---------------------------------------------------------------

std::string repeat(const std::string &text, std::size_t times) {
    std::string all;
    for (std::size_t i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

// UTF-8 text in a code page; the test's names are chosen to exist in it.
std::string in(uint32_t code_page, const std::string &utf8) {
    std::string text;
    EXPECT_TRUE(test::in_code_page(code_page, utf8, text)) << code_page << ": " << utf8;
    return text;
}

// A name of IDNA_UTS46_MAX_INPUT bytes in UTF-8: 16 labels of 63 bytes
// (letters with umlauts among them), a dot after each.
std::string long_name() {
    const std::string name = repeat(repeat("b\u00fccher", 9) + ".", 16);
    EXPECT_EQ(name.size(), std::size_t{IDNA_UTS46_MAX_INPUT});
    return name;
}

// UTF-8 text in a code page, each label that the code page cannot write
// in its ACE form (the Punycode of its code points as they are).
std::string in_or_ace(uint32_t code_page, const std::string &utf8) {
    std::string text;
    if (test::in_code_page(code_page, utf8, text)) {
        return text;
    }
    std::string all;
    for (std::size_t start = 0; start <= utf8.size();) {
        const std::size_t dot = std::min(utf8.find('.', start), utf8.size());
        const std::string label = utf8.substr(start, dot - start);
        all += test::in_code_page(code_page, label, text)
                   ? text
                   : test::ace_of(test::code_points_of(label));
        if (dot < utf8.size()) {
            all += '.';
        }
        start = dot + 1;
    }
    return all;
}

// The names that UTS #46 processing finds hardest, in UTF-8.
std::vector<std::string> hard_names_utf8() {
    std::vector<std::string> names = {
        long_name(),
        // each U+FDFA maps to 18 code points: 4014 of the 4096 mapped
        repeat("\uFDFA", 223),
        // and 228 of them more than the working storage takes
        repeat("\uFDFA", 228),
        // bidi: Arabic and Hebrew labels, digits of both kinds, a label
        // that breaks the rules
        "\u0627\u0644\u0639\u0631\u0628\u064A\u0629.\u05D0\u05D1\u05D2.123.\u0661\u0662",
        "\u05D0\u05D1\u05D2a.example",
        "a\u200Cb.\u0628\u200C\u0628.\u0915\u094D\u200D\u0937",
        // invalid: bad Punycode, an empty label, hyphens, a leading mark,
        // a control character
        "xn--a.xn--zz-.xn--ls8h.a..b.-ab-.ab--c",
        "\u0301a.b\x7f",
        // capitals, full stops to map, a deviation
        "B\u00DCCHER\u3002Stra\u00DFe\uFF0E\u03C2",
    };
    // An ACE name of long A-labels: the Punycode of 16 labels of
    // non-ASCII letters, at the DNS's 63 bytes each.
    std::string ace;
    for (int i = 0; i < 16; ++i) {
        std::vector<uint32_t> letters;
        for (int k = 0; k < 19; ++k) {
            letters.push_back(0x4E00 + static_cast<uint32_t>(i * 131 + k * 7));
        }
        ace += (i > 0 ? "." : "") + test::ace_of(letters);
    }
    names.push_back(ace);
    return names;
}

// The same in the code page.
std::vector<std::string> hard_names(uint32_t code_page) {
    std::vector<std::string> names;
    for (const std::string &name : hard_names_utf8()) {
        names.push_back(in_or_ace(code_page, name));
    }
    return names;
}

// ---- The tests -----------------------------------------------------------------

// The first interface: the legacy and the re-entrant conversions, whose
// names have at most 8 labels of 255 bytes, in three code pages.
TEST(SmallStack, LegacyAndReentrantConversions) {
    // 8 labels of up to 255 bytes: the largest name these take.
    const std::string label = repeat("\u00e4\u00f6\u00fc", 42);    // 252 bytes in UTF-8
    const std::string latin = repeat("\u00e4\u00f6\u00fc", 63);    // 189 bytes in 1252
    const std::string japanese = repeat("\u65e5\u672c\u8a9e", 42); // 252 bytes in 932
    struct Name {
        uint32_t code_page;
        std::string text;
    };
    std::vector<Name> names;
    for (const uint32_t code_page : {in_utf8, 1252u, 932u}) {
        if (!installed(code_page)) {
            std::printf("code page %u not installed here\n", code_page);
            continue;
        }
        const std::string &word = code_page == in_utf8 ? label
                                  : code_page == 1252  ? latin
                                                       : japanese;
        names.push_back({code_page, in(code_page, repeat(word + ".", 7) + word)});
        names.push_back({code_page, in(code_page, (code_page == 932 ? "a\u65e5." : "a\u00e4.") +
                                                      word + "..x")});
    }
    std::vector<Call> calls;
    std::vector<int32_t> expected;
    for (const Name &name : names) {
        // to ACE, then back from the ACE form the first run gives
        Outcome ace;
        call_r(IDNA_convert_to_ACE_r, name.code_page, name.text)(ace);
        calls.push_back(call_r(IDNA_convert_to_ACE_r, name.code_page, name.text));
        calls.push_back(call_r(IDNA_convert_from_ACE_r, name.code_page, ace.out));
        calls.push_back(call_ex(IDNA_convert_to_ACE_ex, name.code_page, IDNA_EXACT, name.text));
        calls.push_back(call_ex(IDNA_convert_from_ACE_ex, name.code_page, IDNA_EXACT, ace.out));
        calls.push_back(call_legacy(name.code_page, true, false, name.text));
        calls.push_back(call_legacy(name.code_page, false, true, ace.out));
        calls.push_back(call_legacy(name.code_page, false, false, ace.out));
        // The last, in place within the ACE form's bytes, has no room for
        // the longer names in UTF-8 and 932.
        expected.insert(expected.end(), 6, IDNA_ERR_OK);
        expected.push_back(any);
    }
    // too many labels, a label too long, a label that decodes too long, a
    // control character, bad Punycode
    const std::string bad_names[] = {repeat("a.", 9) + "a", std::string(256, 'a'), "xn--ls8h.a\x01",
                                     "xn--zz-.example"};
    for (const std::string &bad : bad_names) {
        calls.push_back(call_r(IDNA_convert_to_ACE_r, 1252, bad));
        calls.push_back(call_r(IDNA_convert_from_ACE_r, 1252, bad));
    }
    expect_same_on_small_stack(calls, expected);
}

// The conversions with options: every UTS #46 check on its own, the
// option sets of the header, IDNA2008, both ways, on the hard names.
TEST(SmallStack, ConversionsWithOptions) {
    const uint32_t option_sets[] = {
        IDNA_UTS46,
        IDNA_UTS46 | IDNA_STD3_RULES,
        IDNA_UTS46 | IDNA_CHECK_HYPHENS,
        IDNA_UTS46 | IDNA_CHECK_BIDI,
        IDNA_UTS46 | IDNA_CHECK_JOINERS,
        IDNA_UTS46 | IDNA_VERIFY_DNS_LENGTH,
        IDNA_UTS46_DEFAULT,
        IDNA_UTS46_URL,
        IDNA_UTS46_DEFAULT | IDNA_TRANSITIONAL,
        IDNA_UTS46 | IDNA_IGNORE_INVALID_PUNYCODE,
        IDNA_UTS46_DEFAULT | IDNA_EXACT,
        IDNA_IDNA2008,
        IDNA_IDNA2008 | IDNA_UTS46_DEFAULT,
        IDNA_IDNA2008 | IDNA_REGISTRATION,
    };
    std::vector<Call> calls;
    const uint32_t unicode = unicode_page();
    for (const std::string &name : hard_names(unicode)) {
        for (const uint32_t options : option_sets) {
            calls.push_back(call_ex(IDNA_convert_to_ACE_ex, unicode, options, name));
            calls.push_back(call_ex(IDNA_convert_from_ACE_ex, unicode, options, name));
        }
        calls.push_back(call_ex(IDNA_convert_from_ACE_ex, unicode,
                                IDNA_UTS46_DEFAULT | IDNA_SAFE_DISPLAY, name));
    }
    // A single-byte and a double-byte code page, the names they can write.
    for (const uint32_t code_page : {1252u, 932u}) {
        const std::string word = code_page == 1252 ? "b\u00fccher" : "\u65e5\u672c\u8a9e";
        const std::string name = in(code_page, repeat(word + ".", 60) + "example");
        Outcome ace;
        call_ex(IDNA_convert_to_ACE_ex, code_page, IDNA_UTS46, name)(ace);
        EXPECT_EQ(ace.error, IDNA_ERR_OK) << code_page;
        for (const uint32_t options :
             {IDNA_UTS46, IDNA_UTS46_DEFAULT, IDNA_IDNA2008 | IDNA_UTS46}) {
            calls.push_back(call_ex(IDNA_convert_to_ACE_ex, code_page, options, name));
            calls.push_back(call_ex(IDNA_convert_from_ACE_ex, code_page, options, ace.out));
        }
        calls.push_back(call_ex(IDNA_convert_from_ACE_ex, code_page,
                                IDNA_UTS46_DEFAULT | IDNA_SAFE_DISPLAY, ace.out));
    }
    // What the first run must give, for the first option set
    // (IDNA_UTS46): the long name converts, the longest mapping fits, one
    // longer does not.
    const std::size_t per_name = std::size(option_sets) * 2 + 1;
    std::vector<int32_t> expected(per_name * 3, any);
    expected[0] = expected[1] = IDNA_ERR_OK;
    if (unicode == in_utf8) {
        expected[per_name] = expected[per_name + 1] = IDNA_ERR_OK;
        expected[per_name * 2] = expected[per_name * 2 + 1] = IDNA_ERR_NAME_TOO_LONG;
    }
    expect_same_on_small_stack(calls, expected);
}

// Display with protected names, registration, and the codec itself.
TEST(SmallStack, DisplayRegistrationAndCodec) {
    const uint32_t unicode = unicode_page();
    const std::string with_umlaut = in(unicode, "b\u00fccher.example");
    const char *const protected_names[] = {"google.com", "paypal", "apple", with_umlaut.c_str()};
    IDNA_display *display = nullptr;
    int32_t error = -1;
    std::vector<Call> calls;
    // made on the small stack too
    calls.push_back([&](Outcome &outcome) {
        IDNA_display_free(display);
        display = IDNA_display_new(unicode, protected_names, 4, &error);
        outcome.error = error;
    });
    for (std::string name : hard_names(unicode)) {
        for (const uint32_t options : {IDNA_UTS46, IDNA_UTS46_DEFAULT}) {
            calls.push_back(call_display(display, unicode, options, name));
        }
    }
    // what the protected names keep in ACE form, and what they do not
    const struct {
        const char *name;
        const char *shown;
    } spoofs[] = {
        {"xn--googl-fsa.com", "xn--googl-fsa.com"},
        {"www.xn--paypa-r4a.de", "www.xn--paypa-r4a.de"},
        {"xn--80ak6aa92e.xn--p1ai", "xn--80ak6aa92e.\u0440\u0444"},
        {"xn--bcher-kva.example", "b\u00fccher.example"},
    };
    const std::size_t first_spoof = calls.size();
    for (const auto &spoof : spoofs) {
        calls.push_back(call_display(display, unicode, IDNA_UTS46_DEFAULT, spoof.name));
    }
    // registration: both forms, one form, forms that differ
    const std::string u_name = in_or_ace(unicode, "b\u00fccher.\u65e5\u672c\u8a9e.example");
    Outcome a_name;
    call_ex(IDNA_convert_to_ACE_ex, unicode, IDNA_IDNA2008 | IDNA_REGISTRATION, u_name)(a_name);
    ASSERT_EQ(a_name.error, IDNA_ERR_OK) << a_name;
    const struct {
        const char *u;
        const char *a;
    } registrations[] = {
        {u_name.c_str(), a_name.out.c_str()},
        {u_name.c_str(), nullptr},
        {nullptr, a_name.out.c_str()},
        {u_name.c_str(), "xn--bcher-kva.example"},
    };
    for (const auto &r : registrations) {
        const std::string u = r.u != nullptr ? r.u : "", a = r.a != nullptr ? r.a : "";
        const bool has_u = r.u != nullptr, has_a = r.a != nullptr;
        calls.push_back([=](Outcome &outcome) {
            outcome.out.assign(capacity, '\0');
            outcome.length = test::untouched;
            outcome.error =
                IDNA_register_ex(unicode, has_u ? u.c_str() : nullptr, has_a ? a.c_str() : nullptr,
                                 outcome.out.data(), capacity, &outcome.length);
            outcome.out.resize(outcome.error == IDNA_ERR_OK ? outcome.length : 0);
        });
    }
    // the codec: the longest label it encodes in 4096 bytes, and back
    std::vector<uint32_t> code_points;
    for (uint32_t i = 0; i < 600; ++i) {
        code_points.push_back(i % 3 == 0 ? 'a' + i % 26 : 0x4E00 + i * 37 % 20000);
    }
    calls.push_back([=](Outcome &outcome) {
        outcome.out.assign(capacity, '\0');
        uint32_t length = capacity;
        outcome.error = punycode_encode(static_cast<uint32_t>(code_points.size()),
                                        code_points.data(), nullptr, &length, outcome.out.data());
        outcome.length = length;
        outcome.out.resize(outcome.error == PUNYCODE_SUCCESS ? length : 0);
    });
    Outcome encoded;
    calls.back()(encoded);
    ASSERT_EQ(encoded.error, PUNYCODE_SUCCESS);
    for (const std::string &text : {encoded.out, std::string("zz-") + encoded.out}) {
        calls.push_back([=](Outcome &outcome) {
            uint32_t length = capacity;
            // the output on the heap, not on the stack measured
            std::vector<uint32_t> output(capacity);
            std::vector<unsigned char> case_flags(capacity);
            outcome.error = punycode_decode(static_cast<uint32_t>(text.size()), text.data(),
                                            &length, output.data(), case_flags.data());
            outcome.length = length;
            outcome.out.clear();
            for (uint32_t i = 0; outcome.error == PUNYCODE_SUCCESS && i < length; ++i) {
                outcome.out += std::to_string(output[i]) + ",";
            }
        });
    }
    const std::vector<int32_t> expected = {IDNA_ERR_OK};
    const std::vector<Outcome> outcomes = expect_same_on_small_stack(calls, expected);
    for (std::size_t i = 0; unicode == in_utf8 && i < std::size(spoofs); ++i) {
        EXPECT_EQ(outcomes[first_spoof + i].out, spoofs[i].shown) << spoofs[i].name;
    }
    IDNA_display_free(display);
}

} // namespace
