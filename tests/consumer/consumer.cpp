// SPDX-License-Identifier: MIT
// Uses the installed library from C++: the headers in a C++ program, a
// conversion in both directions, the codec, the library's variables and the
// version of the headers against the library's.
#include <idna.h>
#include <punycode.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

int failures = 0;

void check(bool ok, const char *what) {
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

int hook_calls = 0;

int count_calls(const char *, ...) {
    ++hook_calls;
    return 0;
}

} // namespace

int main() {
    std::array<char, 64> name{"b\xFC"
                              "cher.example"};
    uint32_t size = name.size();
    check(IDNA_init(1252) == 1, "IDNA_init(1252)");
    idna_trace_hook = count_calls;
    idna_debug_level = 2;
    check(IDNA_convert_to_ACE(name.data(), &size) == 1 &&
              std::string_view(name.data(), size) == "xn--bcher-kva.example",
          "to ACE");
    check(hook_calls == 4, "trace lines through the program's hook");
    idna_debug_level = 0;
    check(IDNA_convert_from_ACE(name.data(), &size) == 1 && std::string_view(name.data(), size) ==
                                                                "b\xFC"
                                                                "cher.example",
          "from ACE");
    check(IDNA_convert_from_ACE(std::strcpy(name.data(), "xn--bcher-kv"), &size) == 0 &&
              idna_last_error == IDNA_ERR_PUNYCODE_BAD_INPUT,
          "idna_last_error after bad Punycode");

    constexpr std::array<uint32_t, 3> input{0xFC, 'x', 0x4E2D};
    std::array<char, 16> text{};
    uint32_t length = text.size();
    std::array<uint32_t, 16> decoded{};
    uint32_t decoded_length = decoded.size();
    check(punycode_encode(input.size(), input.data(), nullptr, &length, text.data()) ==
                  PUNYCODE_SUCCESS &&
              punycode_decode(length, text.data(), &decoded_length, decoded.data(), nullptr) ==
                  PUNYCODE_SUCCESS &&
              decoded_length == input.size() &&
              std::memcmp(decoded.data(), input.data(), sizeof input) == 0,
          "the codec both ways");

    check(IDNA_version_number() == IDNA_VERSION_NUMBER, "IDNA_version_number()");
    check(std::string_view(IDNA_version()) == IDNA_VERSION_STRING, "IDNA_version()");
    if (failures == 0) {
        std::puts("consumer: all checks passed");
    }
    return failures != 0;
}
