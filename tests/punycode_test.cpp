// SPDX-License-Identifier: MIT
// Tests of the Punycode codec: the RFC 3492 sample strings, edge cases of
// both directions, statuses, capacity handling and round trips.

#include "punycode.h"
#include "support/guarded_buffer.h"
#include "support/pseudo_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr uint32_t maxint = UINT32_MAX;
constexpr uint32_t guard = 8;           // extra array elements past the capacity
constexpr char unwritten_char = '\x01'; // never produced by the encoder
constexpr uint32_t unwritten_cp = 0xDEADBEEF;
constexpr uint32_t guard_cp = 0xFEEDFACE; // past the capacity: moving what is unwritten there shows
constexpr unsigned char unwritten_flag = 0xAA;

struct Encoded {
    punycode_status status;
    uint32_t length;
    std::string written; // the whole result on success, what was written before a failure
};

// Encodes into an array with guard elements past the capacity and checks that
// nothing at or past the capacity is written and that a failure leaves the
// length as it was.
Encoded encode(const std::vector<uint32_t> &input, const unsigned char *flags, uint32_t capacity) {
    std::vector<char> buffer(capacity + guard, unwritten_char);
    uint32_t length = capacity;
    const punycode_status status = punycode_encode(static_cast<uint32_t>(input.size()),
                                                   input.data(), flags, &length, buffer.data());
    for (uint32_t j = capacity; j < buffer.size(); ++j) {
        EXPECT_EQ(buffer[j], unwritten_char) << "write past the capacity at " << j;
    }
    if (status != PUNYCODE_SUCCESS) {
        EXPECT_EQ(length, capacity) << "length changed by a failure";
    }
    uint32_t written = 0;
    if (status == PUNYCODE_SUCCESS) {
        written = length;
    } else {
        while (written < capacity && buffer[written] != unwritten_char) {
            ++written;
        }
    }
    return {status, length, std::string(buffer.data(), written)};
}

struct Decoded {
    punycode_status status;
    uint32_t length;
    std::vector<uint32_t> written;
    std::vector<unsigned char> flags; // only on success and when flags were asked for
};

Decoded decode(std::string_view text, uint32_t capacity, bool with_flags = true) {
    const std::vector<char> input(text.begin(), text.end()); // no terminator to read by mistake
    std::vector<uint32_t> buffer(capacity + guard, guard_cp);
    std::fill_n(buffer.begin(), capacity, unwritten_cp);
    std::vector<unsigned char> flags(capacity + guard, unwritten_flag);
    uint32_t length = capacity;
    const punycode_status status =
        punycode_decode(static_cast<uint32_t>(input.size()), input.data(), &length, buffer.data(),
                        with_flags ? flags.data() : nullptr);
    for (uint32_t j = capacity; j < buffer.size(); ++j) {
        EXPECT_EQ(buffer[j], guard_cp) << "code point written past the capacity at " << j;
        EXPECT_EQ(flags[j], unwritten_flag) << "flag written past the capacity at " << j;
    }
    if (!with_flags) {
        for (const unsigned char f : flags) {
            EXPECT_EQ(f, unwritten_flag) << "flag written without a flag array";
        }
    }
    if (status != PUNYCODE_SUCCESS) {
        EXPECT_EQ(length, capacity) << "length changed by a failure";
        uint32_t written = 0;
        while (written < capacity && buffer[written] != unwritten_cp) {
            ++written;
        }
        return {status, length, {buffer.data(), buffer.data() + written}, {}};
    }
    Decoded result{status, length, {buffer.data(), buffer.data() + length}, {}};
    if (with_flags) {
        result.flags.assign(flags.data(), flags.data() + length);
    }
    return result;
}

// "0101" -> {0, 1, 0, 1}
std::vector<unsigned char> flag_array(std::string_view digits) {
    std::vector<unsigned char> flags;
    for (const char c : digits) {
        flags.push_back(c == '1');
    }
    return flags;
}

