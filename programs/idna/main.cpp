// SPDX-License-Identifier: MIT
// idna: host names in a code page to their ACE form and back, given as
// operands or line by line on standard input, and resolved on request.
#include "common/line_loop.h"
#include "common/threaded_line_loop.h"
#include "convert.h"
#include "idna.h"
#include "options.h"
#include "platform/net.h"
#include "platform/platform.h"
#include "platform/program.h"
#include "resolve.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace {

// ---- Standard input and output

// The system error of the first failed read and of the first failed write,
// taken in the thread that read or wrote.
struct io_errors {
    std::atomic<int> read{0};
    std::atomic<int> write{0};
};

void keep_first(std::atomic<int> &error) {
    int none = 0;
    error.compare_exchange_strong(none, errno != 0 ? errno : EIO);
}

std::ptrdiff_t read_stdin(void *context, char *buffer, std::size_t size) {
    const std::ptrdiff_t got = platform::read_stdin(buffer, size);
    if (got < 0) {
        keep_first(static_cast<io_errors *>(context)->read);
    }
    return got;
}

bool write_stdout(void *context, const char *bytes, std::size_t size) {
    if (!platform::write_stdout(bytes, size)) {
        keep_first(static_cast<io_errors *>(context)->write);
        return false;
    }
    return true;
}

void report(void *, uint64_t number, std::string_view reason) {
    std::fprintf(stderr, "idna: line %" PRIu64 ": %.*s\n", number, static_cast<int>(reason.size()),
                 reason.data());
}

// Readies the library's lookups: Winsock, and IDNA_init with the code page
// of the names. Ends the program when either fails.
void start_lookups(uint32_t code_page) {
    uint16_t granted = 0;
    const int error = platform::net_startup(0x0202, granted);
    if (error != 0) {
        char words[IDNA_ERROR_TEXT_SIZE];
        std::fprintf(stderr, "idna: cannot start Winsock: %s\n",
                     IDNA_strerror_r(error, words, sizeof words));
        std::exit(2);
    }
    // The options took only code pages the library accepts, all below 65536.
    if (!IDNA_init(static_cast<uint16_t>(code_page))) {
        std::fprintf(stderr, "idna: code page %u: %s\n", static_cast<unsigned>(code_page),
                     IDNA_strerror(idna_last_error));
        std::exit(2);
    }
}

// Threads for the lines of standard input unless -j says otherwise: one
// per core.
unsigned default_threads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores < max_jobs ? cores : max_jobs;
}

} // namespace

int main(int argc, char **argv) {
    platform::untranslated_stdio();
    platform::arguments(argc, argv);
    const command_line line = parse_command_line(argc, argv);
    const conversion &settings = line.settings;

    io_errors errors;
    const line_io io{read_stdin, write_stdout, report, &errors, platform::stdout_is_terminal()};
    const auto out = std::make_unique<line_writer>(io);
    // With -r the lines go through the resolver on their way to out.
    std::unique_ptr<resolver> lookups;
    line_sink sink = out->sink();
    line_work work = convert_line;
    const void *context = &settings;
    if (settings.resolve) {
        start_lookups(settings.code_page);
        lookups =
            std::make_unique<resolver>(settings, *out, line.jobs != 0 ? line.jobs : default_lookups,
                                       platform::stderr_is_terminal(), io.flush_each_line);
        sink = lookups->sink();
        work = resolver::convert;
        context = lookups.get();
    }
    loop_end end = loop_end::done;
    if (!line.operands.empty()) {
        const auto result = std::make_unique<line_result>();
        std::string name;
        uint64_t number = 0;
        for (const char *operand : line.operands) {
            bool ok = false;
            if (platform::exact_argument(operand, settings.code_page, name)) {
                ok = work(context, name, *result);
            } else {
                // The operand has a character the code page cannot write.
                char words[IDNA_ERROR_TEXT_SIZE];
                result->set(IDNA_strerror_r(IDNA_ERR_SYSTEM, words, sizeof words));
            }
            if (!sink.put(sink.context, ++number, ok, *result)) {
                end = loop_end::write_failed;
                break;
            }
        }
        if (end == loop_end::done && !sink.flush(sink.context)) {
            end = loop_end::write_failed;
        }
    } else if (const unsigned threads = line.jobs != 0 ? line.jobs : default_threads();
               !settings.resolve && threads > 1) {
        end = run_line_loop_in_threads(io, *out, work, context, threads);
    } else {
        end = run_line_loop(io, sink, work, context);
    }
    if (lookups != nullptr && !lookups->finish()) {
        end = loop_end::write_failed;
    }
    if (end == loop_end::done && lookups != nullptr && !out->flush()) {
        end = loop_end::write_failed;
    }
    switch (end) {
    case loop_end::read_failed:
        std::fprintf(stderr, "idna: cannot read standard input: %s\n",
                     std::strerror(errors.read.load()));
        return 2;
    case loop_end::write_failed:
        std::fprintf(stderr, "idna: cannot write standard output: %s\n",
                     std::strerror(errors.write.load()));
        return 2;
    case loop_end::done:
        break;
    }
    return out->any_failed() ? 1 : 0;
}
