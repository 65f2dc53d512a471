// SPDX-License-Identifier: MIT
// idna: host names in a code page to their ACE form and back, given as
// operands or line by line on standard input, and resolved on request.
#include "common/line_loop.h"
#include "convert.h"
#include "idna.h"
#include "platform/net.h"
#include "platform/platform.h"
#include "platform/program.h"
#include "resolve.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr const char *usage_text =
    "Usage: idna [-a | -f [-s]] [-u | -t | --url] [-c N] [-r [-j N]] [name...]\n"
    "Converts each name, or each line of standard input, to its ACE form or back;\n"
    "a name with a character the code page cannot write exactly is a failed line.\n"
    "  -a, --to-ace       to the ACE form (the default)\n"
    "  -f, --from-ace     from the ACE form into the code page\n"
    "  -s, --safe         with -f: keep each label that is not safe to show (mixed\n"
    "                     scripts, look-alikes, invalid) in ACE form; implies -u\n"
    "  -u, --uts46        with Unicode's IDNA processing (UTS #46): map, normalise, check\n"
    "  -t, --transitional the same, transitional: map the deviations (\"ss\" for sharp s) too\n"
    "      --url          with the processing of the URL Standard (no STD3, hyphen or\n"
    "                     length checks)\n"
    "  -c, --codepage=N   the code page of the names (default: %u, the system's)\n"
    "  -r, --resolve      add a tab and the name's IPv6 and IPv4 addresses\n"
    "  -j, --jobs=N       resolve N names at a time (1 to 256, default 16)\n"
    "  -h, --help         this text\n"
    "  -V, --version      the version\n";

void usage(std::FILE *to) {
    std::fprintf(to, usage_text, static_cast<unsigned>(IDNA_default_codepage()));
}

[[noreturn]] void refuse(const char *problem, std::string_view what) {
    std::fprintf(stderr, "idna: %s `%.*s'\n", problem, static_cast<int>(what.size()), what.data());
    usage(stderr);
    std::exit(2);
}

// A code page as the library takes it: a decimal number of an installed
// code page, 0 for the system's.
uint32_t code_page_of(const char *value) {
    const std::string_view text = value;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        refuse("bad code page", text);
    }
    uint64_t number = 0;
    for (const char digit : text) {
        number = number * 10 + static_cast<unsigned>(digit - '0');
        if (number > UINT32_MAX) {
            break;
        }
    }
    char empty[1];
    uint32_t length = 0;
    if (number > UINT32_MAX ||
        IDNA_convert_to_ACE_r(static_cast<uint32_t>(number), "", empty, sizeof empty, &length) ==
            IDNA_ERR_BAD_CODEPAGE) {
        char words[IDNA_ERROR_TEXT_SIZE];
        std::fprintf(stderr, "idna: code page %s: %s\n", value,
                     IDNA_strerror_r(IDNA_ERR_BAD_CODEPAGE, words, sizeof words));
        std::exit(2);
    }
    return static_cast<uint32_t>(number);
}

// A number of lookups at a time, 1 to max_jobs.
unsigned jobs_of(const char *value) {
    const std::string_view text = value;
    unsigned number = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9' || number > max_jobs) {
            number = 0;
            break;
        }
        number = number * 10 + static_cast<unsigned>(digit - '0');
    }
    if (number < 1 || number > max_jobs) {
        refuse("bad number of jobs", text);
    }
    return number;
}

[[noreturn]] void help() {
    usage(stdout);
    std::exit(std::fflush(stdout) == 0 ? 0 : 2);
}

[[noreturn]] void version() {
    std::printf("idna %s\n", IDNA_VERSION_STRING);
    std::exit(std::fflush(stdout) == 0 ? 0 : 2);
}