// ---------------------------------------------------------------------------
// RFC 3492 section 7.1, in its own notation: "U+" marks a code point whose
// case flag is set, "u+" one whose flag is clear.

struct Sample {
    const char *name;
    const char *code_points;
    const char *text;
};

const Sample samples[] = {
    {"Arabic",
     "u+0644 u+064A u+0647 u+0645 u+0627 u+0628 u+062A u+0643 u+0644 u+0645 u+0648 u+0634 u+0639 "
     "u+0631 u+0628 u+064A u+061F",
     "egbpdaj6bu4bxfgehfvwxn"},
    {"Chinese simplified", "u+4ED6 u+4EEC u+4E3A u+4EC0 u+4E48 u+4E0D u+8BF4 u+4E2D u+6587",
     "ihqwcrb4cv8a8dqg056pqjye"},
    {"Chinese traditional", "u+4ED6 u+5011 u+7232 u+4EC0 u+9EBD u+4E0D u+8AAA u+4E2D u+6587",
     "ihqwctvzc91f659drss3x8bo0yb"},
    {"Czech",
     "U+0050 u+0072 u+006F u+010D u+0070 u+0072 u+006F u+0073 u+0074 u+011B u+006E u+0065 u+006D "
     "u+006C u+0075 u+0076 u+00ED u+010D u+0065 u+0073 u+006B u+0079",
     "Proprostnemluvesky-uyb24dma41a"},
    {"Hebrew",
     "u+05DC u+05DE u+05D4 u+05D4 u+05DD u+05E4 u+05E9 u+05D5 u+05D8 u+05DC u+05D0 u+05DE u+05D3 "
     "u+05D1 u+05E8 u+05D9 u+05DD u+05E2 u+05D1 u+05E8 u+05D9 u+05EA",
     "4dbcagdahymbxekheh6e0a7fei0b"},
    {"Hindi",
     "u+092F u+0939 u+0932 u+094B u+0917 u+0939 u+093F u+0928 u+094D u+0926 u+0940 u+0915 u+094D "
     "u+092F u+094B u+0902 u+0928 u+0939 u+0940 u+0902 u+092C u+094B u+0932 u+0938 u+0915 u+0924 "
     "u+0947 u+0939 u+0948 u+0902",
     "i1baa7eci9glrd9b2ae1bj0hfcgg6iyaf8o0a1dig0cd"},
    {"Japanese",
     "u+306A u+305C u+307F u+3093 u+306A u+65E5 u+672C u+8A9E u+3092 u+8A71 u+3057 u+3066 u+304F "
     "u+308C u+306A u+3044 u+306E u+304B",
     "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa"},
    {"Korean",
     "u+C138 u+ACC4 u+C758 u+BAA8 u+B4E0 u+C0AC u+B78C u+B4E4 u+C774 u+D55C u+AD6D u+C5B4 u+B97C "
     "u+C774 u+D574 u+D55C u+B2E4 u+BA74 u+C5BC u+B9C8 u+B098 u+C88B u+C744 u+AE4C",
     "989aomsvi5e83db1d2a355cv1e0vak1dwrv93d5xbh15a0dt30a5jpsd879ccm6fea98c"},
    {"Russian",
     "U+043F u+043E u+0447 u+0435 u+043C u+0443 u+0436 u+0435 u+043E u+043D u+0438 u+043D u+0435 "
     "u+0433 u+043E u+0432 u+043E u+0440 u+044F u+0442 u+043F u+043E u+0440 u+0443 u+0441 u+0441 "
     "u+043A u+0438",
     "b1abfaaepdrnnbgefbaDotcwatmq2g4l"},
    {"Spanish",
     "U+0050 u+006F u+0072 u+0071 u+0075 u+00E9 u+006E u+006F u+0070 u+0075 u+0065 u+0064 u+0065 "
     "u+006E u+0073 u+0069 u+006D u+0070 u+006C u+0065 u+006D u+0065 u+006E u+0074 u+0065 u+0068 "
     "u+0061 u+0062 u+006C u+0061 u+0072 u+0065 u+006E U+0045 u+0073 u+0070 u+0061 u+00F1 u+006F "
     "u+006C",
     "PorqunopuedensimplementehablarenEspaol-fmd56a"},
    {"Vietnamese",
     "U+0054 u+1EA1 u+0069 u+0073 u+0061 u+006F u+0068 u+1ECD u+006B u+0068 u+00F4 u+006E u+0067 "
     "u+0074 u+0068 u+1EC3 u+0063 u+0068 u+1EC9 u+006E u+00F3 u+0069 u+0074 u+0069 u+1EBF u+006E "
     "u+0067 U+0056 u+0069 u+1EC7 u+0074",
     "TisaohkhngthchnitingVit-kjcr8268qyxafd2f1b9g"},
    {"3nenBgumi", "u+0033 u+5E74 U+0042 u+7D44 u+91D1 u+516B u+5148 u+751F",
     "3B-ww4c5e180e575a65lsy2b"},
    {"SUPER-MONKEYS",
     "u+5B89 u+5BA4 u+5948 u+7F8E u+6075 u+002D u+0077 u+0069 u+0074 u+0068 u+002D U+0053 U+0055 "
     "U+0050 U+0045 U+0052 u+002D U+004D U+004F U+004E U+004B U+0045 U+0059 U+0053",
     "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
    {"Hello-Another-Way",
     "U+0048 u+0065 u+006C u+006C u+006F u+002D U+0041 u+006E u+006F u+0074 u+0068 u+0065 u+0072 "
     "u+002D U+0057 u+0061 u+0079 u+002D u+305D u+308C u+305E u+308C u+306E u+5834 u+6240",
     "Hello-Another-Way--fc4qua05auwb3674vfr0b"},
    {"hitotsu yane", "u+3072 u+3068 u+3064 u+5C4B u+6839 u+306E u+4E0B u+0032",
     "2-u9tlzr9756bt3uc0v"},
    {"MajiKoi5",
     "U+004D u+0061 u+006A u+0069 u+3067 U+004B u+006F u+0069 u+3059 u+308B u+0035 u+79D2 u+524D",
     "MajiKoi5-783gue6qz075azm5e"},
    {"pafii de runba", "u+30D1 u+30D5 u+30A3 u+30FC u+0064 u+0065 u+30EB u+30F3 u+30D0",
     "de-jg4avhby1noc0d"},
    {"sono supiido de", "u+305D u+306E u+30B9 u+30D4 u+30FC u+30C9 u+3067", "d9juau41awczczp"},
    {"ASCII only", "u+002D u+003E u+0020 u+0024 u+0031 u+002E u+0030 u+0030 u+0020 u+003C u+002D",
     "-> $1.00 <--"},
};

struct Parsed {
    std::vector<uint32_t> code_points;
    std::vector<unsigned char> flags;
};

Parsed parse(const char *notation) {
    Parsed parsed;
    std::istringstream tokens(notation);
    std::string token;
    while (tokens >> token) {
        parsed.code_points.push_back(
            static_cast<uint32_t>(std::stoul(token.substr(2), nullptr, 16)));
        parsed.flags.push_back(token[0] == 'U');
    }
    return parsed;
}

TEST(PunycodeSamples, EncodeWithCaseFlags) {
    for (const Sample &s : samples) {
        SCOPED_TRACE(s.name);
        const Parsed p = parse(s.code_points);
        const std::string text = s.text;
        const auto size = static_cast<uint32_t>(text.size());

        const Encoded e = encode(p.code_points, p.flags.data(), size);
        EXPECT_EQ(e.status, PUNYCODE_SUCCESS);
        EXPECT_EQ(e.length, size);
        EXPECT_EQ(e.written, text);

        EXPECT_EQ(encode(p.code_points, p.flags.data(), size - 1).status, PUNYCODE_BIG_OUTPUT);

        // Without flags the basic code points keep their own case and every
        // digit is lower case.
        std::string lower = text;
        const size_t delimiter = lower.rfind('-');
        for (size_t j = delimiter == std::string::npos ? 0 : delimiter + 1; j < lower.size(); ++j) {
            lower[j] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[j])));
        }
        EXPECT_EQ(encode(p.code_points, nullptr, size).written, lower);
    }
}

