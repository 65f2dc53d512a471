// SPDX-License-Identifier: MIT
// Several threads convert at once, in both directions, each its own names,
// and check their own results: with the legacy functions detail::lock keeps
// the conversions to one at a time; the re-entrant ones share nothing, each
// thread in a code page of its own. Built with ThreadSanitizer (the tsan
// preset) the run also shows that nothing the conversions share is touched
// unguarded.
//
// IDNA_THREADS_SECONDS sets how long each test runs (default 1).
#include "idna.h"
#include "support/conversions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using test::from_ace;
using test::Result;
using test::to_ace;
using test::untouched;

constexpr std::size_t thread_count = 8;

std::chrono::duration<double> run_time() {
    const char *value = std::getenv("IDNA_THREADS_SECONDS");
    return std::chrono::duration<double>(value != nullptr ? std::atof(value) : 1.0);
}

std::atomic<long> trace_calls{0};

int count_trace(const char *, ...) {
    trace_calls.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// One thread's names: its own labels, its own lengths, so that a result
// that took another thread's labels or text shows.
struct Work {
    std::string name;
    std::string ace;
};

std::vector<Work> work_for(std::size_t thread, const std::string &word, const std::string &extra) {
    std::vector<Work> work;
    std::string repeated;
    for (std::size_t i = 0; i <= thread; ++i) {
        repeated += extra;
    }
    const std::string id = std::to_string(thread);
    work.push_back({"t" + id + "." + word + repeated + ".example", ""});
    work.push_back({repeated + id + word + "." + std::string(thread + 1, 'x'), ""});
    work.push_back({"plain-" + id + ".example.org", ""});
    return work;
}

// Runs thread_count threads over their work until the time is up; returns
// one text per thread with its first fault, empty when it had none.
std::vector<std::string> run_threads(const std::vector<std::vector<Work>> &work) {
    std::vector<std::string> faults(thread_count);
    std::atomic<bool> go{false};
    const auto until = std::chrono::steady_clock::now() + run_time();
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            auto fault = [&](const std::string &what) {
                if (faults[t].empty()) {
                    faults[t] = what;
                }
            };
            do {
                for (const Work &item : work[t]) {
                    const Result ace = to_ace(item.name, 512);
                    if (ace.ok != 1 || ace.name != item.ace || ace.size != item.ace.size()) {
                        fault("to ACE of " + item.name + " gave " + ace.name);
                    }
                    const Result back = from_ace(item.ace);
                    if (back.ok != 1 || back.name != item.name || back.size != item.name.size()) {
                        fault("from ACE of " + item.ace + " gave " + back.name);
                    }
                    // Failures, which record their codes under the lock.
                    const Result short_room = to_ace(item.name, 4);
                    if (short_room.ok != 0 || short_room.size != 4) {
                        fault("to ACE of " + item.name + " into 4 bytes did not fail");
                    }
                    const Result bad = from_ace("xn--bcher-kv." + item.ace);
                    if (bad.ok != 0 || bad.size != untouched) {
                        fault("from ACE of bad Punycode did not fail");
                    }
                }
            } while (std::chrono::steady_clock::now() < until);
        });
    }
    go.store(true);
    for (std::thread &thread : threads) {
        thread.join();
    }
    return faults;
}

struct ThreadsTest : testing::TestWithParam<uint16_t> {
    int32_t saved_level = idna_debug_level;
    idna_trace_hook_t saved_hook = idna_trace_hook;
    ~ThreadsTest() override {
        idna_debug_level = saved_level;
        idna_trace_hook = saved_hook;
    }
};

TEST_P(ThreadsTest, ConvertInBothDirectionsAtOnce) {
    const uint16_t code_page = GetParam();
    if (IDNA_init(code_page) != 1) {
#if defined(_WIN32)
        GTEST_SKIP() << "code page " << code_page << " is not installed here";
#else
        FAIL() << "code page " << code_page << " refused";
#endif
    }
    // Names with several labels, of which one or two need encoding.
    const std::string word = code_page == 932 ? "\x93\xfa\x96\x7b"
                                              : "b\xFC"
                                                "cher";
    const std::string extra = code_page == 932 ? "\x82\xa0\xb1" : "\xE4";

    // What each name converts to, worked out one conversion at a time.
    std::vector<std::vector<Work>> work;
    for (std::size_t t = 0; t < thread_count; ++t) {
        work.push_back(work_for(t, word, extra));
        for (Work &item : work.back()) {
            const Result ace = to_ace(item.name, 512);
            ASSERT_EQ(ace.ok, 1) << item.name;
            item.ace = ace.name;
            ASSERT_EQ(from_ace(item.ace).name, item.name);
        }
    }
    ASSERT_EQ(work[0][0].ace.find("xn--"), 3u) << work[0][0].ace;

    // Every trace point on, through a hook that only counts, so that the
    // traced paths run at once too.
    idna_debug_level = 3;
    idna_trace_hook = count_trace;
    trace_calls = 0;
    const std::vector<std::string> faults = run_threads(work);
    for (std::size_t t = 0; t < thread_count; ++t) {
        EXPECT_EQ(faults[t], "") << "thread " << t;
    }
    EXPECT_GT(trace_calls.load(), 0);
    // Read only now that the threads are done: the code of a failure of
    // the last round.
    EXPECT_TRUE(idna_last_error == IDNA_ERR_PUNYCODE_BAD_INPUT ||
                idna_last_error == IDNA_ERR_NO_ROOM)
        << idna_last_error;
}

