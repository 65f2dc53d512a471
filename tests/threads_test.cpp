// Several threads convert at once, in both directions, each its own names,
// and check their own results: idna_lock keeps the shared label table and
// conversion buffers to one conversion at a time. Built with
// ThreadSanitizer (the tsan preset) the run also shows that nothing the
// conversions share is touched outside the lock.
//
// IDNA_THREADS_SECONDS sets how long each code page runs (default 1).
#include "idna.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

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

struct Result {
    int ok;
    std::string name;
    uint32_t size;
};

constexpr uint32_t untouched = 0xDEADBEEF;

Result to_ace(const std::string &name, uint32_t capacity) {
    std::string buffer = name;
    buffer.resize(std::max<std::size_t>(capacity, name.size() + 1));
    uint32_t size = capacity;
    const int ok = IDNA_convert_to_ACE(buffer.data(), &size);
    return {ok, ok == 1 ? buffer.c_str() : "", size};
}

Result from_ace(const std::string &name) {
    std::string buffer = name;
    buffer.resize(512);
    uint32_t size = untouched;
    const int ok = IDNA_convert_from_ACE_bounded(buffer.data(), &size, 512);
    return {ok, ok == 1 ? buffer.c_str() : "", size};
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

} // namespace