TEST(PunycodeSamples, DecodeWithCaseFlags) {
    for (const Sample &s : samples) {
        SCOPED_TRACE(s.name);
        const Parsed p = parse(s.code_points);
        const auto count = static_cast<uint32_t>(p.code_points.size());

        const Decoded d = decode(s.text, count);
        EXPECT_EQ(d.status, PUNYCODE_SUCCESS);
        EXPECT_EQ(d.length, count);
        EXPECT_EQ(d.written, p.code_points);
        EXPECT_EQ(d.flags, p.flags);

        EXPECT_EQ(decode(s.text, count, false).written, p.code_points);
        EXPECT_EQ(decode(s.text, count - 1).status, PUNYCODE_BIG_OUTPUT);
    }
}

// ---------------------------------------------------------------------------

struct EncodeCase {
    const char *name;
    std::vector<uint32_t> input;
    const char *flags; // one '0' or '1' per code point, or null for no flags
    uint32_t capacity;
    punycode_status status;
    const char *written;
};

TEST(PunycodeEncode, EdgeCases) {
    const std::vector<uint32_t> buecher{'b', 0xFC, 'c', 'h', 'e', 'r'};
    // The first delta scales to exactly 455, where the bias loop stops.
    const std::vector<uint32_t> bias_limit{'a', 'b', 'c', 0xF954, 0xF95E};
    // Inputs of 64 and 65 code points, on either side of the length from
    // which the encoder takes a pass per value: letters and Latin-1 ones.
    const auto mixed = [](uint32_t count) {
        std::vector<uint32_t> points;
        for (uint32_t j = 0; j < count; ++j) {
            points.push_back(j % 3 != 0 ? 0xE0 + j * 7 % 32 : 'a' + j % 26);
        }
        return points;
    };
    const std::string mixed64 =
        "adgjmpsvybehknqtwzcfil-o2bumjnkoz0a1a2a6d4a5a5asotpuqv2b1b2b1fxb5b6b5b0"
        "at1au2a3cycxcyc4g7b1c";
    const std::string mixed65 =
        "adgjmpsvybehknqtwzcfil-o2bljmknlo0a1a2a3a7d5a6a6asptqurv3b2b3b2fyb6b6b6b0"
        "au1av2a4cxcyczc5g8b2c";
    // 64 non-basic code points, the most that a list of them holds.
    std::vector<uint32_t> han64;
    for (uint32_t j = 0; j < 64; ++j) {
        han64.push_back(0x4E00 + j * 37 % 64);
    }
    const std::string mixed64_cut = mixed64.substr(0, mixed64.size() - 1);
    const std::string mixed65_cut = mixed65.substr(0, mixed65.size() - 1);
    const EncodeCase cases[] = {
        {"empty", {}, nullptr, 0, PUNYCODE_SUCCESS, ""},
        {"empty with room", {}, nullptr, 8, PUNYCODE_SUCCESS, ""},
        {"basic only ends in the delimiter", {'a', 'b', 'c'}, nullptr, 4, PUNYCODE_SUCCESS, "abc-"},
        {"no room for the delimiter", {'a', 'b', 'c'}, nullptr, 3, PUNYCODE_BIG_OUTPUT, "ab"},
        {"upper case kept without flags", {'A', 'B', 'C'}, nullptr, 4, PUNYCODE_SUCCESS, "ABC-"},
        {"zero flags give lower case", {'A', 'B', 'C'}, "000", 4, PUNYCODE_SUCCESS, "abc-"},
        {"set flags give upper case", {'a', 'b', 'c'}, "111", 4, PUNYCODE_SUCCESS, "ABC-"},
        {"flags leave non-letters", {'0', '-', 'z', 'Z'}, "1111", 5, PUNYCODE_SUCCESS, "0-ZZ-"},
        {"no basic, no delimiter", {0xFC}, nullptr, 3, PUNYCODE_SUCCESS, "tda"},
        {"flag on the last digit", {0xFC}, "1", 3, PUNYCODE_SUCCESS, "tdA"},
        {"bucher", buecher, nullptr, 9, PUNYCODE_SUCCESS, "bcher-kva"},
        {"bucher, last digit without room", buecher, nullptr, 8, PUNYCODE_BIG_OUTPUT, "bcher-kv"},
        {"bucher, flag on the non-basic", buecher, "010000", 9, PUNYCODE_SUCCESS, "bcher-kvA"},
        {"one basic needs two", {'a'}, nullptr, 2, PUNYCODE_SUCCESS, "a-"},
        {"one basic in one", {'a'}, nullptr, 1, PUNYCODE_BIG_OUTPUT, ""},
        {"first non-basic value", {0x80}, nullptr, 1, PUNYCODE_SUCCESS, "a"},
        {"no room at all", {0x80}, nullptr, 0, PUNYCODE_BIG_OUTPUT, ""},
        {"no room for the last digit", {0xFC}, nullptr, 2, PUNYCODE_BIG_OUTPUT, "td"},
        {"one value twice", {0xFC, 'x', 0xFC}, "101", 8, PUNYCODE_SUCCESS, "x-dhAB"},
        {"bias loop limit", bias_limit, nullptr, 10, PUNYCODE_SUCCESS, "abc-d91srb"},
        {"largest value", {maxint}, nullptr, 9, PUNYCODE_SUCCESS, "ww902716a"},
        {"delta past maxint", {0x80, maxint}, nullptr, 16, PUNYCODE_OVERFLOW, "a"},
        // 0x80000080 - 0x81 = (maxint - 1) / 2 passes the test before the
        // multiplication, leaving delta at maxint; the count of the smaller
        // code point before it then wraps.
        {"delta wraps", {0x80, 0x80000080}, nullptr, 16, PUNYCODE_OVERFLOW, "a"},
        {"delta of maxint", {0x80000080, 0x80}, nullptr, 16, PUNYCODE_SUCCESS, "a904870604b"},
        {"64 code points", mixed(64), nullptr, 92, PUNYCODE_SUCCESS, mixed64.c_str()},
        {"64 code points, last digit without room", mixed(64), nullptr, 91, PUNYCODE_BIG_OUTPUT,
         mixed64_cut.c_str()},
        {"64 non-basic code points", han64, nullptr, 102, PUNYCODE_SUCCESS,
         "4gqccdhefmghitjkylm3anop0bqr5bst0cuvw7cxay2dza0a1a9d2a3a4e4a5a9e6a7a8a1f9azb6fsb1b6fub2b3"
         "b1gw"
         "b5b6gyb6b"},
        {"65 code points", mixed(65), nullptr, 94, PUNYCODE_SUCCESS, mixed65.c_str()},
        {"65 code points, last digit without room", mixed(65), nullptr, 93, PUNYCODE_BIG_OUTPUT,
         mixed65_cut.c_str()},
    };
    for (const EncodeCase &t : cases) {
        SCOPED_TRACE(t.name);
        const std::vector<unsigned char> flags = flag_array(t.flags ? t.flags : "");
        const Encoded result = encode(t.input, t.flags ? flags.data() : nullptr, t.capacity);
        EXPECT_EQ(result.status, t.status);
        EXPECT_EQ(result.written, t.written);
        if (t.status == PUNYCODE_SUCCESS) {
            EXPECT_EQ(result.length, std::string_view(t.written).size());
        }
    }
}