INSTANTIATE_TEST_SUITE_P(CodePages, ThreadsTest, testing::Values(1252, 932),
                         [](const testing::TestParamInfo<uint16_t> &param) {
                             return "CP" + std::to_string(param.param);
                         });

// Each thread converts in a code page of its own with the re-entrant
// functions, all at once: its names both ways, in place and into another
// buffer, a name too long for its buffer and bad Punycode.
TEST(Reentrant, EachThreadInItsOwnCodePage) {
    struct CodePage {
        uint16_t code_page;
        const char *word;
    };
    const CodePage candidates[] = {
        {1252, "b\xFC"
               "cher"},
        {932, "\x93\xFA\x96\x7B"},
        {936, "\xB2\xE2\xCA\xD4"},
        {949, "\xC7\xD1\xB1\xB9"},
        {950, "\xB4\xFA\xB8\xD5"},
        {65001, "b\xC3\xBC"
                "cher"},
        {1255, "\xF9\xEC\xE5\xED"},
        {54936, "\x95\x32\x82\x36\x81\x30\x8A\x31"}, // U+20000 and a-umlaut in GB18030
        // In place of those a system lacks (Wine 8 lists no 65001).
        {1251, "\xEF\xF0\xE8\xEC\xE5\xF0"},
        {28591, "b\xFC"
                "cher"},
        {437, "b\x81"
              "cher"},
    };
    std::vector<CodePage> code_pages;
    for (const CodePage &candidate : candidates) {
        if (code_pages.size() < thread_count &&
            test::to_ace_r(candidate.code_page, "a").error != IDNA_ERR_BAD_CODEPAGE) {
            code_pages.push_back(candidate);
        }
    }
    ASSERT_EQ(code_pages.size(), thread_count);

    // What each name converts to, worked out one conversion at a time.
    std::vector<std::vector<Work>> work(thread_count);
    for (std::size_t t = 0; t < thread_count; ++t) {
        const uint16_t code_page = code_pages[t].code_page;
        work[t] = work_for(t, code_pages[t].word, code_pages[t].word);
        for (Work &item : work[t]) {
            const test::ResultR ace = test::to_ace_r(code_page, item.name);
            ASSERT_EQ(ace.error, IDNA_ERR_OK) << code_page << " " << item.name;
            item.ace = ace.name;
            ASSERT_EQ(test::from_ace_r(code_page, item.ace).name, item.name) << code_page;
        }
    }

    std::vector<std::string> faults(thread_count);
    std::atomic<bool> go{false};
    const auto until = std::chrono::steady_clock::now() + run_time();
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            const uint16_t code_page = code_pages[t].code_page;
            while (!go.load()) {
                std::this_thread::yield();
            }
            auto fault = [&](const std::string &what) {
                if (faults[t].empty()) {
                    faults[t] = std::to_string(code_page) + ": " + what;
                }
            };
            do {
                for (const Work &item : work[t]) {
                    for (const bool in_place : {false, true}) {
                        const test::ResultR ace =
                            test::to_ace_r(code_page, item.name, 512, in_place);
                        if (ace.error != IDNA_ERR_OK || ace.name != item.ace ||
                            ace.length != item.ace.size()) {
                            fault("to ACE of " + item.name + " gave " + ace.name);
                        }
                        const test::ResultR back =
                            test::from_ace_r(code_page, item.ace, 512, in_place);
                        if (back.error != IDNA_ERR_OK || back.name != item.name ||
                            back.length != item.name.size()) {
                            fault("from ACE of " + item.ace + " gave " + back.name);
                        }
                    }
                    const test::ResultR short_room = test::to_ace_r(code_page, item.name, 4);
                    if (short_room.error != IDNA_ERR_NO_ROOM || short_room.length != untouched) {
                        fault("to ACE of " + item.name + " into 4 bytes did not fail");
                    }
                    const test::ResultR bad =
                        test::from_ace_r(code_page, "xn--bcher-kv." + item.ace);
                    if (bad.error != IDNA_ERR_PUNYCODE_BAD_INPUT || bad.length != untouched) {
                        fault("from ACE of bad Punycode did not fail");
                    }
                }
            } while (std::chrono::steady_clock::now() < until);
        });
    }
    go.store(true);
    for (std::thread &thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < thread_count; ++t) {
        EXPECT_EQ(faults[t], "") << "thread " << t;
    }
}

} // namespace
