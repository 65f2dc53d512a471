// SPDX-License-Identifier: MIT
#include "resolve.h"

#include "idna.h"
#include "platform/net.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

struct resolver::slot {
    enum class state { queued, running, done };
    uint64_t number = 0;
    state now = state::done;
    bool ok = false;
    char name[max_line_length + 1];
    line_result result; // the converted name, then its addresses; or the reason
};

resolver::slot &resolver::at(uint64_t n) {
    return slots_[static_cast<std::size_t>(n % window_)];
}

namespace {

// Appends the addresses of name's forward lookup to the converted name in
// result, each after a tab or a space, IPv6 and IPv4 in the resolver's
// order. On failure result holds the reason.
bool look_up(const char *name, line_result &result) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM; // each address once
    addrinfo *list = nullptr;
    char words[IDNA_ERROR_TEXT_SIZE];
    int error = IDNA_getaddrinfo(name, nullptr, &hints, &list);
    if (error != 0) {
        result.set(IDNA_strerror_r(error, words, sizeof words));
        return false;
    }
    std::size_t length = result.length;
    char separator = '\t';
    for (const addrinfo *entry = list; entry != nullptr; entry = entry->ai_next) {
        char address[NI_MAXHOST];
        error = IDNA_getnameinfo(entry->ai_addr, static_cast<int>(entry->ai_addrlen), address,
                                 sizeof address, nullptr, 0, NI_NUMERICHOST);
        if (error != 0) {
            break;
        }
        const std::size_t size = std::strlen(address);
        if (size + 1 > sizeof result.text - length) {
            error = -1;
            break;
        }
        result.text[length] = separator;
        std::memcpy(result.text + length + 1, address, size);
        length += size + 1;
        separator = ' ';
    }
    freeaddrinfo(list);
    if (error != 0) {
        result.set(error < 0 ? addresses_too_long : IDNA_strerror_r(error, words, sizeof words));
        return false;
    }
    result.length = length;
    return true;
}

} // namespace

resolver::resolver(const conversion &settings, line_writer &out, unsigned jobs, bool progress,
                   bool output_on_terminal)
    : settings_(settings), out_(out), window_(2 * std::size_t{jobs}),
      slots_(std::make_unique<slot[]>(window_)),
      pending_(std::make_unique<char[]>(max_line_length + 1)), progress_(progress),
      output_on_terminal_(output_on_terminal) {
    for (unsigned i = 0; i < jobs; ++i) {
        workers_.emplace_back([this] { work(); });
    }
    writer_ = std::thread([this] { write(); });
}

resolver::~resolver() {
    finish();
}

bool resolver::convert(const void *context, std::string_view line, line_result &result) {
    const auto &self = *static_cast<const resolver *>(context);
    if (!convert_line(&self.settings_, line, result)) {
        return false;
    }
    if (line.size() > max_line_length) { // an operand; no name converts at that length
        result.set(line_too_long);
        return false;
    }
    if ((self.settings_.options & IDNA_UTS46) != 0 && self.settings_.to_ace) {
        // The name as processed is the one to look up: its ACE form.
        if (result.length > max_line_length) {
            result.set(line_too_long);
            return false;
        }
        std::memcpy(self.pending_.get(), result.text, result.length);
        self.pending_[result.length] = '\0';
        return true;
    }
    // A NUL follows line.
    std::memcpy(self.pending_.get(), line.data(), line.size() + 1);
    return true;
}

line_sink resolver::sink() {
    return {[](void *self, uint64_t number, bool ok, const line_result &result) {
                return static_cast<resolver *>(self)->put(number, ok, result);
            },
            [](void *) { return true; }, this};
}

bool resolver::put(uint64_t number, bool ok, const line_result &result) {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return read_ - written_ < window_ || write_failed_; });
    if (write_failed_) {
        return false;
    }
    slot &next = at(read_);
    next.number = number;
    next.ok = ok;
    next.result.length = result.length;
    std::memcpy(next.result.text, result.text, result.length);
    if (ok) {
        std::strcpy(next.name, pending_.get());
        next.now = slot::state::queued;
        ++read_;
        queued_.notify_one();
    } else {
        next.now = slot::state::done;
        ++read_;
        done_.notify_one();
    }
    return true;
}

void resolver::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return started_ < read_ || end_; });
        if (started_ == read_) {
            return;
        }
        slot &mine = at(started_++);
        if (mine.now != slot::state::queued) {
            continue; // failed before the lookup
        }
        mine.now = slot::state::running;
        lock.unlock();
        mine.ok = look_up(mine.name, mine.result);
        lock.lock();
        mine.now = slot::state::done;
        done_.notify_one();
    }
}

void resolver::write() {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto ready = [this] {
            return (written_ < read_ && at(written_).now == slot::state::done) ||
                   (end_ && written_ == read_);
        };
        if (!ready()) {
            // Nothing to write for now: what is buffered goes out.
            lock.unlock();
            const bool flushed = out_.flush();
            lock.lock();
            write_failed_ = write_failed_ || !flushed;
            done_.wait(lock, ready);
        }
        if (written_ == read_) {
            break;
        }
        slot &next = at(written_);
        lock.unlock();
        if (progress_width_ != 0 && (!next.ok || output_on_terminal_)) {
            show_progress(true); // the failure's message or the output takes the line
        }
        const bool wrote = out_.put(next.number, next.ok, next.result);
        lock.lock();
        write_failed_ = write_failed_ || !wrote;
        failures_ += next.ok ? 0 : 1;
        ++written_;
        freed_.notify_one();
        if (progress_) {
            show_progress(false);
        }
    }
    write_failed_ = !out_.flush() || write_failed_;
    if (progress_width_ != 0) {
        show_progress(true);
    }
}

// Writes the progress line over the last one, at most ten times a second;
// last clears it instead. Only the writer calls it.
void resolver::show_progress(bool last) {
    if (last) {
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(progress_width_), "");
        progress_width_ = 0;
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - shown_ < std::chrono::milliseconds(100)) {
        return;
    }
    shown_ = now;
    const int width =
        std::fprintf(stderr, "\ridna: %" PRIu64 " of %" PRIu64 " names done, %" PRIu64 " failed",
                     written_, read_, failures_);
    progress_width_ = width > 1 ? static_cast<std::size_t>(width - 1) : 0;
    std::fflush(stderr);
}

bool resolver::finish() {
    {
        const std::lock_guard lock(mutex_);
        end_ = true;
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