// ---------------------------------------------------------------------------

struct DecodeCase {
    const char *name;
    std::string_view input;
    uint32_t capacity;
    punycode_status status;
    std::vector<uint32_t> written;
    const char *flags; // expected flags on success
};

TEST(PunycodeDecode, EdgeCases) {
    constexpr uint32_t room = 64;
    const std::vector<uint32_t> buecher{'b', 0xFC, 'c', 'h', 'e', 'r'};
    const std::vector<uint32_t> bcher{'b', 'c', 'h', 'e', 'r'}; // the basic part alone
    const std::vector<uint32_t> bias_limit{'a', 'b', 'c', 0xF954, 0xF95E};
    // Insertions in front of 3, 4 and 5 code points, each in exactly the
    // room of its result: around the most that an insertion moves at once.
    const std::vector<uint32_t> front3{0xFC, 'a', 'b', 'c'};
    const std::vector<uint32_t> front4{0xFC, 'a', 'b', 'c', 'd'};
    const std::vector<uint32_t> front5{0xFC, 'a', 'b', 'c', 'd', 'e'};
    const DecodeCase cases[] = {
        {"empty", "", room, PUNYCODE_SUCCESS, {}, ""},
        {"empty, no room", "", 0, PUNYCODE_SUCCESS, {}, ""},
        {"no delimiter", "tda", room, PUNYCODE_SUCCESS, {0xFC}, "0"},
        {"upper case last digit", "TDA", room, PUNYCODE_SUCCESS, {0xFC}, "1"},
        {"mixed case digits", "tDa", room, PUNYCODE_SUCCESS, {0xFC}, "0"},
        {"bucher", "bcher-kva", room, PUNYCODE_SUCCESS, buecher, "000000"},
        {"BUCHER", "BCHER-KVA", room, PUNYCODE_SUCCESS, {'B', 0xFC, 'C', 'H', 'E', 'R'}, "111111"},
        {"ends in the delimiter", "abc-", room, PUNYCODE_SUCCESS, {'a', 'b', 'c'}, "000"},
        {"basic non-letters", "1-", room, PUNYCODE_SUCCESS, {'1'}, "0"},
        {"delimiter first", "-abc", room, PUNYCODE_BAD_INPUT, {}, nullptr},
        {"delimiter alone", "-", room, PUNYCODE_BAD_INPUT, {}, nullptr},
        {"two delimiters", "--", room, PUNYCODE_SUCCESS, {'-'}, "0"},
        {"extra delimiters", "a-b-joa", room, PUNYCODE_SUCCESS, {'a', '-', 'b', 0xFC}, "0000"},
        {"insert at the front", "a-b-tda", room, PUNYCODE_SUCCESS, {0x9F, 'a', '-', 'b'}, "0000"},
        {"several insertions", "x-dhAB", room, PUNYCODE_SUCCESS, {0xFC, 'x', 0xFC}, "101"},
        {"bias loop limit", "abc-d91srb", room, PUNYCODE_SUCCESS, bias_limit, "00000"},
        {"ends inside a number", "bcher-kv", room, PUNYCODE_BAD_INPUT, bcher, nullptr},
        {"capacity filled", "abc-", 3, PUNYCODE_SUCCESS, {'a', 'b', 'c'}, "000"},
        {"basic part too long", "abc-", 2, PUNYCODE_BIG_OUTPUT, {}, nullptr},
        {"bucher in its capacity", "bcher-kva", 6, PUNYCODE_SUCCESS, buecher, "000000"},
        {"no room to insert", "bcher-kva", 5, PUNYCODE_BIG_OUTPUT, bcher, nullptr},
        {"move at the end of the room", "abc-goa", 4, PUNYCODE_SUCCESS, front3, "0000"},
        {"long move in its room", "abcd-zra", 5, PUNYCODE_SUCCESS, front4, "00000"},
        {"longer move in its room", "abcde-jva", 6, PUNYCODE_SUCCESS, front5, "000000"},
        {"no room at all", "tda", 0, PUNYCODE_BIG_OUTPUT, {}, nullptr},
        {"non-ASCII basic byte", "b\xE9-kva", room, PUNYCODE_BAD_INPUT, {'b'}, nullptr},
        {"non-ASCII digit", "bcher-kv\xE9", room, PUNYCODE_BAD_INPUT, bcher, nullptr},
        {"non-digit", "bcher-k.a", room, PUNYCODE_BAD_INPUT, bcher, nullptr},
        {"NUL is no digit", std::string_view("kv\0a", 4), room, PUNYCODE_BAD_INPUT, {}, nullptr},
        {"number that never ends", "9999999", room, PUNYCODE_BAD_INPUT, {}, nullptr},
        {"digit past maxint", "99999999", room, PUNYCODE_OVERFLOW, {}, nullptr},
        {"largest value", "ww902716a", room, PUNYCODE_SUCCESS, {maxint}, "0"},
        {"one past the largest i", "ww902716b", room, PUNYCODE_OVERFLOW, {}, nullptr},
        {"n past maxint", "xw902716a", room, PUNYCODE_OVERFLOW, {}, nullptr},
        // The encoder writes this for 0x80000080, 0x80, but here the position
        // already stands at 1 when the number of maxint is added to it.
        {"i past maxint", "a904870604b", room, PUNYCODE_OVERFLOW, {0x80}, nullptr},
    };
    for (const DecodeCase &t : cases) {
        SCOPED_TRACE(t.name);
        const Decoded result = decode(t.input, t.capacity);
        EXPECT_EQ(result.status, t.status);
        EXPECT_EQ(result.written, t.written);
        if (t.status == PUNYCODE_SUCCESS) {
            EXPECT_EQ(result.length, t.written.size());
            EXPECT_EQ(result.flags, flag_array(t.flags));
        }
    }
}

