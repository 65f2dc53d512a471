// SPDX-License-Identifier: MIT
// What the programs need of the system beyond the library: their command
// line, and standard input and output as plain bytes. platform/win32 takes
// the arguments from the wide command line, platform/posix hands argv
// through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace idna::platform {

// ---- Command line -------------------------------------------------------

// Replaces argc and argv with the program's arguments. On Windows the C
// runtime converts the wide command line into the ANSI code page with "best
// fit", so that a fullwidth letter arrives as its plain one; here each
// argument is converted from the wide command line without best fit, a
// character the code page lacks as '?'. That does for options; an operand
// is converted again, exactly, with exact_argument.
void arguments(int &argc, char **&argv);

// Converts argument, one of the strings of arguments' argv, into
// code_page (0: the ANSI code page) exactly and puts the bytes into out.
// False when the code page cannot write each of its characters as itself;
// last_error() then tells why. On POSIX the argument's bytes are
// the operand as typed and pass unchanged.
bool exact_argument(const char *argument, uint32_t code_page, std::string &out);

// ---- Standard input and output ------------------------------------------

// Reads up to size bytes of standard input, as many as are there without
// waiting for more; 0 at its end, -1 on failure (errno tells why).
std::ptrdiff_t read_stdin(char *buffer, std::size_t size);

// Writes all size bytes to standard output, past the C runtime's buffer;
// false on failure.
bool write_stdout(const char *bytes, std::size_t size);

bool stdout_is_terminal();
bool stderr_is_terminal();

} // namespace idna::platform

namespace platform = idna::platform;