// Parses the options in front of the operands (up to "--" or the first
// argument that is not an option) and returns the index of the first
// operand.
int parse_options(int argc, char **argv, conversion &how, unsigned &jobs) {
    // -u, --url, -t and -s together give the options; every conversion is
    // exact.
    uint32_t processing = 0;
    bool transitional = false;
    bool safe = false;
    const auto set_options = [&] {
        if ((transitional || safe) && processing == 0) {
            processing = IDNA_UTS46_DEFAULT;
        }
        if (safe && how.to_ace) {
            refuse("option needs -f:", "-s");
        }
        how.options = processing | IDNA_EXACT | (transitional ? IDNA_TRANSITIONAL : 0u) |
                      (safe ? IDNA_SAFE_DISPLAY : 0u);
    };
    int at = 1;
    for (; at < argc; ++at) {
        const char *argument = argv[at];
        if (argument[0] != '-' || argument[1] == '\0') {
            break;
        }
        if (std::strcmp(argument, "--") == 0) {
            set_options();
            return at + 1;
        }
        if (argument[1] == '-') {
            std::string_view name = argument + 2;
            const char *value = nullptr;
            if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
                value = argument + 2 + equals + 1;
                name = name.substr(0, equals);
            }
            if (name == "codepage") {
                if (value == nullptr) {
                    if (at + 1 == argc) {
                        refuse("option needs a code page:", argument);
                    }
                    value = argv[++at];
                }
                how.code_page = code_page_of(value);
                continue;
            }
            if (name == "jobs") {
                if (value == nullptr) {
                    if (at + 1 == argc) {
                        refuse("option needs a number:", argument);
                    }
                    value = argv[++at];
                }
                jobs = jobs_of(value);
                continue;
            }
            if (value != nullptr && (name == "to-ace" || name == "from-ace" || name == "resolve" ||
                                     name == "uts46" || name == "transitional" || name == "url" ||
                                     name == "safe" || name == "help" || name == "version")) {
                refuse("option takes no value:", argument);
            }
            if (name == "to-ace") {
                how.to_ace = true;
            } else if (name == "from-ace") {
                how.to_ace = false;
            } else if (name == "resolve") {
                how.resolve = true;
            } else if (name == "uts46") {
                processing = IDNA_UTS46_DEFAULT;
            } else if (name == "transitional") {
                transitional = true;
            } else if (name == "url") {
                processing = IDNA_UTS46_URL;
            } else if (name == "safe") {
                safe = true;
            } else if (name == "help") {
                help();
            } else if (name == "version") {
                version();
            } else {
                refuse("unknown option", argument);
            }
            continue;
        }
        for (const char *letter = argument + 1; *letter != '\0'; ++letter) {
            if (*letter == 'c' || *letter == 'j') {
                // The value is the rest of the argument, or the next one.
                const char *value = letter[1] != '\0' ? letter + 1
                                    : at + 1 < argc   ? argv[++at]
                                                      : nullptr;
                if (*letter == 'j') {
                    if (value == nullptr) {
                        refuse("option needs a number:", "-j");
                    }
                    jobs = jobs_of(value);
                    break;
                }
                if (value == nullptr) {
                    refuse("option needs a code page:", "-c");
                }
                how.code_page = code_page_of(value);
                break;
            }
            switch (*letter) {
            case 'a':
                how.to_ace = true;
                break;
            case 'f':
                how.to_ace = false;
                break;
            case 'r':
                how.resolve = true;
                break;
            case 'u':
                processing = IDNA_UTS46_DEFAULT;
                break;
            case 't':
                transitional = true;
                break;
            case 's':
                safe = true;
                break;
            case 'h':
                help();
            case 'V':
                version();
            default: {
                const char option[] = {'-', *letter};
                refuse("unknown option", {option, sizeof option});
            }
            }
        }
    }
    set_options();
    return at;
}

// ---- Standard input and output

std::ptrdiff_t read_stdin(void *, char *buffer, std::size_t size) {
    return platform::read_stdin(buffer, size);
}

bool write_stdout(void *, const char *bytes, std::size_t size) {
    return platform::write_stdout(bytes, size);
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
    // code_page_of took only code pages the library accepts, all below 65536.
    if (!IDNA_init(static_cast<uint16_t>(code_page))) {
        std::fprintf(stderr, "idna: code page %u: %s\n", static_cast<unsigned>(code_page),
                     IDNA_strerror(idna_last_error));
        std::exit(2);
    }
}

} // namespace

int main(int argc, char **argv) {
    platform::untranslated_stdio();
    platform::arguments(argc, argv);
    conversion how;
    unsigned jobs = default_jobs;
    const int first = parse_options(argc, argv, how, jobs);

    const line_io io{read_stdin, write_stdout, report, nullptr, platform::stdout_is_terminal()};
    const auto out = std::make_unique<line_writer>(io);
    // With -r the lines go through the resolver on their way to out.
    std::unique_ptr<resolver> lookups;
    line_sink sink = out->sink();
    line_work work = convert_line;
    const void *context = &how;
    if (how.resolve) {
        start_lookups(how.code_page);
        lookups = std::make_unique<resolver>(how, *out, jobs, platform::stderr_is_terminal(),
                                             io.flush_each_line);
        sink = lookups->sink();
        work = resolver::convert;
        context = lookups.get();
    }
    loop_end end = loop_end::done;
    if (first < argc) {
        const auto result = std::make_unique<line_result>();
        std::string name;
        for (int at = first; at < argc && end == loop_end::done; ++at) {
            bool ok = false;
            if (platform::exact_argument(argv[at], how.code_page, name)) {
                ok = work(context, name, *result);
            } else {
                // The operand has a character the code page cannot write.
                char words[IDNA_ERROR_TEXT_SIZE];
                result->set(IDNA_strerror_r(IDNA_ERR_SYSTEM, words, sizeof words));
            }
            if (!sink.put(sink.context, static_cast<uint64_t>(at - first + 1), ok, *result)) {
                end = loop_end::write_failed;
            }
        }
        if (end == loop_end::done && !sink.flush(sink.context)) {
            end = loop_end::write_failed;
        }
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
        std::fprintf(stderr, "idna: cannot read standard input: %s\n", std::strerror(errno));
        return 2;
    case loop_end::write_failed:
        std::fprintf(stderr, "idna: cannot write standard output: %s\n", std::strerror(errno));
        return 2;
    case loop_end::done:
        break;
    }
    return out->any_failed() ? 1 : 0;
}
