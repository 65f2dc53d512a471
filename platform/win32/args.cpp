// SPDX-License-Identifier: MIT
// The command line on Win32, from the wide command line, so that no
// argument reaches the program changed by the C runtime's best fit.
#include "platform/program.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace idna::platform {

namespace {

struct command_argument {
    std::wstring wide;
    std::string narrow; // the ANSI code page, '?' for what it lacks
};

std::vector<command_argument> command_arguments;
std::vector<char *> pointers;

// The characters in code_page; flags as WideCharToMultiByte takes them.
// False when the system refuses the conversion.
bool to_code_page(UINT code_page, DWORD flags, const std::wstring &wide, std::string &out) {
    out.clear();
    if (wide.empty()) {
        return true;
    }
    const int length = static_cast<int>(wide.size());
    const int size =
        WideCharToMultiByte(code_page, flags, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    return WideCharToMultiByte(code_page, flags, wide.data(), length, out.data(), size, nullptr,
                               nullptr) == size;
}

// Without best fit where the code page allows that flag; UTF-8 and a few
// others take no flags at all.
bool without_best_fit(UINT code_page, const std::wstring &wide, std::string &out) {
    if (to_code_page(code_page, WC_NO_BEST_FIT_CHARS, wide, out)) {
        return true;
    }
    return GetLastError() == ERROR_INVALID_FLAGS && to_code_page(code_page, 0, wide, out);
}

bool back_to_wide(UINT code_page, const std::string &bytes, std::wstring &out) {
    out.clear();
    if (bytes.empty()) {
        return true;
    }
    const int length = static_cast<int>(bytes.size());
    DWORD flags = MB_ERR_INVALID_CHARS;
    int size = MultiByteToWideChar(code_page, flags, bytes.data(), length, nullptr, 0);
    if (size <= 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        flags = 0;
        size = MultiByteToWideChar(code_page, flags, bytes.data(), length, nullptr, 0);
    }
    if (size <= 0) {
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    return MultiByteToWideChar(code_page, flags, bytes.data(), length, out.data(), size) == size;
}

} // namespace

void arguments(int &argc, char **&argv) {
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return; // keep the C runtime's
    }
    command_arguments.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < command_arguments.size(); ++i) {
        command_arguments[i].wide = wide[i];
        if (!without_best_fit(CP_ACP, command_arguments[i].wide, command_arguments[i].narrow)) {
            command_arguments[i].narrow.assign(command_arguments[i].wide.size(), '?');
        }
        pointers.push_back(command_arguments[i].narrow.data());
    }
    pointers.push_back(nullptr);
    LocalFree(wide);
    argc = count;
    argv = pointers.data();
}

bool exact_argument(const char *argument, uint32_t code_page, std::string &out) {
    const command_argument *found = nullptr;
    for (const auto &candidate : command_arguments) {
        if (candidate.narrow.data() == argument) {
            found = &candidate;
        }
    }
    if (found == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const UINT system_code_page = code_page != 0 ? code_page : GetACP();
    if (!without_best_fit(system_code_page, found->wide, out)) {
        return false;
    }
    // Only what comes back as the same characters was written exactly: that
    // refuses best fit, the code page's default character and anything else
    // the system put in for a character.
    std::wstring back;
    if (!back_to_wide(system_code_page, out, back) || back != found->wide) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return false;
    }
    return true;
}

} // namespace idna::platform
