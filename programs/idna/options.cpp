// SPDX-License-Identifier: MIT
#include "options.h"

#include "code_pages.h"
#include "idna.h"
#include "platform/platform.h"
#include "protect.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr const char *usage_text =
    "Usage: idna [-a | -f [-s]] [-u | -t | --url | --exact] [--idna2008 | --register]\n"
    "            [-c CP] [-j N] [-r] [name...]\n"
    "       idna --list-code-pages\n"
    "Converts each name, or each line of standard input, to its ACE form or back,\n"
    "by default with Unicode's IDNA processing (UTS #46) as -u gives it; a name\n"
    "with a character the code page cannot write exactly is a failed line.\n"
    "  -a, --to-ace       to the ACE form (the default)\n"
    "  -f, --from-ace     from the ACE form into the code page\n"
    "  -u, --uts46        UTS #46 with its conformance setting (the default): map,\n"
    "                     normalise, check (STD3, hyphen, bidi, joiner rules, DNS\n"
    "                     lengths); an empty line is a failed line\n"
    "  -t, --transitional the same, transitional: map the deviations (\"ss\" for\n"
    "                     sharp s) too\n"
    "      --url          the URL Standard's domain parser (no STD3, hyphen or\n"
    "                     length checks; an ASCII name as it is, in lower case; a\n"
    "                     space, # %% / : < > ? @ [ \\ ] ^ | or an empty name fail)\n"
    "      --exact        no processing: each label beyond ASCII as it is to \"xn--\"\n"
    "                     and its Punycode, and back; an empty line gives one\n"
    "  -s, --safe         with -f: keep each label that is not safe to show (mixed\n"
    "                     scripts, look-alikes, invalid) in ACE form\n"
    "      --protect=FILE with -s: also keep each label that passes for one of the\n"
    "                     names of FILE (one a line) without being it\n"
    "  -c, --codepage=CP  the code page of the names, a number or a name such as\n"
    "                     utf-8 or windows-1252 (default: %u, the system's)\n"
    "      --list-code-pages  each code page this build knows, with its names\n"
    "      --idna2008     with IDNA2008's checks, as registries make them (RFC 5891):\n"
    "                     after the profile's mapping, or with --exact the name as it is\n"
    "      --register     as a registry receives the name (RFC 5891 section 4): IDNA2008,\n"
    "                     nothing mapped; not with -u, -t, --url or -s\n"
    "  -r, --resolve      add a tab and the name's IPv6 and IPv4 addresses\n"
    "  -j, --jobs=N       convert the lines in N threads (1 to 256, default: one per\n"
    "                     core); with -r resolve N names at a time (default 16)\n"
    "  -h, --help         this text\n"
    "  -V, --version      the version\n"
    "Options may follow the names; -- ends them. -u, -t, --url and --exact each\n"
    "choose the processing: two of them are refused.\n";

[[noreturn]] void refuse(std::string_view problem, std::string_view what) {
    std::fprintf(stderr, "idna: %.*s `%.*s'\n", static_cast<int>(problem.size()), problem.data(),
                 static_cast<int>(what.size()), what.data());
    usage(stderr);
    std::exit(2);
}

// Whether the library takes the code page: one IDNA_init accepts.
bool accepted(uint32_t number) {
    char empty[1];
    uint32_t length = 0;
    return IDNA_convert_to_ACE_r(number, "", empty, sizeof empty, &length) != IDNA_ERR_BAD_CODEPAGE;
}