// Texts of up to 17 characters that end 0 to 16 bytes before a page that
// cannot be read decode as they do elsewhere: around the 16 characters of
// the short texts' one block, the basic parts of 4 and more copied in
// blocks of 4, and a byte of 0x80 or above on either side of the delimiter.
TEST(PunycodeDecode, ShortTextsNearTheEndOfAPage) {
    const std::string_view texts[] = {
        "",
        "a",
        "tda",
        "-",
        "abc-goa",
        "abcd-zra",
        "abcde-jva",
        "abcdefgh-",
        "abc\xE9-kva",
        "\xE9"
        "bcd-kva",
        "abcd-k\xE9"
        "a",
        "bcher-kva",
        "BCHER-KVA",
        "a-b-c-d-ef",
        "abcdefghijklmno-",
        "abcdefghijklmnop-",
        "abcdefghijklmn\xE9-",
        "ihqwcrb4cv8a8dqg",
        "abcdefghijklmnopq",
        "ab-cd-efghijklmnop-",
    };
    for (const std::string_view text : texts) {
        for (uint32_t gap = 0; gap <= 16; ++gap) {
            SCOPED_TRACE(testing::Message()
                         << '"' << text << "\", " << gap << " bytes before the page end");
            for (const bool with_flags : {false, true}) {
                const Decoded expected = decode(text, 64, with_flags);
                test::GuardedBuffer buffer(text.size() + gap);
                if (!text.empty()) {
                    std::memcpy(buffer.data, text.data(), text.size());
                }
                std::vector<uint32_t> output(64, unwritten_cp);
                std::vector<unsigned char> flags(64, unwritten_flag);
                uint32_t length = 64;
                const punycode_status status =
                    punycode_decode(static_cast<uint32_t>(text.size()), buffer.data, &length,
                                    output.data(), with_flags ? flags.data() : nullptr);
                EXPECT_EQ(status, expected.status);
                uint32_t *const end =
                    status == PUNYCODE_SUCCESS
                        ? output.data() + length
                        : std::find(output.data(), output.data() + output.size(), unwritten_cp);
                EXPECT_EQ(std::vector<uint32_t>(output.data(), end), expected.written);
            }
        }
    }
}

