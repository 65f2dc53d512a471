// SPDX-License-Identifier: MIT
#include "options.h"

#include "idna.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr const char *usage_text =
    "Usage: idna [-a | -f [-s]] [-u | -t | --url] [--idna2008 | --register]\n"
    "            [-c N] [-j N] [-r] [name...]\n"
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
    "      --idna2008     with IDNA2008's checks, as registries make them (RFC 5891):\n"
    "                     the name as it is, or with -u mapped by UTS #46 first\n"
    "      --register     as a registry receives the name (RFC 5891 section 4): IDNA2008,\n"
    "                     nothing mapped; not with -u, -t, --url or -s\n"
    "  -c, --codepage=N   the code page of the names (default: %u, the system's)\n"
    "  -r, --resolve      add a tab and the name's IPv6 and IPv4 addresses\n"
    "  -j, --jobs=N       convert the lines in N threads (1 to 256, default: one per\n"
    "                     core); with -r resolve N names at a time (default 16)\n"
    "  -h, --help         this text\n"
    "  -V, --version      the version\n";

[[noreturn]] void refuse(std::string_view problem, std::string_view what) {
    std::fprintf(stderr, "idna: %.*s `%.*s'\n", static_cast<int>(problem.size()), problem.data(),
                 static_cast<int>(what.size()), what.data());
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

// A number of jobs, 1 to max_jobs.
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
    std::printf("idna %s (Unicode %s)\n", IDNA_VERSION_STRING, IDNA_unicode_version());
    std::exit(std::fflush(stdout) == 0 ? 0 : 2);
}

// An option: its letter and long name, what it needs for a value (null for
// none), and what it does with the value (null for none).
struct option {
    char letter;
    std::string_view name;
    const char *needs;
    void (*apply)(command_line &line, const char *value);
};

constexpr option options[] = {
    {'a', "to-ace", nullptr, [](command_line &line, const char *) { line.how.to_ace = true; }},
    {'f', "from-ace", nullptr, [](command_line &line, const char *) { line.how.to_ace = false; }},
    {'c', "codepage", "a code page",
     [](command_line &line, const char *value) { line.how.code_page = code_page_of(value); }},
    {'r', "resolve", nullptr, [](command_line &line, const char *) { line.how.resolve = true; }},
    {'u', "uts46", nullptr,
     [](command_line &line, const char *) { line.processing = IDNA_UTS46_DEFAULT; }},
    {'t', "transitional", nullptr,
     [](command_line &line, const char *) { line.transitional = true; }},
    {'\0', "url", nullptr,
     [](command_line &line, const char *) { line.processing = IDNA_UTS46_URL; }},
    {'s', "safe", nullptr, [](command_line &line, const char *) { line.safe = true; }},
    {'\0', "idna2008", nullptr,
     [](command_line &line, const char *) { line.idna2008 |= IDNA_IDNA2008; }},
    {'\0', "register", nullptr,
     [](command_line &line, const char *) { line.idna2008 |= IDNA_IDNA2008 | IDNA_REGISTRATION; }},
    {'j', "jobs", "a number",
     [](command_line &line, const char *value) { line.jobs = jobs_of(value); }},
    {'h', "help", nullptr, [](command_line &, const char *) { help(); }},
    {'V', "version", nullptr, [](command_line &, const char *) { version(); }},
};

const option *option_named(std::string_view name) {
    for (const option &candidate : options) {
        if (candidate.name == name) {
            return &candidate;
        }
    }
    return nullptr;
}

const option *option_lettered(char letter) {
    for (const option &candidate : options) {
        if (candidate.letter != '\0' && candidate.letter == letter) {
            return &candidate;
        }
    }
    return nullptr;
}

[[noreturn]] void refuse_missing(const option &wanted, std::string_view argument) {
    refuse("option needs " + std::string(wanted.needs) + ":", argument);
}

} // namespace

void usage(std::FILE *to) {
    std::fprintf(to, usage_text, static_cast<unsigned>(IDNA_default_codepage()));
}

command_line parse_command_line(int argc, char **argv) {
    command_line line;
    int at = 1;
    for (; at < argc; ++at) {
        const char *argument = argv[at];
        if (argument[0] != '-' || argument[1] == '\0') {
            break;
        }
        if (std::strcmp(argument, "--") == 0) {
            ++at;
            break;
        }
        if (argument[1] == '-') {
            // --name, --name=value, or --name value for an option that takes one.
            std::string_view name = argument + 2;
            const char *value = nullptr;
            if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
                value = argument + 2 + equals + 1;
                name = name.substr(0, equals);
            }
            const option *named = option_named(name);
            if (named == nullptr) {
                refuse("unknown option", argument);
            }
            if (named->needs == nullptr && value != nullptr) {
                refuse("option takes no value:", argument);
            }
            if (named->needs != nullptr && value == nullptr) {
                if (at + 1 == argc) {
                    refuse_missing(*named, argument);
                }
                value = argv[++at];
            }
            named->apply(line, value);
            continue;
        }
        // Letters, each an option; one that takes a value takes the rest of
        // the argument, or the next one.
        for (const char *letter = argument + 1; *letter != '\0'; ++letter) {
            const option *lettered = option_lettered(*letter);
            if (lettered == nullptr) {
                const char unknown[] = {'-', *letter};
                refuse("unknown option", {unknown, sizeof unknown});
            }
            if (lettered->needs == nullptr) {
                lettered->apply(line, nullptr);
                continue;
            }
            const char *value = letter[1] != '\0' ? letter + 1
                                : at + 1 < argc   ? argv[++at]
                                                  : nullptr;
            if (value == nullptr) {
                const char given[] = {'-', *letter};
                refuse_missing(*lettered, {given, sizeof given});
            }
            lettered->apply(line, value);
            break;
        }
    }
    line.first_operand = at;
    if ((line.idna2008 & IDNA_REGISTRATION) != 0 &&
        (line.processing != 0 || line.transitional || line.safe)) {
        refuse("option maps nothing:", "--register");
    }
    if (line.idna2008 != 0 && line.safe) {
        refuse("option does not go with -s:", "--idna2008");
    }
    // Every conversion is exact; -t and -s imply -u.
    if ((line.transitional || line.safe) && line.processing == 0) {
        line.processing = IDNA_UTS46_DEFAULT;
    }
    if (line.safe && line.how.to_ace) {
        refuse("option needs -f:", "-s");
    }
    line.how.options = line.processing | IDNA_EXACT | (line.transitional ? IDNA_TRANSITIONAL : 0u) |
                       (line.safe ? IDNA_SAFE_DISPLAY : 0u) | line.idna2008;
    return line;
}
