// SPDX-License-Identifier: MIT
#include "threaded_line_loop.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Bytes read at once, as run_line_loop reads them.
constexpr std::size_t chunk = 65536;

// Input lines and, once worked on, their output lines. Each block has
// cache lines of its own: a thread appends to one block's output while
// others append to the next one's.
struct alignas(64) block {
    enum class state { free, filled, working, done };

    // Whole lines, each with its LF but the last line of the input; or, for
    // a long line, the first max_line_length bytes of one line longer than
    // that. The room for a NUL after the last line follows.
    std::unique_ptr<char[]> input = std::make_unique<char[]>(max_line_length + chunk + 1);
    std::size_t size = 0;
    bool long_line = false;
    bool nul = false; // a long line holds a NUL byte
    // The last block of the lines that one read completes: the output is
    // flushed after it, where the loop of one thread flushes before it
    // reads again, so that both write and report the same lines.
    bool flush_after = true;

    // The output lines, and the failures among them with their line's index
    // in the block and their reason's place in reasons.
    struct failure {
        uint64_t index;
        std::size_t end;
        std::size_t reason;
        std::size_t reason_length;
    };
    std::string lines;
    std::string reasons;
    std::vector<failure> failures;
    uint64_t count = 0; // lines

    state now = state::free;
};

class threaded_loop {
  public:
    threaded_loop(const line_io &io, line_writer &out, line_work work, const void *context,
                  unsigned threads, uint64_t first)
        : io_(io), out_(out), work_(work), context_(context), window_(2 * std::size_t{threads}),
          blocks_(std::make_unique<block[]>(window_)), number_(first) {
        for (unsigned i = 0; i < threads; ++i) {
            workers_.emplace_back([this] { work_on_blocks(); });
        }
        writer_ = std::thread([this] { write_blocks(); });
    }

    ~threaded_loop() { stop(); }

    loop_end run() {
        block *current = next_block();
        for (;;) {
            if (current == nullptr) { // writing failed
                stop();
                return loop_end::write_failed;
            }
            char *const into = skipping_ ? skipped_.get() : current->input.get() + current->size;
            const std::ptrdiff_t got = io_.read(io_.context, into, chunk);
            if (got < 0) {
                stop();
                return out_.write_failed() ? loop_end::write_failed : loop_end::read_failed;
            }
            if (got == 0) {
                break;
            }
            current = skipping_ ? skip(current, static_cast<std::size_t>(got))
                                : take(current, static_cast<std::size_t>(got));
        }
        // The last line, without a line end.
        if (skipping_ || current->size > 0) {
            current->long_line = skipping_;
            submit(current);
        }
        return stop() ? loop_end::done : loop_end::write_failed;
    }

  private:
    // The block of a sequence number.
    block &at(uint64_t sequence) { return blocks_[static_cast<std::size_t>(sequence % window_)]; }

