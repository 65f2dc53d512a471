// SPDX-License-Identifier: MIT
// Tests of the idna command's output writer: lines made ahead come out as
// the same lines put one by one would, and after a failed write nothing is
// written or reported any more.

#include "common/line_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct recorded {
    std::string written;
    std::vector<std::string> writes; // each call's bytes
    std::vector<std::pair<uint64_t, std::string>> failures;
    int writes_allowed = 1 << 30; // writes that succeed before they fail
};

line_io recording(recorded &record, bool terminal) {
    return {[](void *, char *, std::size_t) -> std::ptrdiff_t { return 0; },
            [](void *context, const char *bytes, std::size_t size) {
                auto &r = *static_cast<recorded *>(context);
                if (r.writes_allowed-- <= 0) {
                    return false;
                }
                r.written.append(bytes, size);
                r.writes.emplace_back(bytes, size);
                return true;
            },
            [](void *context, uint64_t number, std::string_view reason) {
                static_cast<recorded *>(context)->failures.emplace_back(number, reason);
            },
            &record, terminal};
}

// Lines 1 to count, every third one failed, as put gives them and as
// put_lines gives them made ahead: the same writes, and with a write that
// fails, the same failures reported before it.
TEST(LineWriter, LinesMadeAheadAsLinesPutOneByOne) {
    for (const bool terminal : {false, true}) {
        for (const std::size_t count : {0u, 1u, 7u, 5000u, 30000u}) {
            for (const int writes_allowed : {1 << 30, 0, 1, 2}) {
                SCOPED_TRACE(testing::Message() << "terminal " << terminal << ", " << count
                                                << ", writes allowed " << writes_allowed);
                recorded one_by_one;
                recorded ahead;
                one_by_one.writes_allowed = writes_allowed;
                ahead.writes_allowed = writes_allowed;
                const line_io one_io = recording(one_by_one, terminal);
                const line_io ahead_io = recording(ahead, terminal);
                const auto one = std::make_unique<line_writer>(one_io);
                const auto made = std::make_unique<line_writer>(ahead_io);
                const auto result = std::make_unique<line_result>();
                std::string lines;
                std::vector<std::string> reasons;
                std::vector<failed_line> failures;
                reasons.reserve(count);
                bool put_all = true;
                for (std::size_t i = 0; i < count; ++i) {
                    const bool ok = i % 3 != 0;
                    const std::string text = (ok ? "name-" : "reason ") + std::to_string(i);
                    result->set(text);
                    put_all = put_all && one->put(i + 1, ok, *result);
                    lines += (ok ? text : "") + "\n";
                    if (!ok) {
                        reasons.push_back(text);
                        failures.push_back({i + 1, lines.size(), reasons.back()});
                    }
                }
                EXPECT_EQ(made->put_lines(lines, failures.data(), failures.size()), put_all);
                EXPECT_EQ(made->flush(), one->flush());
                EXPECT_EQ(ahead.writes, one_by_one.writes);
                EXPECT_EQ(ahead.failures, one_by_one.failures);
                EXPECT_EQ(made->any_failed(), one->any_failed());
                if (writes_allowed == 1 << 30) {
                    EXPECT_TRUE(put_all);
                    EXPECT_EQ(ahead.written, lines);
                    EXPECT_EQ(ahead.failures.size(), failures.size());
                    if (terminal) {
                        // Each failed line is out before its failure is reported.
                        EXPECT_GE(ahead.writes.size(), failures.size());
                    }
                }
            }
        }
    }
}

TEST(LineWriter, NothingAfterAFailedWrite) {
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(testing::Message() << "terminal " << terminal);
        recorded record;
        record.writes_allowed = 0;
        const line_io io = recording(record, terminal);
        const auto out = std::make_unique<line_writer>(io);
        const auto result = std::make_unique<line_result>();
        result->set("first");
        EXPECT_EQ(out->put(1, true, *result), !terminal);
        EXPECT_FALSE(out->flush());
        EXPECT_TRUE(out->write_failed());
        result->set("a reason");
        EXPECT_FALSE(out->put(2, false, *result));
        const failed_line failure{3, 1, "another reason"};
        EXPECT_FALSE(out->put_lines("\n", &failure, 1));
        EXPECT_FALSE(out->flush());
        EXPECT_TRUE(record.written.empty());
        EXPECT_TRUE(record.failures.empty());
    }
}

} // namespace