// Texts of up to 17 characters decoded without case flags (short texts take
// their own way there) and with them (the general way) give the same
// status, length and code points, on failure too: the values around maxint
// and pseudo-random texts whose figures (digits of tmax and more) make long
// numbers, large biases and overflows.
TEST(PunycodeDecode, ShortTextsWithAndWithoutFlags) {
    std::vector<std::string> texts = {"99999999",  "9999999",     "ww902716a",    "ww902716b",
                                      "xw902716a", "a904870604b", "abc-99999999", "a-b-c-d-e-f-g-"};
    test::PseudoRandom next(2027);
    const char others[] = "-----ZA\xE9";
    for (int round = 0; round < 50000; ++round) {
        std::string text(1 + next(17), 'a');
        for (char &c : text) {
            const uint32_t kind = next(20);
            c = kind < 9    ? "0123456789"[next(10)]
                : kind < 17 ? static_cast<char>('a' + next(26))
                            : others[next(sizeof others - 1)];
        }
        texts.push_back(text);
    }
    for (const std::string &text : texts) {
        for (const uint32_t capacity : {static_cast<uint32_t>(text.size()), 64u}) {
            SCOPED_TRACE(testing::Message() << '"' << text << "\", capacity " << capacity);
            const Decoded plain = decode(text, capacity, false);
            const Decoded flagged = decode(text, capacity, true);
            ASSERT_EQ(plain.status, flagged.status);
            ASSERT_EQ(plain.length, flagged.length);
            ASSERT_EQ(plain.written, flagged.written);
        }
    }
}