    // The block to fill after those filled so far and the one being filled,
    // once it is free; null once writing failed.
    block *next_block() {
        const uint64_t wanted = taken_++;
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return wanted - written_ < window_ || write_failed_; });
        if (write_failed_) {
            return nullptr;
        }
        block &next = at(wanted);
        next.size = 0;
        next.long_line = false;
        next.nul = false;
        return &next;
    }

    void submit(block *full, bool flush_after = true) {
        {
            const std::lock_guard lock(mutex_);
            full->flush_after = flush_after;
            full->now = block::state::filled;
            ++filled_;
        }
        queued_.notify_one();
    }

    // The got bytes read after the current block's bytes: its whole lines
    // go to work, the start of the unfinished one to the next block. One
    // too long to keep is skipped to its end, its start kept.
    block *take(block *current, std::size_t got) {
        char *const data = current->input.get();
        char *const end = data + current->size + got;
        // The last LF, looked for from the end: lines are short.
        const char *lf = end;
        while (lf > data + current->size && lf[-1] != '\n') {
            --lf;
        }
        lf = lf > data + current->size ? lf - 1 : nullptr;
        if (lf == nullptr) {
            current->size += got;
            if (current->size > max_line_length) {
                start_skipping(current, data, current->size);
            }
            return current;
        }
        block *next = next_block();
        if (next == nullptr) {
            return nullptr;
        }
        const char *const rest = lf + 1;
        const auto left = static_cast<std::size_t>(end - rest);
        if (left > max_line_length) {
            std::memcpy(next->input.get(), rest, max_line_length);
            start_skipping(next, rest, left);
        } else {
            std::memcpy(next->input.get(), rest, left);
            next->size = left;
        }
        current->size = static_cast<std::size_t>(rest - data);
        submit(current);
        return next;
    }

    // current holds the start of a line longer than max_line_length, of
    // which bytes[0..size) have been read.
    void start_skipping(block *current, const char *bytes, std::size_t size) {
        skipping_ = true;
        current->size = max_line_length;
        current->nul = std::memchr(bytes, '\0', size) != nullptr;
        if (skipped_ == nullptr) {
            skipped_ = std::make_unique<char[]>(chunk);
        }
    }

    // The got bytes read of a long line's rest, and what follows its end.
    block *skip(block *current, std::size_t got) {
        const char *const bytes = skipped_.get();
        const auto *lf = static_cast<const char *>(std::memchr(bytes, '\n', got));
        const std::size_t part = lf == nullptr ? got : static_cast<std::size_t>(lf - bytes);
        current->nul = current->nul || std::memchr(bytes, '\0', part) != nullptr;
        if (lf == nullptr) {
            return current;
        }
        skipping_ = false;
        current->long_line = true;
        // The lines after it that this read completes, if any, follow in
        // the next block before the output is flushed.
        const std::size_t left = got - part - 1;
        submit(current, std::memchr(lf + 1, '\n', left) == nullptr);
        block *next = next_block();
        if (next == nullptr) {
            return nullptr;
        }
        std::memcpy(next->input.get(), lf + 1, left);
        return left == 0 ? next : take(next, left);
    }

    // Works on the next filled block until there are none and the input
    // has ended.
    void work_on_blocks() {
        line_result result;
        std::unique_lock lock(mutex_);
        for (;;) {
            queued_.wait(lock, [this] { return started_ < filled_ || ended_; });
            if (started_ == filled_) {
                return;
            }
            block &mine = at(started_++);
            mine.now = block::state::working;
            lock.unlock();
            work_on(mine, result);
            lock.lock();
            mine.now = block::state::done;
            done_.notify_one();
        }
    }

    void work_on(block &lines, line_result &result) const {
        lines.lines.clear();
        lines.reasons.clear();
        lines.failures.clear();
        lines.count = 0;
        const auto put = [&](bool ok) {
            if (ok) {
                lines.lines.append(result.text, result.length);
            }
            lines.lines += '\n';
            if (!ok) {
                lines.failures.push_back(
                    {lines.count, lines.lines.size(), lines.reasons.size(), result.length});
                lines.reasons.append(result.text, result.length);
            }
            ++lines.count;
        };
        if (lines.long_line) {
            long_line_outcome(lines.input.get(), lines.nul, work_, context_, result);
            put(false);
            return;
        }
        char *at = lines.input.get();
        char *const end = at + lines.size;
        while (at < end) {
            auto *lf =
                static_cast<char *>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            char *const line_end = lf != nullptr ? lf : end;
            put(line_outcome(at, static_cast<std::size_t>(line_end - at), work_, context_, result));
            at = line_end + 1;
        }
    }

    // Writes the blocks in input order as their work is done, flushed
    // where the loop of one thread flushes: after the lines of each read.
    // So a failed write stops the output and the reports of failed lines
    // at the same line as there.
    void write_blocks() {
        std::vector<failed_line> failures;
        std::unique_lock lock(mutex_);
        for (;;) {
            done_.wait(lock, [this] {
                return (written_ < filled_ && at(written_).now == block::state::done) ||
                       (ended_ && written_ == filled_);
            });
            if (written_ == filled_) {
                break;
            }
            block &next = at(written_);
            lock.unlock();
            bool wrote = false;
            if (!out_.write_failed()) {
                failures.clear();
                for (const block::failure &failure : next.failures) {
                    failures.push_back({number_ + failure.index, failure.end,
                                        std::string_view(next.reasons)
                                            .substr(failure.reason, failure.reason_length)});
                }
                wrote = out_.put_lines(next.lines, failures.data(), failures.size()) &&
                        (!next.flush_after || out_.flush());
            }
            number_ += next.count;
            lock.lock();
            write_failed_ = write_failed_ || !wrote;
            next.now = block::state::free;
            ++written_;
            freed_.notify_one();
        }
        const bool flushed = out_.flush();
        write_failed_ = write_failed_ || !flushed;
        freed_.notify_one();
    }

    // Ends the threads once every block filled is written; false when
    // writing failed.
    bool stop() {
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
        }
        queued_.notify_all();
        done_.notify_all();
        for (std::thread &worker : workers_) {
            worker.join();
        }
        workers_.clear();
        if (writer_.joinable()) {
            writer_.join();
        }
        return !write_failed_;
    }

    const line_io &io_;
    line_writer &out_;
    line_work work_;
    const void *context_;
    const std::size_t window_;
    std::unique_ptr<block[]> blocks_;
    uint64_t number_; // of the next line to write; the writer's
    // The reader's: blocks it has taken to fill, whether it skips the rest
    // of a long line, and that rest as read.
    uint64_t taken_ = 0;
    bool skipping_ = false;
    std::unique_ptr<char[]> skipped_;

    std::mutex mutex_;
    std::condition_variable queued_; // a block to work on, or the end
    std::condition_variable done_;   // the next block to write is done, or the end
    std::condition_variable freed_;  // a block is free again, or writing failed
    uint64_t filled_ = 0;            // blocks handed to work
    uint64_t started_ = 0;           // blocks a thread has taken
    uint64_t written_ = 0;           // blocks written
    bool ended_ = false;
    bool write_failed_ = false;

    std::vector<std::thread> workers_;
    std::thread writer_;
};

} // namespace

loop_end run_line_loop_in_threads(const line_io &io, line_writer &out, line_work work,
                                  const void *context, unsigned threads, uint64_t first) {
    const auto loop =
        std::make_unique<threaded_loop>(io, out, work, context, threads > 0 ? threads : 1, first);
    return loop->run();
}