// A code page as the library takes it: the decimal number of an installed
// code page, 0 for the system's, or one of its names.
uint32_t code_page_of(const char *value) {
    const std::string_view text = value;
    uint64_t number = 0;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos) {
        for (const char digit : text) {
            number = number * 10 + static_cast<unsigned>(digit - '0');
            if (number > UINT32_MAX) {
                break;
            }
        }
    } else if (number = code_page_named(text); number == 0) {
        refuse("bad code page", text);
    }
    if (number > UINT32_MAX || !accepted(static_cast<uint32_t>(number))) {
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

[[noreturn]] void finish_output() {
    std::exit(std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 2);
}

[[noreturn]] void help() {
    usage(stdout);
    finish_output();
}

[[noreturn]] void version() {
    std::printf("idna %s (Unicode %s)\n", IDNA_VERSION_STRING, IDNA_unicode_version());
    finish_output();
}

// Each code page the build has and the library takes, by number, with its
// names.
[[noreturn]] void list_code_pages() {
    std::vector<uint32_t> numbers;
    const bool listed = platform::enum_installed_codepages(
        [](void *context, char *number) {
            static_cast<std::vector<uint32_t> *>(context)->push_back(
                static_cast<uint32_t>(std::strtoul(number, nullptr, 10)));
            return 1;
        },
        &numbers);
    if (!listed) {
        std::fprintf(stderr, "idna: the system does not list its code pages\n");
        std::exit(2);
    }
    std::ranges::sort(numbers);
    const auto [end, last] = std::ranges::unique(numbers);
    numbers.erase(end, last);
    for (const uint32_t number : numbers) {
        if (!accepted(number)) {
            continue;
        }
        const std::string_view names = code_page_names(number);
        std::printf("%u%s%.*s\n", static_cast<unsigned>(number), names.empty() ? "" : " ",
                    static_cast<int>(names.size()), names.data());
    }
    finish_output();
}

// An option: its letter and long name, what it needs for a value (null for
// none), and what it does with the value (null for none) and with its name
// as given.
struct option {
    char letter;
    std::string_view name;
    const char *needs;
    void (*apply)(command_line &line, const char *value, std::string_view given);
};

// -u, -t, --url and --exact choose one profile; the same one again is no
// fault.
void choose(command_line &line, profile wanted, std::string_view given) {
    if (line.chosen != profile::unset && line.chosen != wanted) {
        refuse("option conflicts with " + line.chosen_by + ":", given);
    }
    if (line.chosen == profile::unset) {
        line.chosen = wanted;
        line.chosen_by = given;
    }
}

constexpr option options[] = {
    {'a', "to-ace", nullptr,
     [](command_line &line, const char *, std::string_view) { line.settings.to_ace = true; }},
    {'f', "from-ace", nullptr,
     [](command_line &line, const char *, std::string_view) { line.settings.to_ace = false; }},
    {'c', "codepage", "a code page",
     [](command_line &line, const char *value, std::string_view) {
         line.settings.code_page = code_page_of(value);
     }},
    {'\0', "list-code-pages", nullptr,
     [](command_line &, const char *, std::string_view) { list_code_pages(); }},
    {'r', "resolve", nullptr,
     [](command_line &line, const char *, std::string_view) { line.settings.resolve = true; }},
    {'u', "uts46", nullptr,
     [](command_line &line, const char *, std::string_view given) {
         choose(line, profile::uts46, given);
     }},
    {'t', "transitional", nullptr,
     [](command_line &line, const char *, std::string_view given) {
         choose(line, profile::transitional, given);
     }},
    {'\0', "url", nullptr,
     [](command_line &line, const char *, std::string_view given) {
         choose(line, profile::url, given);
     }},
    {'\0', "exact", nullptr,
     [](command_line &line, const char *, std::string_view given) {
         choose(line, profile::exact, given);
     }},
    {'s', "safe", nullptr,
     [](command_line &line, const char *, std::string_view) { line.safe = true; }},
    {'\0', "protect", "a file",
     [](command_line &line, const char *value, std::string_view) { line.protect = value; }},
    {'\0', "idna2008", nullptr,
     [](command_line &line, const char *, std::string_view) { line.idna2008 |= IDNA_IDNA2008; }},
    {'\0', "register", nullptr,
     [](command_line &line, const char *, std::string_view) {
         line.idna2008 |= IDNA_IDNA2008 | IDNA_REGISTRATION;
     }},
    {'j', "jobs", "a number",
     [](command_line &line, const char *value, std::string_view) { line.jobs = jobs_of(value); }},
    {'h', "help", nullptr, [](command_line &, const char *, std::string_view) { help(); }},
    {'V', "version", nullptr, [](command_line &, const char *, std::string_view) { version(); }},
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

// The options of the profile, as IDNA_convert_to_ACE_ex takes them. Every
// conversion is exact.
uint32_t options_of(profile chosen) {
    switch (chosen) {
    case profile::unset:
    case profile::uts46:
        return IDNA_UTS46_DEFAULT | IDNA_EXACT;
    case profile::transitional:
        return IDNA_UTS46_DEFAULT | IDNA_TRANSITIONAL | IDNA_EXACT;
    case profile::url:
        return IDNA_UTS46_URL | IDNA_EXACT;
    case profile::exact:
        return IDNA_EXACT;
    }
    return IDNA_EXACT;
}

} // namespace

void usage(std::FILE *to) {
    std::fprintf(to, usage_text, static_cast<unsigned>(IDNA_default_codepage()));
}

command_line parse_command_line(int argc, char **argv) {
    command_line line;
    for (int at = 1; at < argc; ++at) {
        char *const argument = argv[at];
        if (argument[0] != '-' || argument[1] == '\0') {
            line.operands.push_back(argument);
            continue;
        }
        if (std::strcmp(argument, "--") == 0) {
            line.operands.insert(line.operands.end(), argv + at + 1, argv + argc);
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
            named->apply(line, value, std::string_view(argument, 2 + name.size()));
            continue;
        }
        // Letters, each an option; one that takes a value takes the rest of
        // the argument, or the next one.
        for (const char *letter = argument + 1; *letter != '\0'; ++letter) {
            const char given[] = {'-', *letter};
            const option *lettered = option_lettered(*letter);
            if (lettered == nullptr) {
                refuse("unknown option", {given, sizeof given});
            }
            if (lettered->needs == nullptr) {
                lettered->apply(line, nullptr, {given, sizeof given});
                continue;
            }
            const char *value = letter[1] != '\0' ? letter + 1
                                : at + 1 < argc   ? argv[++at]
                                                  : nullptr;
            if (value == nullptr) {
                refuse_missing(*lettered, {given, sizeof given});
            }
            lettered->apply(line, value, {given, sizeof given});
            break;
        }
    }
    if (line.safe && line.settings.to_ace) {
        refuse("option needs -f:", "-s");
    }
    if (line.safe && line.chosen == profile::exact) {
        refuse("option conflicts with " + line.chosen_by + ":", "-s");
    }
    const bool registration = (line.idna2008 & IDNA_REGISTRATION) != 0;
    if (registration &&
        ((line.chosen != profile::unset && line.chosen != profile::exact) || line.safe)) {
        refuse("option maps nothing:", "--register");
    }
    if (line.idna2008 != 0 && line.safe) {
        refuse("option does not go with -s:", "--idna2008");
    }
    if (line.protect != nullptr) {
        if (!line.safe) {
            refuse("option needs -s:", "--protect");
        }
        line.settings.protect = load_protected_names(line.protect, line.settings.code_page);
    }
    // Registration maps nothing, whatever the default profile.
    line.settings.options = options_of(registration ? profile::exact : line.chosen) |
                            (line.safe ? IDNA_SAFE_DISPLAY : 0u) | line.idna2008;
    return line;
}
