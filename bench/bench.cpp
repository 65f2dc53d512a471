// SPDX-License-Identifier: MIT
// Times the codec and the conversions per item on the Public Suffix List
// and counts the heap allocations of each conversion: the legacy functions
// and the re-entrant ones, each in one thread and in eight. bench/compare
// runs this program beside the one of an earlier revision.
#include "idna/internal.h"
#include "punycode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "corpus.inc"

// ---- Allocation counting: every malloc of the process goes through here.

extern "C" void *__libc_malloc(std::size_t);
extern "C" void *__libc_calloc(std::size_t, std::size_t);
extern "C" void *__libc_realloc(void *, std::size_t);
extern "C" void __libc_free(void *);

namespace {
std::atomic<long> allocations{0};
thread_local long thread_allocations = 0; // those of the calling thread

void count_allocation() {
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++thread_allocations;
}
} // namespace

extern "C" void *malloc(std::size_t size) {
    count_allocation();
    return __libc_malloc(size);
}
extern "C" void *calloc(std::size_t count, std::size_t size) {
    count_allocation();
    return __libc_calloc(count, size);
}
extern "C" void *realloc(void *block, std::size_t size) {
    count_allocation();
    return __libc_realloc(block, size);
}
extern "C" void free(void *block) {
    __libc_free(block);
}

