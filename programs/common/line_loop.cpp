// SPDX-License-Identifier: MIT
#include "line_loop.h"

#include <algorithm>
#include <cstring>
#include <memory>

void line_result::set(std::string_view words) {
    // The system's texts end with a line end.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r')) {
        words.remove_suffix(1);
    }
    length = std::min(words.size(), sizeof text);
    std::memcpy(text, words.data(), length);
}

bool line_writer::put(uint64_t number, bool ok, const line_result &result) {
    if (write_failed_) {
        return false;
    }
    const std::size_t length = ok ? result.length : 0;
    if (length + 1 > sizeof buffer_ - used_ && !flush()) {
        return false;
    }
    std::memcpy(buffer_ + used_, result.text, length);
    used_ += length;
    buffer_[used_++] = '\n';
    if (io_.flush_each_line && !flush()) {
        return false;
    }
    if (!ok) {
        failed_ = true;
        io_.fail(io_.context, number, result.view());
    }
    return true;
}

bool line_writer::put_lines(std::string_view lines, const failed_line *failures,
                            std::size_t count) {
    // The lines go into the buffer as put takes them one by one: it is
    // flushed before a line that does not fit, or after each line on a
    // terminal; so the writes, and the failures reported before one that
    // fails, are those of put.
    std::size_t at = 0;
    for (std::size_t i = 0; i <= count; ++i) {
        const std::size_t end = i < count ? failures[i].end : lines.size();
        while (at < end) {
            if (write_failed_) {
                return false;
            }
            // The whole lines from at on that fit the buffer (on a
            // terminal: one line).
            const std::size_t room = std::min(sizeof buffer_ - used_, end - at);
            std::size_t take = room;
            if (io_.flush_each_line || room < end - at) {
                const std::string_view part = lines.substr(at, room);
                const std::size_t lf = io_.flush_each_line ? part.find('\n') : part.rfind('\n');
                take = lf != std::string_view::npos ? lf + 1 : used_ == 0 ? room : 0;
            }
            std::memcpy(buffer_ + used_, lines.data() + at, take);
            used_ += take;
            at += take;
            if ((io_.flush_each_line || at < end) && !flush()) {
                return false;
            }
        }
        if (write_failed_) {
            return false;
        }
        if (i < count) {
            failed_ = true;
            io_.fail(io_.context, failures[i].number, failures[i].reason);
        }
    }
    return true;
}

line_sink line_writer::sink() {
    return {[](void *self, uint64_t number, bool ok, const line_result &result) {
                return static_cast<line_writer *>(self)->put(number, ok, result);
            },
            [](void *self) { return static_cast<line_writer *>(self)->flush(); }, this};
}

bool line_writer::write(const char *bytes, std::size_t size) {
    if (write_failed_) {
        return false;
    }
    write_failed_ = size != 0 && !io_.write(io_.context, bytes, size);
    return !write_failed_;
}

bool line_writer::flush() {
    const std::size_t used = used_;
    used_ = 0;
    return write(buffer_, used);
}

bool line_outcome(char *bytes, std::size_t size, line_work work, const void *context,
                  line_result &result) {
    if (size > 0 && bytes[size - 1] == '\r') {
        --size;
    }
    if (std::memchr(bytes, '\0', size) != nullptr) {
        result.set(line_has_nul);
        return false;
    }
    bytes[size] = '\0';
    return work(context, {bytes, size}, result);
}

void long_line_outcome(char *start, bool nul, line_work work, const void *context,
                       line_result &result) {
    if (nul) {
        result.set(line_has_nul);
        return;
    }
    start[max_line_length] = '\0';
    if (work(context, {start, max_line_length}, result)) {
        result.set(line_too_long);
    }
}

namespace {

constexpr std::size_t chunk = 65536;

class reader {
  public:
    reader(const line_io &io, const line_sink &out, line_work work, const void *context,
           uint64_t first)
        : io_(io), out_(out), work_(work), context_(context), number_(first) {}

    loop_end run() {
        for (;;) {
            if (!out_.flush(out_.context)) {
                return loop_end::write_failed;
            }
            // The start of an unfinished line stays in front of the chunk.
            const std::ptrdiff_t got = io_.read(io_.context, buffer_ + held_, chunk);
            if (got < 0) {
                return loop_end::read_failed;
            }
            if (got == 0) {
                break;
            }
            if (!take(held_ + static_cast<std::size_t>(got))) {
                return loop_end::write_failed;
            }
        }
        // The last line, without a line end.
        if ((skipping_ || held_ > 0) && !line(buffer_, held_)) {
            return loop_end::write_failed;
        }
        return out_.flush(out_.context) ? loop_end::done : loop_end::write_failed;
    }

  private:
    // Handles the complete lines in buffer_[0..size) and keeps the rest.
    bool take(std::size_t size) {
        char *at = buffer_;
        char *const end = buffer_ + size;
        while (char *lf =
                   static_cast<char *>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) {
            if (!line(at, static_cast<std::size_t>(lf - at))) {
                return false;
            }
            at = lf + 1;
        }
        const auto rest = static_cast<std::size_t>(end - at);
        if (skipping_) {
            skip(at, rest);
            held_ = 0;
        } else if (rest > max_line_length) {
            // Too long to be a name: keep its start for the reason, drop
            // the rest up to the line end.
            skipping_ = true;
            nul_ = std::memchr(at, '\0', max_line_length) != nullptr;
            std::memcpy(start_, at, max_line_length);
            skip(at + max_line_length, rest - max_line_length);
            held_ = 0;
        } else {
            std::memmove(buffer_, at, rest);
            held_ = rest;
        }
        return true;
    }

    void skip(const char *bytes, std::size_t size) {
        nul_ = nul_ || std::memchr(bytes, '\0', size) != nullptr;
    }

    // The line bytes[0..size), or the rest of the line being skipped.
    bool line(char *bytes, std::size_t size) {
        if (skipping_) {
            skip(bytes, size);
            skipping_ = false;
            long_line_outcome(start_, nul_, work_, context_, result_);
            return out_.put(out_.context, number_++, false, result_);
        }
        const bool ok = line_outcome(bytes, size, work_, context_, result_);
        return out_.put(out_.context, number_++, ok, result_);
    }

    const line_io &io_;
    const line_sink out_;
    line_work work_;
    const void *context_;
    uint64_t number_;
    line_result result_;
    // An unfinished line of at most max_line_length bytes, then a chunk,
    // then room for the NUL after a last line.
    char buffer_[max_line_length + chunk + 1];
    std::size_t held_ = 0;
    // The start of a line too long to keep, while its rest is skipped.
    char start_[max_line_length + 1];
    bool skipping_ = false;
    bool nul_ = false;
};

} // namespace

loop_end run_line_loop(const line_io &io, const line_sink &out, line_work work, const void *context,
                       uint64_t first) {
    // Its buffers are too large for a thread's stack.
    const auto loop = std::make_unique<reader>(io, out, work, context, first);
    return loop->run();
}
