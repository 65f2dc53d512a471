// SPDX-License-Identifier: MIT
// The line loop of the bulk programs: standard input in fixed chunks, one
// piece of work per line, one output line per input line, in order, in the
// same memory however long the input is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The longest line handed to the work whole. A longer one (no host name is
// half as long) is read to its end without being kept and fails with the
// reason the work gives for its first max_line_length bytes, or with
// line_too_long when the work takes those.
inline constexpr std::size_t max_line_length = 4096;

inline constexpr std::string_view line_has_nul = "Line holds a NUL byte";
inline constexpr std::string_view line_too_long = "Line longer than 4096 bytes";

// The outcome of one line: on success its output line (without the line
// end), on failure the words for the reason.
struct line_result {
    char text[8192];
    std::size_t length = 0;

    std::string_view view() const { return {text, length}; }
    // The words of a reason, less a line end at their end.
    void set(std::string_view words);
};

// One line's work. line holds the line without its line end and no NUL
// byte, and a NUL follows it in memory. True on success.
using line_work = bool (*)(const void *context, std::string_view line, line_result &result);

// The outcome of the line bytes[0..size), without its LF, whose bytes the
// loop has whole: less a CR at its end, refused for a NUL byte, else the
// work's. Writes a NUL after the line, at bytes[size] at the most.
bool line_outcome(char *bytes, std::size_t size, line_work work, const void *context,
                  line_result &result);

// The outcome of a line longer than the loop keeps, of which it kept the
// first max_line_length bytes at start, with room for a NUL after them, and
// saw whether any of its bytes is a NUL: always a failure.
void long_line_outcome(char *start, bool nul, line_work work, const void *context,
                       line_result &result);

// Where the loop reads and writes; the programs use standard input and
// output, the fuzzer memory.
struct line_io {
    // Up to size bytes into buffer, as many as there are without waiting;
    // 0 at the end of the input, -1 on failure.
    std::ptrdiff_t (*read)(void *context, char *buffer, std::size_t size);
    // All of the bytes, or false.
    bool (*write)(void *context, const char *bytes, std::size_t size);
    // Line number failed for the reason.
    void (*fail)(void *context, uint64_t number, std::string_view reason);
    void *context;
    bool flush_each_line; // output goes to a terminal
};

// Where the loop hands the outcome of each line, in input order: put is
// given line number's outcome, flush is called whenever the loop is about
// to wait for input; both give false when writing failed.
struct line_sink {
    bool (*put)(void *context, uint64_t number, bool ok, const line_result &result);
    bool (*flush)(void *context);
    void *context;
};

// A line among output lines made ahead: its number, the end of its output
// line (an empty one) among them, and the reason it failed.
struct failed_line {
    uint64_t number;
    std::size_t end;
    std::string_view reason;
};

// The output lines, buffered. Once a write has failed, it writes nothing
// more and reports no more failures: everything then gives false.
class line_writer {
  public:
    explicit line_writer(const line_io &io) : io_(io) {}

    // Output line number: the result's text on success; on failure an
    // empty line, so that output line N stays input line N's, and the
    // failure to io.fail. False when writing failed.
    bool put(uint64_t number, bool ok, const line_result &result);
    // Output lines made ahead, each with its line end, as put would write
    // them, and the failures among them in order, which go to io.fail as
    // put gives them. False when writing failed.
    bool put_lines(std::string_view lines, const failed_line *failures, std::size_t count);
    bool flush();
    bool any_failed() const { return failed_; }
    bool write_failed() const { return write_failed_; }
    // This writer as the loop's sink.
    line_sink sink();

  private:
    bool write(const char *bytes, std::size_t size);

    const line_io &io_;
    char buffer_[65536];
    std::size_t used_ = 0;
    bool failed_ = false;
    bool write_failed_ = false;
};

enum class loop_end { done, read_failed, write_failed };

// Reads the input to its end, numbering its lines from first. A line ends
// with LF; a CR before it, or before the end of the input, is not part of
// it; a last line without a line end counts. Output is flushed whenever
// the loop is about to wait for input, so that a program talking to this
// one line by line gets each answer.
loop_end run_line_loop(const line_io &io, const line_sink &out, line_work work, const void *context,
                       uint64_t first = 1);