// ---------------------------------------------------------------------------

// Pseudo-random labels mixing letters of both cases, other basic characters
// and code points from several ranges, with random flags.
TEST(PunycodeRoundTrip, PseudoRandomLabels) {
    test::PseudoRandom next(12345);
    const char basic[] = "aZq09-_. mM";
    for (int round = 0; round < 500; ++round) {
        std::vector<uint32_t> input(1 + next(63));
        std::vector<unsigned char> flags(input.size());
        for (size_t j = 0; j < input.size(); ++j) {
            switch (next(4)) {
            case 0:
                input[j] = static_cast<unsigned char>(basic[next(sizeof basic - 1)]);
                break;
            case 1:
                input[j] = 0x80 + next(0x780);
                break;
            case 2:
                input[j] = 0x3000 + next(0x7000);
                break;
            default:
                input[j] = 0x10000 + next(0x100000);
                break;
            }
            flags[j] = static_cast<unsigned char>(next(3)); // 0, 1 or 2
        }
        SCOPED_TRACE(testing::Message() << "round " << round << ", length " << input.size());
        const auto count = static_cast<uint32_t>(input.size());

        // With flags: letters come back in the case their flag chose, and the
        // flags come back set for non-basic code points and letters.
        const Encoded e = encode(input, flags.data(), 1024);
        ASSERT_EQ(e.status, PUNYCODE_SUCCESS);
        ASSERT_EQ(encode(input, flags.data(), e.length).written, e.written);
        const Decoded d = decode(e.written, count);
        ASSERT_EQ(d.status, PUNYCODE_SUCCESS);
        std::vector<uint32_t> expected = input;
        std::vector<unsigned char> expected_flags(input.size());
        for (size_t j = 0; j < input.size(); ++j) {
            const uint32_t cp = input[j];
            const bool letter = (cp | 0x20) - 'a' < 26;
            if (letter) {
                expected[j] = flags[j] ? (cp & ~0x20u) : (cp | 0x20u);
            }
            expected_flags[j] = (cp >= 0x80 || letter) && flags[j] != 0;
        }
        EXPECT_EQ(d.written, expected);
        EXPECT_EQ(d.flags, expected_flags);

        // Without flags: the very same code points; only upper case letters
        // come back flagged.
        const Encoded plain = encode(input, nullptr, 1024);
        ASSERT_EQ(plain.status, PUNYCODE_SUCCESS);
        const Decoded back = decode(plain.written, count);
        ASSERT_EQ(back.status, PUNYCODE_SUCCESS);
        EXPECT_EQ(back.written, input);
        for (size_t j = 0; j < input.size(); ++j) {
            EXPECT_EQ(back.flags[j], input[j] - 'A' < 26) << "at " << j;
        }
    }
}

} // namespace