namespace {

// ---- The corpus, prepared untimed ------------------------------------------

struct Label {
    std::vector<uint32_t> code_points;
    std::vector<unsigned char> flags; // upper case for every other basic letter
    std::string text;                 // Punycode without flags
    std::string text_flagged;         // Punycode with flags
};

struct Names {
    std::vector<std::string> local; // in the code page
    std::vector<std::string> ace;
};

std::vector<Label> labels;
Names utf8_names, cp1252_names, ascii_names;
// The names of each set that UTS #46 processing (IDNA_UTS46_DEFAULT) takes
// as they are: the same ACE form as without it.
Names uts46_utf8_names, uts46_ascii_names;
// Of those, the names that IDNA2008's checks after UTS #46
// (IDNA_IDNA2008 | IDNA_UTS46_DEFAULT) take as well.
Names idna2008_utf8_names, idna2008_ascii_names;

// One code page per thread of the threads benchmark, with the names of the
// corpus that it can write: UTF-8, single-byte and double-byte code pages,
// and 1255, which the POSIX layer converts through iconv.
struct CodePageNames {
    uint32_t code_page;
    std::vector<std::string> local;
};
CodePageNames thread_sets[] = {{65001, {}}, {1252, {}}, {932, {}},  {936, {}},
                               {949, {}},   {950, {}},  {1251, {}}, {1255, {}}};
constexpr std::size_t thread_count = std::size(thread_sets);

std::string punycode(const Label &label, const unsigned char *flags) {
    char text[512];
    uint32_t length = sizeof text;
    if (punycode_encode(static_cast<uint32_t>(label.code_points.size()), label.code_points.data(),
                        flags, &length, text) != PUNYCODE_SUCCESS) {
        std::fprintf(stderr, "corpus label does not encode\n");
        std::exit(1);
    }
    return {text, length};
}

// Code points of a UTF-8 text, through the platform's converter.
std::vector<uint32_t> code_points_of(std::string_view text) {
    std::vector<uint32_t> out;
    while (!text.empty()) {
        uint16_t units[2];
        int count = 0;
        const std::size_t used =
            platform::mb_to_utf16(65001, text.data(), text.size(), units, count);
        if (used == 0) {
            std::fprintf(stderr, "corpus is not UTF-8\n");
            std::exit(1);
        }
        out.push_back(count == 2 ? 0x10000u + ((units[0] - 0xD800u) << 10) + (units[1] - 0xDC00u)
                                 : units[0]);
        text.remove_prefix(used);
    }
    return out;
}

// The name in code page 1252, or empty when 1252 lacks a character of it.
std::string in_1252(const std::vector<uint32_t> &code_points) {
    std::string out;
    for (uint32_t c : code_points) {
        if (c > 0xFFFF) {
            return {};
        }
        const auto unit = static_cast<uint16_t>(c);
        char byte[4];
        if (platform::utf16_to_mb(1252, &unit, 1, byte, sizeof byte) != 1 ||
            (byte[0] == '?' && c != '?')) {
            return {};
        }
        out += byte[0];
    }
    return out;
}

std::string converted(const std::string &name, bool to) {
    char buffer[1024];
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    uint32_t size = sizeof buffer;
    const int ok = to ? IDNA_convert_to_ACE(buffer, &size)
                      : IDNA_convert_from_ACE_bounded(buffer, &size, sizeof buffer);
    if (!ok) {
        std::fprintf(stderr, "corpus name %s fails: %s\n", name.c_str(),
                     IDNA_strerror(idna_last_error));
        std::exit(1);
    }
    return {buffer, size};
}

void fill_names(Names &names, uint16_t code_page) {
    IDNA_init(code_page);
    for (const std::string &name : names.local) {
        names.ace.push_back(converted(name, true));
        if (converted(names.ace.back(), false) != name) {
            std::fprintf(stderr, "%s does not come back from ACE in %u\n", name.c_str(), code_page);
            std::exit(1);
        }
    }
}

// The re-entrant conversion of name into buffer (in place, as the legacy
// functions convert); false when it fails.
bool convert_r(uint32_t code_page, const std::string &name, bool to, char *buffer,
               uint32_t capacity) {
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    uint32_t length = 0;
    const int32_t error =
        to ? IDNA_convert_to_ACE_r(code_page, buffer, buffer, capacity, &length)
           : IDNA_convert_from_ACE_r(code_page, buffer, buffer, capacity, &length);
    return error == IDNA_ERR_OK;
}

// Every name gives the same bytes through the re-entrant functions as
// through the legacy ones.
void check_reentrant(const Names &names, uint32_t code_page) {
    char buffer[1024];
    for (std::size_t i = 0; i < names.local.size(); ++i) {
        if (!convert_r(code_page, names.local[i], true, buffer, sizeof buffer) ||
            buffer != names.ace[i] ||
            !convert_r(code_page, names.ace[i], false, buffer, sizeof buffer) ||
            buffer != names.local[i]) {
            std::fprintf(stderr, "%s converts otherwise through the re-entrant functions in %u\n",
                         names.local[i].c_str(), code_page);
            std::exit(1);
        }
    }
}

// The names of the corpus in each code page of the threads benchmark: the
// ACE forms converted into it, where they come back to the same ACE form.
void fill_thread_sets() {
    char local[1024];
    char ace[1024];
    for (CodePageNames &set : thread_sets) {
        for (const std::string &name : utf8_names.ace) {
            if (convert_r(set.code_page, name, false, local, sizeof local) &&
                convert_r(set.code_page, local, true, ace, sizeof ace) && name == ace) {
                set.local.emplace_back(local);
            }
        }
        if (set.local.empty()) {
            std::fprintf(stderr, "no name of the corpus in code page %u\n", set.code_page);
            std::exit(1);
        }
    }
}

// The names whose ACE form UTS #46 processing leaves as the re-entrant
// conversion gives it, both ways.
void fill_uts46(const Names &from, Names &to) {
    char buffer[1024];
    for (std::size_t i = 0; i < from.local.size(); ++i) {
        uint32_t length = 0;
        if (IDNA_convert_to_ACE_ex(65001, IDNA_UTS46_DEFAULT, from.local[i].c_str(), buffer,
                                   sizeof buffer, &length) == IDNA_ERR_OK &&
            buffer == from.ace[i] &&
            IDNA_convert_from_ACE_ex(65001, IDNA_UTS46_DEFAULT, from.ace[i].c_str(), buffer,
                                     sizeof buffer, &length) == IDNA_ERR_OK &&
            buffer == from.local[i]) {
            to.local.push_back(from.local[i]);
            to.ace.push_back(from.ace[i]);
        }
    }
}

// The names of from that IDNA2008's lookup checks pass, to ACE with the
// same result.
void fill_idna2008(const Names &from, Names &to) {
    char buffer[1024];
    for (std::size_t i = 0; i < from.local.size(); ++i) {
        uint32_t length = 0;
        if (IDNA_convert_to_ACE_ex(65001, IDNA_UTS46_DEFAULT | IDNA_IDNA2008, from.local[i].c_str(),
                                   buffer, sizeof buffer, &length) == IDNA_ERR_OK &&
            buffer == from.ace[i]) {
            to.local.push_back(from.local[i]);
            to.ace.push_back(from.ace[i]);
        }
    }
}

void prepare() {
    for (const char *const *rule = idn_rules; *rule != nullptr; ++rule) {
        utf8_names.local.emplace_back(*rule);
        const std::string local = in_1252(code_points_of(*rule));
        if (!local.empty()) {
            cp1252_names.local.push_back(local);
        }
        for (std::string_view rest = *rule; !rest.empty();) {
            const std::size_t dot = rest.find('.');
            const std::string_view label = rest.substr(0, dot);
            rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
            if (std::all_of(label.begin(), label.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
                continue;
            }
            Label entry{code_points_of(label), {}, {}, {}};
            for (std::size_t i = 0; i < entry.code_points.size(); ++i) {
                entry.flags.push_back(static_cast<unsigned char>(i % 2));
            }
            entry.text = punycode(entry, nullptr);
            entry.text_flagged = punycode(entry, entry.flags.data());
            labels.push_back(entry);
        }
    }
    for (const char *const *rule = ascii_rules; *rule != nullptr; ++rule) {
        ascii_names.local.emplace_back(*rule);
    }
    fill_names(utf8_names, 65001);
    fill_names(cp1252_names, 1252);
    fill_names(ascii_names, 65001);
    check_reentrant(utf8_names, 65001);
    check_reentrant(cp1252_names, 1252);
    check_reentrant(ascii_names, 65001);
    fill_thread_sets();
    fill_uts46(utf8_names, uts46_utf8_names);
    fill_uts46(ascii_names, uts46_ascii_names);
    fill_idna2008(uts46_utf8_names, idna2008_utf8_names);
    fill_idna2008(uts46_ascii_names, idna2008_ascii_names);
}

// ---- Benchmarks -------------------------------------------------------------

void per_item(benchmark::State &state, std::size_t items, long allocated) {
    const double done = static_cast<double>(state.iterations()) * static_cast<double>(items);
    state.SetItemsProcessed(static_cast<int64_t>(done));
    state.counters["time/item"] =
        benchmark::Counter(done, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/item"] = static_cast<double>(allocated) / done;
}

void encode_labels(benchmark::State &state, bool flagged) {
    char text[512];
    for (auto _ : state) {
        for (const Label &label : labels) {
            uint32_t length = sizeof text;
            punycode_encode(static_cast<uint32_t>(label.code_points.size()),
                            label.code_points.data(), flagged ? label.flags.data() : nullptr,
                            &length, text);
            benchmark::DoNotOptimize(text);
        }
    }
    per_item(state, labels.size(), 0);
}

void decode_labels(benchmark::State &state, bool flagged) {
    uint32_t code_points[256];
    unsigned char flags[256];
    for (auto _ : state) {
        for (const Label &label : labels) {
            const std::string &text = flagged ? label.text_flagged : label.text;
            uint32_t length = 256;
            punycode_decode(static_cast<uint32_t>(text.size()), text.data(), &length, code_points,
                            flagged ? flags : nullptr);
            benchmark::DoNotOptimize(code_points);
        }
    }
    per_item(state, labels.size(), 0);
}

void convert_names(benchmark::State &state, const Names *names, uint16_t code_page, bool to) {
    IDNA_init(code_page);
    const std::vector<std::string> &input = to ? names->local : names->ace;
    char buffer[1024];
    const long before = allocations.load();
    for (auto _ : state) {
        for (const std::string &name : input) {
            std::memcpy(buffer, name.c_str(), name.size() + 1);
            uint32_t size = sizeof buffer;
            if (to) {
                IDNA_convert_to_ACE(buffer, &size);
            } else {
                IDNA_convert_from_ACE_bounded(buffer, &size, sizeof buffer);
            }
            benchmark::DoNotOptimize(buffer);
        }
    }
    per_item(state, input.size(), allocations.load() - before);
}

void convert_names_r(benchmark::State &state, const Names *names, uint32_t code_page, bool to) {
    const std::vector<std::string> &input = to ? names->local : names->ace;
    char buffer[1024];
    const long before = allocations.load();
    for (auto _ : state) {
        for (const std::string &name : input) {
            convert_r(code_page, name, to, buffer, sizeof buffer);
            benchmark::DoNotOptimize(buffer);
        }
    }
    per_item(state, input.size(), allocations.load() - before);
}

// The conversion with options of each name, in place, against the
// re-entrant one of the same names in the same run.
void convert_names_ex(benchmark::State &state, const Names *names, uint32_t code_page, bool to,
                      uint32_t options) {
    const std::vector<std::string> &input = to ? names->local : names->ace;
    char buffer[1024];
    const long before = allocations.load();
    for (auto _ : state) {
        for (const std::string &name : input) {
            std::memcpy(buffer, name.c_str(), name.size() + 1);
            uint32_t length = 0;
            if (to) {
                IDNA_convert_to_ACE_ex(code_page, options, buffer, buffer, sizeof buffer, &length);
            } else {
                IDNA_convert_from_ACE_ex(code_page, options, buffer, buffer, sizeof buffer,
                                         &length);
            }
            benchmark::DoNotOptimize(buffer);
        }
    }
    per_item(state, input.size(), allocations.load() - before);
}

// Names per second of all threads together. Each iteration of a thread
// converts the names of one code page, thread t starting at code page t and
// going on to the next, so that the threads work in different code pages at
// once and one thread does the same mix of names as eight.
void threads_to_ace_r(benchmark::State &state) {
    char buffer[1024];
    std::size_t set = static_cast<std::size_t>(state.thread_index()) % thread_count;
    std::size_t names = 0;
    long allocated = 0; // by the conversions alone, not by the harness of the threads
    for (auto _ : state) {
        const CodePageNames &names_of = thread_sets[set];
        const long before = thread_allocations;
        for (const std::string &name : names_of.local) {
            convert_r(names_of.code_page, name, true, buffer, sizeof buffer);
            benchmark::DoNotOptimize(buffer);
        }
        allocated += thread_allocations - before;
        names += names_of.local.size();
        set = (set + 1) % thread_count;
    }
    state.SetItemsProcessed(static_cast<int64_t>(names));
    state.counters["allocs/item"] =
        benchmark::Counter(static_cast<double>(allocated) / static_cast<double>(names),
                           benchmark::Counter::kAvgThreads);
}

// The legacy function in threads: one code page for the whole process.
void threads_to_ace(benchmark::State &state) {
    if (state.thread_index() == 0) {
        IDNA_init(65001);
    }
    char buffer[1024];
    long allocated = 0;
    for (auto _ : state) {
        const long before = thread_allocations;
        for (const std::string &name : utf8_names.local) {
            std::memcpy(buffer, name.c_str(), name.size() + 1);
            uint32_t size = sizeof buffer;
            IDNA_convert_to_ACE(buffer, &size);
            benchmark::DoNotOptimize(buffer);
        }
        allocated += thread_allocations - before;
    }
    const double names =
        static_cast<double>(state.iterations()) * static_cast<double>(utf8_names.local.size());
    state.SetItemsProcessed(static_cast<int64_t>(names));
    state.counters["allocs/item"] =
        benchmark::Counter(static_cast<double>(allocated) / names, benchmark::Counter::kAvgThreads);
}

} // namespace

int main(int argc, char **argv) {
    if (corpus_missing != nullptr) {
        std::fprintf(stderr,
                     "The corpus comes from %s, which is missing: install Debian's package "
                     "publicsuffix and build again.\n",
                     corpus_missing);
        return 1;
    }
    prepare();
    std::printf("Corpus: %zu internationalised rules of the Public Suffix List (%zu of them in "
                "code page 1252), %zu labels, %zu plain ASCII rules\n",
                utf8_names.local.size(), cp1252_names.local.size(), labels.size(),
                ascii_names.local.size());
    std::printf("UTS #46: %zu of the internationalised rules and %zu of the ASCII ones keep their "
                "ACE form\n",
                uts46_utf8_names.local.size(), uts46_ascii_names.local.size());
    std::printf("IDNA2008: %zu and %zu of those pass its checks too\n",
                idna2008_utf8_names.local.size(), idna2008_ascii_names.local.size());
    std::printf("Threads: %zu, one code page each:", thread_count);
    for (const CodePageNames &set : thread_sets) {
        std::printf(" %u (%zu names)", set.code_page, set.local.size());
    }
    const unsigned cores = std::thread::hardware_concurrency();
    std::printf("\nCores: %u%s\n", cores,
                cores < thread_count ? ", fewer than the threads: the threads figures do not show "
                                       "how the conversions scale"
                                     : "");
    idna_debug_level = 0; // the legacy functions without their traces

    benchmark::RegisterBenchmark("punycode_encode/label", encode_labels, false);
    benchmark::RegisterBenchmark("punycode_encode/label+flags", encode_labels, true);
    benchmark::RegisterBenchmark("punycode_decode/label", decode_labels, false);
    benchmark::RegisterBenchmark("punycode_decode/label+flags", decode_labels, true);
    const struct {
        const char *name;
        const Names *names;
        uint16_t code_page;
    } sets[] = {{"65001", &utf8_names, 65001},
                {"1252", &cp1252_names, 1252},
                {"ascii", &ascii_names, 65001}};
    for (const auto &set : sets) {
        benchmark::RegisterBenchmark((std::string("IDNA_convert_to_ACE/") + set.name).c_str(),
                                     convert_names, set.names, set.code_page, true);
        benchmark::RegisterBenchmark((std::string("IDNA_convert_from_ACE/") + set.name).c_str(),
                                     convert_names, set.names, set.code_page, false);
        benchmark::RegisterBenchmark((std::string("IDNA_convert_to_ACE_r/") + set.name).c_str(),
                                     convert_names_r, set.names, set.code_page, true);
        benchmark::RegisterBenchmark((std::string("IDNA_convert_from_ACE_r/") + set.name).c_str(),
                                     convert_names_r, set.names, set.code_page, false);
    }
    // UTS #46 processing against the same names without it.
    const struct {
        const char *name;
        const Names *names;
    } uts46_sets[] = {{"65001", &uts46_utf8_names}, {"ascii", &uts46_ascii_names}};
    for (const auto &set : uts46_sets) {
        for (const bool to : {true, false}) {
            const std::string direction = to ? "to_ACE" : "from_ACE";
            benchmark::RegisterBenchmark(
                ("uts46/IDNA_convert_" + direction + "_r/" + set.name).c_str(), convert_names_r,
                set.names, 65001u, to);
            benchmark::RegisterBenchmark(
                ("uts46/IDNA_convert_" + direction + "_ex/" + set.name).c_str(), convert_names_ex,
                set.names, 65001u, to, IDNA_UTS46_DEFAULT);
        }
        // From ACE with the safe display, against the same call without it.
        benchmark::RegisterBenchmark(
            ("safe/IDNA_convert_from_ACE_ex/" + std::string(set.name)).c_str(), convert_names_ex,
            set.names, 65001u, false, IDNA_UTS46_DEFAULT | IDNA_SAFE_DISPLAY);
    }
    // IDNA2008's checks after UTS #46 against UTS #46 alone, to ACE, of the
    // names both take.
    const struct {
        const char *name;
        const Names *names;
    } idna2008_sets[] = {{"65001", &idna2008_utf8_names}, {"ascii", &idna2008_ascii_names}};
    for (const auto &set : idna2008_sets) {
        benchmark::RegisterBenchmark(
            (std::string("idna2008/IDNA_convert_to_ACE_ex/uts46/") + set.name).c_str(),
            convert_names_ex, set.names, 65001u, true, IDNA_UTS46_DEFAULT);
        benchmark::RegisterBenchmark(
            (std::string("idna2008/IDNA_convert_to_ACE_ex/idna2008/") + set.name).c_str(),
            convert_names_ex, set.names, 65001u, true, IDNA_UTS46_DEFAULT | IDNA_IDNA2008);
    }
    for (const int threads : {1, static_cast<int>(thread_count)}) {
        benchmark::RegisterBenchmark("IDNA_convert_to_ACE_r/code_pages", threads_to_ace_r)
            ->Threads(threads)
            ->UseRealTime();
        benchmark::RegisterBenchmark("IDNA_convert_to_ACE/65001", threads_to_ace)
            ->Threads(threads)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
