// SPDX-License-Identifier: MIT
// The idna command's line loop on arbitrary standard input.
//
// Input: a mode byte (bits 0-2: the code page; bit 3: from ACE; bit 4:
// flush after each line; bit 5: UTS #46 processing, the command's default,
// else --exact), a byte for the most each read hands over (1 to 256 bytes,
// 0: as much as asked for), then the bytes of standard input.
//
// Checked: the loop ends done, having written one output line per input
// line, in order (a line ends with LF, a CR before it or before the end of
// the input is dropped, a last line without LF counts). Each line gives
// what the conversion gives for the whole line: its result, or an empty
// line and the conversion's reason under the line's number. A line with a
// NUL byte fails with line_has_nul; a line longer than max_line_length
// fails with the reason the conversion gives for the whole line. The loop
// in four threads (idna -j 4) gives the same, read the same way. A failed
// conversion's reason tells what the library's IDNA_info for the line
// tells: the byte (from 1) of a bad byte, else the label (from 1), the
// rule's status code (but for a control character) and the code point
// with its byte; the library's words for the code alone where the info
// tells none of these.
#include "check.h"
#include "common/line_loop.h"
#include "common/threaded_line_loop.h"
#include "idna/convert.h"
#include "names.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct failure {
    uint64_t number;
    std::string reason;
    bool operator==(const failure &) const = default;
};

struct memory_io {
    std::string_view input;
    std::size_t most_per_read;
    std::string output;
    std::vector<failure> failures;
};

std::ptrdiff_t read_input(void *context, char *buffer, std::size_t size) {
    auto &io = *static_cast<memory_io *>(context);
    const std::size_t count = std::min({size, io.input.size(), io.most_per_read});
    std::memcpy(buffer, io.input.data(), count);
    io.input.remove_prefix(count);
    return static_cast<std::ptrdiff_t>(count);
}

bool write_output(void *context, const char *bytes, std::size_t size) {
    static_cast<memory_io *>(context)->output.append(bytes, size);
    return true;
}

void record_failure(void *context, uint64_t number, std::string_view reason) {
    static_cast<memory_io *>(context)->failures.push_back({number, std::string(reason)});
}

// A code point as the reason writes it: U+ and at least four hex digits.
std::string code_point_text(uint32_t code_point) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04" PRIX32, code_point);
    return text;
}

// Checks the reason that convert_line gave for a line it failed against
// the library's own account of the same conversion.
void check_reason(const conversion &how, const std::string &line, std::string_view reason) {
    IDNA_info info{};
    info.size = sizeof info;
    const auto result = std::make_unique<line_result>();
    const auto capacity = static_cast<uint32_t>(sizeof result->text);
    uint32_t length = 0;
    const int32_t error = how.to_ace
                              ? IDNA_convert_to_ACE_info(how.code_page, how.options, line.c_str(),
                                                         result->text, capacity, &length, &info)
                              : IDNA_convert_from_ACE_info(how.code_page, how.options, line.c_str(),
                                                           result->text, capacity, &length, &info);
    if (error == IDNA_ERR_OK) {
        FUZZ_CHECK(reason == result_has_line_end);
        return;
    }
    FUZZ_CHECK(info.error == error);
    char words[IDNA_ERROR_TEXT_SIZE];
    IDNA_strerror_r(error, words, sizeof words);
    if (info.label == IDNA_INFO_NONE && info.status[0] == '\0' && info.reason == IDNA_REASON_NONE &&
        info.code_point == IDNA_INFO_NONE) {
        FUZZ_CHECK(reason == words);
        return;
    }
    FUZZ_CHECK(reason != words);
    if (info.reason == IDNA_REASON_BAD_BYTE) {
        FUZZ_CHECK(info.code_point_offset < line.size());
        FUZZ_CHECK(reason.starts_with("byte " + std::to_string(info.code_point_offset + 1) + ": "));
        return;
    }
    if (info.label != IDNA_INFO_NONE) {
        const std::string label = "label " + std::to_string(info.label + 1);
        FUZZ_CHECK(reason.starts_with(label + ": ") || reason.starts_with(label + " \""));
    }
    // A control character is told as such, whatever rule it breaks.
    if (info.status[0] != '\0' && info.reason != IDNA_REASON_CONTROL) {
        FUZZ_CHECK(reason.find(std::string(" ") + info.status + " (") != std::string_view::npos);
    }
    // The code point at fault, where a rule, a control character, a
    // character the code page lacks or the code alone tells the fault.
    const bool told_by_point = info.status[0] != '\0' || info.reason == IDNA_REASON_NONE ||
                               info.reason == IDNA_REASON_CONTROL ||
                               info.reason == IDNA_REASON_UNWRITABLE;
    if (info.code_point != IDNA_INFO_NONE && told_by_point) {
        std::string point = code_point_text(info.code_point);
        if (info.code_point_offset != IDNA_INFO_NONE) {
            point += " at byte " + std::to_string(info.code_point_offset + 1);
        }
        FUZZ_CHECK(reason.find(point) != std::string_view::npos);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The command converts exactly.
    const conversion how{(data[0] & 8) == 0, fuzz::set_up(static_cast<uint8_t>(data[0] & 7)), false,
                         (data[0] & 32) != 0 ? IDNA_UTS46_DEFAULT | IDNA_EXACT : IDNA_EXACT};
    if (how.code_page == 0) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char *>(data + 2), size - 2);

    const std::size_t most_per_read = data[1] == 0 ? SIZE_MAX : data[1];
    memory_io io{input, most_per_read, {}, {}};
    const line_io sink{read_input, write_output, record_failure, &io, (data[0] & 16) != 0};
    const auto out = std::make_unique<line_writer>(sink);
    FUZZ_CHECK(run_line_loop(sink, out->sink(), convert_line, &how) == loop_end::done);
    FUZZ_CHECK(out->any_failed() == !io.failures.empty());

    memory_io threaded_io{input, most_per_read, {}, {}};
    const line_io threaded_sink{read_input, write_output, record_failure, &threaded_io,
                                (data[0] & 16) != 0};
    const auto threaded_out = std::make_unique<line_writer>(threaded_sink);
    FUZZ_CHECK(run_line_loop_in_threads(threaded_sink, *threaded_out, convert_line, &how, 4) ==
               loop_end::done);
    FUZZ_CHECK(threaded_out->any_failed() == !threaded_io.failures.empty());

    std::string expected;
    std::vector<failure> failures;
    const auto result = std::make_unique<line_result>();
    uint64_t number = 0;
    for (std::string_view rest = input; !rest.empty();) {
        const std::size_t lf = rest.find('\n');
        std::string line(rest.substr(0, lf));
        rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        ++number;
        bool ok = false;
        if (line.find('\0') != std::string::npos) {
            result->set(line_has_nul);
        } else {
            ok = convert_line(&how, line, *result);
            if (!ok) {
                check_reason(how, line, result->view());
            }
            if (ok && line.size() > max_line_length) {
                ok = false;
                result->set(line_too_long);
            }
        }
        if (ok) {
            expected.append(result->view());
        } else {
            failures.push_back({number, std::string(result->view())});
        }
        expected += '\n';
    }
    FUZZ_CHECK(io.output == expected);
    FUZZ_CHECK(io.failures == failures);
    FUZZ_CHECK(threaded_io.output == expected);
    FUZZ_CHECK(threaded_io.failures == failures);
    return 0;
}
