// SPDX-License-Identifier: MIT
// The idna command's -r: each converted name followed by the addresses of
// its forward lookup, several lookups at a time, the output in input order.
#pragma once

#include "common/line_loop.h"
#include "convert.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Lookups at a time unless -j says otherwise.
inline constexpr unsigned default_lookups = 16;

inline constexpr std::string_view addresses_too_long = "Addresses do not fit in one output line";

// A line sink that resolves: put takes each line's conversion, a worker
// thread looks the name up, and a writer thread hands the outcomes to out in
// input order. At most twice jobs lines are held at a time, so memory does
// not grow with the input. While progress is set the writer keeps a
// progress line on standard error, and takes it away for each failure's
// message, and for each output line when output_on_terminal says that
// standard output shows on the same terminal. The lookup runs under IDNA_init with the
// conversion's code page, and Winsock started.
class resolver {
  public:
    resolver(const conversion &settings, line_writer &out, unsigned jobs, bool progress,
             bool output_on_terminal);
    ~resolver();

    // The line_work for resolving, context a resolver: converts the line
    // as convert_line does and keeps it for the put that follows.
    static bool convert(const void *context, std::string_view line, line_result &result);

    // Queues the line; waits while all slots are taken. False once writing
    // has failed.
    bool put(uint64_t number, bool ok, const line_result &result);
    // This resolver as the loop's sink; its flush does nothing, since the
    // writer writes as the answers come.
    line_sink sink();
    // Waits for every queued line to be written; false when writing failed.
    bool finish();

  private:
    struct slot;
    // The slot of line n (counted from 0).
    slot &at(uint64_t n);
    void work();
    void write();
    void show_progress(bool last);

    const conversion &settings_;
    line_writer &out_;
    const std::size_t window_;
    std::unique_ptr<slot[]> slots_;
    std::unique_ptr<char[]> pending_; // the line of the last convert
    bool progress_;
    bool output_on_terminal_;
    std::size_t progress_width_ = 0; // of the progress line on the terminal, 0: none
    std::chrono::steady_clock::time_point shown_;

    std::mutex mutex_;
    std::condition_variable queued_; // a slot to look up, or the end
    std::condition_variable done_;   // the next slot to write is done, or the end
    std::condition_variable freed_;  // a slot is free again
    uint64_t read_ = 0;              // lines queued
    uint64_t started_ = 0;           // lines a worker has taken
    uint64_t written_ = 0;           // lines written
    uint64_t failures_ = 0;
    bool end_ = false;
    bool write_failed_ = false;

    std::vector<std::thread> workers_;
    std::thread writer_;
};
