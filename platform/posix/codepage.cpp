// SPDX-License-Identifier: MIT
// The code pages of this build: the ANSI code page taken from the locale
// settings, display names, the enumeration and the validity test.
#include "platform/platform.h"

#include "codepages.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace idna::platform {

namespace {

constexpr uint32_t us_ascii = 20127;

// Lower-case letters and digits only, so that "UTF-8" and "utf8" compare
// equal; false when the result does not fit.
bool simplify(std::string_view text, char (&out)[32]) {
    std::size_t length = 0;
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z') {
            out[length++] = static_cast<char>(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out[length++] = c;
        } else {
            continue;
        }
        if (length == sizeof out) {
            return false;
        }
    }
    out[length] = '\0';
    return true;
}

// The code page of a locale's character set, by iconv name ("utf8",
// "iso885915", "koi8r") or as a number with an optional "cp", "ibm" or
// "windows" in front ("cp1252", "ibm866", "windows1251"); 0 if none.
uint32_t codepage_of_charset(std::string_view charset) {
    char wanted[32];
    if (!simplify(charset, wanted)) {
        return 0;
    }
    for (const codepage_entry &entry : codepages) {
        char name[32];
        if (simplify(entry.charset, name) && std::strcmp(name, wanted) == 0) {
            return entry.number;
        }
    }
    std::string_view digits = wanted;
    for (const std::string_view prefix : {"cp", "ibm", "windows"}) {
        if (digits.starts_with(prefix)) {
            digits.remove_prefix(prefix.size());
            break;
        }
    }
    uint32_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9' || number > 0xFFFF) {
            return 0;
        }
        number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    return find_codepage(number) != nullptr ? number : 0;
}

// The code page of the locale as the process was started with it:
// language_territory, then "." and the character set, then "@" and a
// modifier.
uint32_t codepage_of_locale() {
    const char *locale = nullptr;
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        locale = std::getenv(variable);
        if (locale != nullptr && *locale != '\0') {
            break;
        }
    }
    if (locale == nullptr || *locale == '\0') {
        return us_ascii;
    }
    std::string_view charset = locale;
    const std::size_t dot = charset.find('.');
    if (dot == std::string_view::npos) {
        return us_ascii; // also "C" and "POSIX"
    }
    charset.remove_prefix(dot + 1);
    charset = charset.substr(0, charset.find('@'));
    const uint32_t code_page = codepage_of_charset(charset);
    return code_page != 0 ? code_page : us_ascii;
}

// Worked out once, as Windows fixes its ANSI code page for the process;
// threads that ask at once work out the same number.
std::atomic<uint32_t> ansi_codepage_found{0};

} // namespace

uint32_t ansi_codepage() {
    uint32_t code_page = ansi_codepage_found.load(std::memory_order_relaxed);
    if (code_page == 0) {
        code_page = codepage_of_locale();
        ansi_codepage_found.store(code_page, std::memory_order_relaxed);
    }
    return code_page;
}

uint32_t oem_codepage() {
    return ansi_codepage();
}

bool codepage_name(uint32_t code_page, char (&name)[codepage_name_size]) {
    const codepage_entry *entry = installed_codepage(code_page);
    if (entry == nullptr) {
        return false;
    }
    std::snprintf(name, sizeof name, "%s", entry->name);
    return true;
}

bool enum_installed_codepages(codepage_callback callback, void *context) {
    for (const codepage_entry &entry : codepages) {
        if (installed_codepage(entry.number) == nullptr) {
            continue;
        }
        char number[8];
        std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(entry.number));
        if (callback(context, number) == 0) {
            break;
        }
    }
    return true;
}

bool is_valid_codepage(uint32_t code_page) {
    return installed_codepage(code_page) != nullptr;
}

} // namespace idna::platform
