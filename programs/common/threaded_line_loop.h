// SPDX-License-Identifier: MIT
// The line loop with the work on several threads: standard input is cut
// into blocks of whole lines as it comes, threads do the work on the lines
// of a block each, and one thread writes the blocks' output lines in input
// order. The output and the failures reported are those of run_line_loop.
#pragma once

#include "line_loop.h"

// As run_line_loop, with out a line_writer, in threads threads (at least
// 1). Each thread works on one block of at most a chunk of input at a time,
// and twice as many blocks as threads are held, so memory does not grow
// with the input. Output lines go out as soon as their block's work is
// done and the blocks before it written: nothing waits for more input. The
// first failed write ends the loop; nothing is written or reported after
// it. work runs in the threads, io.read in the calling thread, io.write and
// io.fail in a thread of their own.
loop_end run_line_loop_in_threads(const line_io &io, line_writer &out, line_work work,
                                  const void *context, unsigned threads, uint64_t first = 1);
