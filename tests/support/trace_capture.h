// SPDX-License-Identifier: MIT
// A trace hook for tests: records every hook call, formatted.
#pragma once

#include "idna.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace test {

inline std::vector<std::string> trace_calls;

inline int capture_hook(const char *format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    trace_calls.emplace_back(text);
    return 0;
}

// Joins the hook calls into lines, with each "file(line): " prefix
// replaced by "@: " so that lines can be compared whatever the line numbers.
inline std::string trace_text() {
    std::string text;
    for (std::size_t i = 0; i < trace_calls.size(); ++i) {
        const std::string &call = trace_calls[i];
        const bool prefix =
            i % 2 == 0 && call.size() > 3 && call.compare(call.size() - 3, 3, "): ") == 0;
        text += prefix ? std::string("@: ") : call;
    }
    return text;
}

// Sets the debug level and the capturing hook for one scope, then restores.
struct TraceScope {
    int32_t saved_level = idna_debug_level;
    idna_trace_hook_t saved_hook = idna_trace_hook;
    explicit TraceScope(int32_t level, idna_trace_hook_t hook = capture_hook) {
        trace_calls.clear();
        idna_debug_level = level;
        idna_trace_hook = hook;
    }
    ~TraceScope() {
        idna_debug_level = saved_level;
        idna_trace_hook = saved_hook;
    }
    TraceScope(const TraceScope &) = delete;
    TraceScope &operator=(const TraceScope &) = delete;
};

} // namespace test
