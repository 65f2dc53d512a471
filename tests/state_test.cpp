// SPDX-License-Identifier: MIT
// Error texts, the trace step and initialisation.
#include "idna/internal.h"
#include "support/trace_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace {

using test::trace_calls;
using test::trace_text;
using test::TraceScope;

constexpr uint16_t refused_codepage = 1; // never an installed code page

TEST(Strerror, ConstantTextsAndUnknownCodes) {
    const struct {
        int32_t code;
        const char *text;
    } cases[] = {
        {IDNA_ERR_OK, "No error"},
        {IDNA_ERR_NOT_INITIALISED, "Not initialised"},
        {IDNA_ERR_PUNYCODE_OK, "No Punycode error"},
        {IDNA_ERR_PUNYCODE_BAD_INPUT, "Bad Punycode input"},
        {IDNA_ERR_PUNYCODE_BIG_OUTPUT, "Punycode output buf too small"},
        {IDNA_ERR_PUNYCODE_OVERFLOW, "Punycode arithmetic overflow"},
        {IDNA_ERR_PUNYCODE_RESULT, "Mysterious Punycode encode result"},
        {IDNA_ERR_BAD_CODEPAGE, "Illegal or no Codepage defined"},
        {IDNA_ERR_TOO_MANY_LABELS, "Host name has more than 8 labels"},
        {IDNA_ERR_LABEL_TOO_LONG, "Label longer than 255 bytes"},
        {IDNA_ERR_DECODED_TOO_LONG, "Decoded label longer than 255 bytes"},
        {IDNA_ERR_NO_ROOM, "Host name does not fit in the buffer"},
        {IDNA_ERR_CONTROL_CHARACTER, "Label holds a control character"},
        {IDNA_ERR_BAD_OPTIONS, "Unknown or inconsistent options"},
        {IDNA_ERR_DISALLOWED, "Host name holds a disallowed character"},
        {IDNA_ERR_INVALID_ACE, "Invalid ACE label"},
        {IDNA_ERR_HYPHENS, "Label breaks the hyphen rules"},
        {IDNA_ERR_LEADING_MARK, "Label starts with a combining mark"},
        {IDNA_ERR_JOINERS, "Label breaks the joiner rules"},
        {IDNA_ERR_BIDI, "Label breaks the bidi rules"},
        {IDNA_ERR_EMPTY_LABEL, "Host name has an empty label"},
        {IDNA_ERR_DNS_LENGTH, "Host name or label too long for the DNS"},
        {IDNA_ERR_NAME_TOO_LONG, "Host name too long to process"},
        {IDNA_ERR_NO_MEMORY, "Out of memory"},
        {IDNA_ERR_IDNA2008_DISALLOWED, "Label holds a character that IDNA2008 disallows"},
        {IDNA_ERR_UNASSIGNED, "Label holds an unassigned code point"},
        {IDNA_ERR_CONTEXTO, "Label breaks a contextual rule"},
        {IDNA_ERR_NOT_NFC, "Label is not in NFC"},
        {IDNA_ERR_FORMS_DIFFER, "A-labels and U-labels do not match"},
        {30, "Unknown 30"},
        {-1, "Unknown -1"},
        {INT32_MIN, "Unknown -2147483648"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(IDNA_strerror(c.code), c.text) << c.code;
    }
}

TEST(Strerror, SystemTextAndSharedBuffer) {
    const uint32_t saved = detail::system_error;
    detail::system_error = 0xFFFFFF00u; // no system has a text for this
    EXPECT_STREQ(IDNA_strerror(IDNA_ERR_SYSTEM), "Unknown 8");

    // A failed conversion leaves a system error with a text of its own.
    uint16_t units[2];
    int count = 0;
    ASSERT_EQ(platform::mb_to_utf16(932, "\x82", 1, units, count), 0u); // a lone lead byte
    detail::system_error = platform::last_error();
    const char *text = IDNA_strerror(IDNA_ERR_SYSTEM);
    const std::string system_text = text;
    EXPECT_NE(system_text.find_first_not_of("\r\n "), std::string::npos);
    EXPECT_EQ(system_text.rfind("Unknown", 0), std::string::npos) << system_text;

    // The text lives in one buffer that the next such call replaces.
    IDNA_strerror(IDNA_ERR_END);
    EXPECT_STREQ(text, "Unknown 30");
    detail::system_error = saved;
}

TEST(StrerrorR, WordsIntoTheCallersBuffer) {
    for (const int32_t code :
         {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 22, 23, 24, 28, 29, -1, INT32_MIN}) {
        char text[IDNA_ERROR_TEXT_SIZE];
        EXPECT_EQ(IDNA_strerror_r(code, text, sizeof text), text);
        const std::string expected = IDNA_strerror(code);
        EXPECT_EQ(text, expected) << code;
        // Exactly the room it needs, and one byte less: empty, not cut.
        std::string exact(expected.size() + 1, 'x');
        IDNA_strerror_r(code, exact.data(), static_cast<uint32_t>(exact.size()));
        EXPECT_STREQ(exact.c_str(), expected.c_str()) << code;
        std::string short_room(expected.size() + 1, 'x');
        IDNA_strerror_r(code, short_room.data(), static_cast<uint32_t>(expected.size()));
        EXPECT_EQ(short_room, '\0' + std::string(expected.size(), 'x')) << code;
    }
    char untouched[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(IDNA_strerror_r(IDNA_ERR_OK, untouched, 0), untouched);
    EXPECT_EQ(std::string(untouched, 4), "xxxx");
}

// The lookups' Winsock numbers have words of their own, the same on both
// builds; IDNA_strerror keeps "Unknown" for them.
TEST(StrerrorR, WordsOfTheLookupErrors) {
    const struct {
        int32_t number;
        const char *text;
    } cases[] = {
        {11001, "Host not found"},
        {11002, "The name server gave no answer for now; try again"},
        {11003, "The name server failed for good"},
        {11004, "Host has no address of the kind asked for"},
        {10014, "Bad buffer, or a buffer too small"},
        {10022, "Bad lookup flags or arguments"},
        {10044, "Socket type not supported"},
        {10047, "Address family not supported"},
        {10055, "The resolver ran out of memory"},
        {10093, "Winsock was not started"},
        {10109, "Service not known for the socket type"},
        {11000, "Unknown 11000"},
    };
    for (const auto &c : cases) {
        char text[IDNA_ERROR_TEXT_SIZE];
        EXPECT_STREQ(IDNA_strerror_r(c.number, text, sizeof text), c.text) << c.number;
    }
    EXPECT_STREQ(IDNA_strerror(11001), "Unknown 11001");
}

TEST(StrerrorR, SystemTextOfThisThreadsLastFailure) {
    char out[16];
    uint32_t length = 0;
    ASSERT_EQ(IDNA_convert_to_ACE_r(932, "a\x82", out, sizeof out, &length), IDNA_ERR_SYSTEM);
    const uint32_t error = platform::last_error();
    char system_text[IDNA_ERROR_TEXT_SIZE];
    ASSERT_NE(platform::error_text(error, system_text, sizeof system_text), 0u);
    // The system's text without the line end it ends with, which
    // IDNA_strerror keeps.
    std::string expected = system_text;
    ASSERT_EQ(expected.back(), '\n');
    expected.erase(expected.find_last_not_of("\r\n ") + 1);
    ASSERT_FALSE(expected.empty());

    char text[IDNA_ERROR_TEXT_SIZE];
    EXPECT_EQ(IDNA_strerror_r(IDNA_ERR_SYSTEM, text, sizeof text), expected);
    // Room for the words without the line end is enough.
    std::string exact(expected.size() + 1, 'x');
    EXPECT_EQ(IDNA_strerror_r(IDNA_ERR_SYSTEM, exact.data(), static_cast<uint32_t>(exact.size())),
              expected);
    // Asking, even into too small a buffer, leaves the error as it was.
    char small[2];
    EXPECT_STREQ(IDNA_strerror_r(IDNA_ERR_SYSTEM, small, sizeof small), "");
    EXPECT_EQ(platform::last_error(), error);

    // Another thread has its own last error.
    std::string other;
    std::thread([&] {
        char words[IDNA_ERROR_TEXT_SIZE];
        other = IDNA_strerror_r(IDNA_ERR_SYSTEM, words, sizeof words);
    }).join();
    EXPECT_NE(other, expected);
}

TEST(ErrName, TheConstantsOwnNames) {
    EXPECT_STREQ(IDNA_err_name(IDNA_ERR_OK), "IDNA_ERR_OK");
    EXPECT_STREQ(IDNA_err_name(IDNA_ERR_SYSTEM), "IDNA_ERR_SYSTEM");
    EXPECT_STREQ(IDNA_err_name(IDNA_ERR_CONTROL_CHARACTER), "IDNA_ERR_CONTROL_CHARACTER");
    EXPECT_STREQ(IDNA_err_name(IDNA_ERR_BIDI), "IDNA_ERR_BIDI");
    EXPECT_STREQ(IDNA_err_name(IDNA_ERR_NAME_TOO_LONG), "IDNA_ERR_NAME_TOO_LONG");
    // Every code has a name of its own.
    std::set<std::string> names;
    for (int32_t code = 0; code < IDNA_ERR_END; ++code) {
        const char *name = IDNA_err_name(code);
        ASSERT_NE(name, nullptr) << code;
        EXPECT_EQ(std::string(name).rfind("IDNA_ERR_", 0), 0u) << name;
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    // No name for a number outside the list, a lookup's included.
    for (const int32_t code : {int32_t{IDNA_ERR_END}, int32_t{-1}, int32_t{11001}, INT32_MIN}) {
        EXPECT_EQ(IDNA_err_name(code), nullptr) << code;
    }
}

TEST(Trace, TwoHookCallsPerLineWithPlainFileName) {
    TraceScope scope(0);
    EXPECT_EQ(IDNA_init(refused_codepage), 0);
    ASSERT_EQ(trace_calls.size(), 2u);
    const std::string &prefix = trace_calls[0];
    EXPECT_EQ(prefix.rfind("init.cpp(", 0), 0u) << prefix;
    EXPECT_EQ(prefix.substr(prefix.size() - 3), "): ");
    EXPECT_EQ(trace_calls[1], "IDNA_init: Illegal or no Codepage defined\n");
}

TEST(Trace, LevelAndHookGateEveryLine) {
    {
        TraceScope scope(-1);
        EXPECT_EQ(IDNA_init(refused_codepage), 0);
        EXPECT_TRUE(trace_calls.empty());
    }
    {
        TraceScope scope(3, nullptr);
        EXPECT_EQ(IDNA_init(0), 1);
        EXPECT_EQ(IDNA_init(refused_codepage), 0);
        EXPECT_TRUE(trace_calls.empty());
    }
    {
        TraceScope scope(1);
        IDNA_default_codepage();
        EXPECT_TRUE(trace_calls.empty());
    }
}

TEST(Trace, ArgumentsAreNotComputedWhenOff) {
    int evaluated = 0;
    auto argument = [&] { return ++evaluated; };
    {
        TraceScope scope(2);
        TRACE(3, "%d\n", argument());
        EXPECT_EQ(evaluated, 0);
        TRACE(2, "%d\n", argument());
        EXPECT_EQ(evaluated, 1);
        EXPECT_EQ(trace_text(), "@: 1\n");
    }
    {
        TraceScope scope(3, nullptr);
        TRACE(0, "%d\n", argument());
        EXPECT_EQ(evaluated, 1);
    }
}

TEST(Init, DefaultCodePageAtLevelTwo) {
    TraceScope scope(2);
    const uint32_t ansi = platform::ansi_codepage();
    char name[platform::codepage_name_size];
    ASSERT_TRUE(platform::codepage_name(ansi, name));

    EXPECT_EQ(IDNA_init(0), 1);
    EXPECT_EQ(detail::code_page_in_force, ansi & 0xFFFFu);
    EXPECT_EQ(trace_text(), "@: OEM codepage " + std::to_string(platform::oem_codepage()) +
                                "\n@: ACP-name " + name + "\n@: IDNA_init: Using codepage " +
                                std::to_string(ansi & 0xFFFFu) + "\n");
}

TEST(Init, DefaultCodePageIsTheAnsiOneAtEveryLevel) {
    for (int32_t level : {0, 1, 2, 3}) {
        TraceScope scope(level);
        EXPECT_EQ(IDNA_default_codepage(), platform::ansi_codepage());
        EXPECT_EQ(trace_calls.empty(), level < 2);
    }
}

TEST(Init, InstalledCodePageListsTheEnumerationAtLevelThree) {
    TraceScope scope(3);
    ASSERT_EQ(IDNA_init(1252), 1);
    EXPECT_EQ(detail::code_page_in_force, 1252u);
    const std::string text = trace_text();
    // Every valid code page gets "CP: %5u, " and its name on one line.
    EXPECT_NE(text.find("@: CP:  1252, @: name: "), std::string::npos) << text;
    EXPECT_NE(text.find("@: CP:  "), std::string::npos);
    const std::string last = "@: IDNA_init: Using codepage 1252\n";
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    std::size_t lines = 0;
    for (std::size_t at = text.find("@: CP: "); at != std::string::npos;
         at = text.find("@: CP: ", at + 1)) {
        const std::size_t next = text.find("@: ", at + 3);
        ASSERT_NE(next, std::string::npos);
        EXPECT_EQ(text.compare(next, 9, "@: name: "), 0) << text.substr(at, 40);
        ++lines;
    }
    EXPECT_GT(lines, 1u);
}

TEST(Init, RefusedCodePageChangesOnlyTheErrorState) {
    ASSERT_EQ(IDNA_init(1252), 1);
    idna_last_error = IDNA_ERR_OK;
    TraceScope scope(1);
    EXPECT_EQ(IDNA_init(refused_codepage), 0);
    EXPECT_EQ(idna_last_error, IDNA_ERR_BAD_CODEPAGE);
    EXPECT_EQ(detail::code_page_in_force, 1252u);
    // At level 1 the enumeration only names refused numbers.
    for (std::size_t i = 1; i + 2 < trace_calls.size(); i += 2) {
        EXPECT_EQ(trace_calls[i].rfind("INVALID CODEPAGE: ", 0), 0u) << trace_calls[i];
    }
}

TEST(Init, SuccessKeepsAnEarlierFailureAndTakesLow16Bits) {
    idna_last_error = IDNA_ERR_PUNYCODE_OVERFLOW;
    EXPECT_EQ(IDNA_init(static_cast<uint16_t>(65536 + 1252)), 1);
    EXPECT_EQ(detail::code_page_in_force, 1252u);
    EXPECT_EQ(IDNA_init(static_cast<uint16_t>(65536)), 1);
    EXPECT_EQ(detail::code_page_in_force, platform::ansi_codepage() & 0xFFFFu);
    EXPECT_EQ(idna_last_error, IDNA_ERR_PUNYCODE_OVERFLOW);
}

} // namespace
