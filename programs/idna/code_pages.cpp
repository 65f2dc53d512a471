// SPDX-License-Identifier: MIT
#include "code_pages.h"

#include <algorithm>
#include <iterator>

namespace {

struct named_code_page {
    uint16_t number;
    std::string_view names; // lower case, separated by single spaces
};

// The names that the IANA character set registry, the WHATWG Encoding
// Standard and iconv give these code pages, and Windows's own "cp" and
// "windows-" forms; sorted by number. Each name names one code page.
constexpr named_code_page table[] = {
    {37, "ibm037 cp037"},
    {437, "ibm437 cp437"},
    {500, "ibm500 cp500"},
    {708, "asmo-708"},
    {720, "cp720"},
    {737, "cp737 ibm737"},
    {775, "ibm775 cp775"},
    {850, "ibm850 cp850"},
    {852, "ibm852 cp852"},
    {855, "ibm855 cp855"},
    {857, "ibm857 cp857"},
    {860, "ibm860 cp860"},
    {861, "ibm861 cp861"},
    {862, "ibm862 cp862"},
    {863, "ibm863 cp863"},
    {864, "ibm864 cp864"},
    {865, "ibm865 cp865"},
    {866, "ibm866 cp866"},
    {869, "ibm869 cp869"},
    {874, "windows-874 cp874"},
    {875, "cp875"},
    {932, "shift_jis shift-jis sjis windows-31j cp932 ms932"},
    {936, "gbk cp936 gb2312"},
    {949, "euc-kr uhc ks_c_5601-1987 cp949"},
    {950, "big5 cp950"},
    {1026, "ibm1026 cp1026"},
    {1250, "windows-1250 cp1250"},
    {1251, "windows-1251 cp1251"},
    {1252, "windows-1252 cp1252"},
    {1253, "windows-1253 cp1253"},
    {1254, "windows-1254 cp1254"},
    {1255, "windows-1255 cp1255"},
    {1256, "windows-1256 cp1256"},
    {1257, "windows-1257 cp1257"},
    {1258, "windows-1258 cp1258"},
    {1361, "johab cp1361"},
    {10000, "macintosh x-mac-roman"},
    {10007, "x-mac-cyrillic"},
    {20127, "us-ascii ascii ansi_x3.4-1968"},
    {20866, "koi8-r"},
    {20932, "euc-jp"},
    {21866, "koi8-u"},
    {28591, "iso-8859-1 iso8859-1 latin1"},
    {28592, "iso-8859-2 iso8859-2 latin2"},
    {28593, "iso-8859-3 iso8859-3 latin3"},
    {28594, "iso-8859-4 iso8859-4 latin4"},
    {28595, "iso-8859-5 iso8859-5"},
    {28596, "iso-8859-6 iso8859-6"},
    {28597, "iso-8859-7 iso8859-7"},
    {28598, "iso-8859-8 iso8859-8"},
    {28599, "iso-8859-9 iso8859-9 latin5"},
    {28600, "iso-8859-10 iso8859-10 latin6"},
    {28601, "iso-8859-11 iso8859-11"},
    {28603, "iso-8859-13 iso8859-13 latin7"},
    {28604, "iso-8859-14 iso8859-14 latin8"},
    {28605, "iso-8859-15 iso8859-15 latin9"},
    {28606, "iso-8859-16 iso8859-16 latin10"},
    {54936, "gb18030"},
    {65001, "utf-8 utf8 cp65001"},
};
static_assert(std::ranges::is_sorted(table, {}, &named_code_page::number));

constexpr char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether one of the space-separated names is name, in any case.
constexpr bool names_hold(std::string_view names, std::string_view name) {
    while (!names.empty()) {
        const std::size_t end = std::min(names.find(' '), names.size());
        if (std::ranges::equal(names.substr(0, end), name, {}, {}, lower)) {
            return true;
        }
        names.remove_prefix(std::min(end + 1, names.size()));
    }
    return false;
}

// No name names two code pages.
static_assert([] {
    for (const named_code_page &entry : table) {
        std::string_view names = entry.names;
        while (!names.empty()) {
            const std::size_t end = std::min(names.find(' '), names.size());
            int holders = 0;
            for (const named_code_page &other : table) {
                holders += names_hold(other.names, names.substr(0, end)) ? 1 : 0;
            }
            if (holders != 1) {
                return false;
            }
            names.remove_prefix(std::min(end + 1, names.size()));
        }
    }
    return true;
}());

} // namespace

uint32_t code_page_named(std::string_view name) {
    if (name.empty()) {
        return 0;
    }
    for (const named_code_page &entry : table) {
        if (names_hold(entry.names, name)) {
            return entry.number;
        }
    }
    return 0;
}

std::string_view code_page_names(uint32_t number) {
    const auto found = std::ranges::lower_bound(table, number, {}, &named_code_page::number);
    return found != std::end(table) && found->number == number ? found->names : std::string_view{};
}
