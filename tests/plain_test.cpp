// SPDX-License-Identifier: MIT
// Tests of the scans that let a name needing no conversion be copied as it
// is: what each finds, in each of its forms, wherever the name lies in
// memory, at the end of a page too; and that the conversions answer for
// such names what their labels call for.

#include "idna/plain.h"
#include "support/guarded_buffer.h"
#include "support/pseudo_random.h"

#include "idna.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The findings byte by byte, as the reference.
struct Shape {
    uint32_t length = 0;
    bool high = false;
    uint32_t dots = 0;
    bool x_start = false; // a label starts with an x

    bool operator==(const Shape &) const = default;
};

Shape shape_of(const std::string &name) {
    Shape shape;
    shape.length = static_cast<uint32_t>(name.size());
    std::size_t start = 0;
    for (std::size_t at = 0; at <= name.size(); ++at) {
        if (at < name.size() && static_cast<unsigned char>(name[at]) >= 0x80) {
            shape.high = true;
        }
        if (at == name.size() || name[at] == '.') {
            shape.x_start = shape.x_start || (at > start && name[start] == 'x');
            shape.dots += at < name.size() ? 1u : 0u;
            start = at + 1;
        }
    }
    return shape;
}

// Names of no conversion through both conversions against what their
// labels call for: at most 8, none over 255 bytes, the name without a final
// dot, and room for it and its NUL.
TEST(PlainNames, ConversionsOfNamesAsTheirLabelsSay) {
    test::PseudoRandom next(99);
    for (int round = 0; round < 3000; ++round) {
        std::string name;
        const uint32_t labels = next(11);
        for (uint32_t i = 0; i < labels; ++i) {
            name += std::string(next(5) == 0 ? 250 + next(10) : next(12), "abXN"[next(4)]);
            if (i + 1 < labels || next(3) == 0) {
                name += '.';
            }
        }
        std::vector<std::string> split;
        for (std::size_t start = 0; start < name.size();) {
            const std::size_t dot = name.find('.', start);
            split.push_back(name.substr(start, dot - start));
            start = dot == std::string::npos ? name.size() : dot + 1;
        }
        std::size_t counted = 0;
        bool too_long = false;
        for (; counted < split.size() && counted < 8; ++counted) {
            too_long = too_long || split[counted].size() > 255;
        }
        const std::string result =
            !name.empty() && name.back() == '.' ? name.substr(0, name.size() - 1) : name;
        const uint32_t capacity = static_cast<uint32_t>(result.size()) + next(3);
        const int32_t expected = too_long                   ? IDNA_ERR_LABEL_TOO_LONG
                                 : split.size() > 8         ? IDNA_ERR_TOO_MANY_LABELS
                                 : capacity > result.size() ? IDNA_ERR_OK
                                                            : IDNA_ERR_NO_ROOM;
        for (const auto convert : {&IDNA_convert_to_ACE_r, &IDNA_convert_from_ACE_r}) {
            std::vector<char> out(capacity + 1, '#');
            uint32_t length = 12345;
            ASSERT_EQ(convert(1252, name.c_str(), out.data(), capacity, &length), expected) << name;
            if (expected == IDNA_ERR_OK) {
                EXPECT_EQ(std::string(out.data()), result);
                EXPECT_EQ(length, result.size());
            } else {
                EXPECT_EQ(length, 12345u);
            }
        }
    }
}

// ---- The read that may pass a name's NUL -----------------------------------

// block_in_page at every place of the last 40 bytes before a page that
// cannot be read: it never touches that page, and its bytes are those of
// memory, unaligned where they fit and else the aligned block that holds
// the byte, with the bytes before it counted in skip.
template <unsigned Size> void expect_block_in_page(const char *at, const char *form) {
    const auto block = idna::blocks::block_in_page<Size>(at);
    constexpr std::size_t size = Size;
    const auto address = reinterpret_cast<uintptr_t>(at);
    const bool fits = (address % idna::blocks::page_size) + size <= idna::blocks::page_size;
    ASSERT_EQ(block.skip, fits ? 0u : address % size) << form;
    unsigned char bytes[size];
    std::memcpy(bytes, &block.bytes, size); // the two blocks of 32 are in memory order too
    for (std::size_t j = 0; j < size; ++j) {
        // The word's lowest byte first; the SSE2 block in memory order.
        const std::size_t place =
            Size == 8 && std::endian::native == std::endian::big ? size - 1 - j : j;
        ASSERT_EQ(bytes[place], static_cast<unsigned char>((at - block.skip)[j]))
            << form << ", byte " << j;
    }
}

TEST(BlockInPage, EveryPlaceBeforeAnUnreadablePage) {
    test::GuardedBuffer buffer(4096);
    for (std::size_t j = 0; j < 4096; ++j) {
        buffer.data[j] = static_cast<char>(j * 7 + 1);
    }
    for (std::size_t back = 1; back <= 40; ++back) {
        const char *const at = buffer.data + 4096 - back;
        SCOPED_TRACE(testing::Message() << back << " bytes before the page");
        expect_block_in_page<8>(at, "words");
#if IDNA_SSE2
        expect_block_in_page<16>(at, "sse2");
        expect_block_in_page<32>(at, "sse2, two blocks");
#endif
    }
}

// ---- Control characters in a plain name -----------------------------------

// Both forms of the control check, for texts of every length up to past two
// blocks with one control character (or none) at every place, wherever the
// text lies in a block, among control characters just outside it.
TEST(ControlCheck, EveryPlaceAndLength) {
    std::vector<std::pair<const char *, bool (*)(const char *, std::size_t)>> checks{
        {"words", &idna::core::holds_control_words}};
#if IDNA_SSE2
    checks.emplace_back("sse2", &idna::core::holds_control_sse2);
#endif
    alignas(16) char buffer[16 + 40 + 16];
    for (std::size_t size = 0; size <= 40; ++size) {
        for (std::size_t control = 0; control <= size; ++control) { // size: none
            for (const char byte : {'\x01', '\x1F', '\x7F', '\0'}) {
                for (std::size_t place = 0; place < 16; ++place) {
                    std::memset(buffer, '\x01', sizeof buffer);
                    std::memset(buffer + place, 'a', size);
                    if (control < size) {
                        buffer[place + control] = byte;
                    }
                    for (const auto &[form, check] : checks) {
                        ASSERT_EQ(check(buffer + place, size), control < size)
                            << form << ": size " << size << ", control at " << control << ", place "
                            << place;
                    }
                }
            }
        }
    }
}

// ---- The shortcut's pass ---------------------------------------------------

using idna::core::plain_pass;

// What the shortcut's pass answers for a name, byte by byte, as the
// reference: on the way to ACE a name of bytes from 0x20 to 0x7E, on the
// way back one without a label that starts with an x; either way at most
// plain_limit bytes.
plain_pass plain_of(const std::string &name, bool to_ace) {
    const Shape shape = shape_of(name);
    const bool faults = to_ace ? std::any_of(name.begin(), name.end(),
                                             [](char c) {
                                                 const auto byte = static_cast<unsigned char>(c);
                                                 return byte < 0x20 || byte >= 0x7F;
                                             })
                               : shape.x_start;
    if (faults || name.size() > idna::core::plain_limit) {
        return {};
    }
    const uint32_t final_dot = !name.empty() && name.back() == '.' ? 1 : 0;
    return {true, shape.length - final_dot, name.empty() ? 0 : shape.dots + 1 - final_dot};
}

std::string text_of(const plain_pass &pass) {
    return pass.plain ? "plain, size " + std::to_string(pass.size) + ", " +
                            std::to_string(pass.labels) + " labels"
                      : "not plain";
}

// Every form of the pass, for both ways: the whole pass (in both forms,
// where the build has both) and the first blocks' part, where it tells.
void expect_passes(const char *name, const std::string &text, const std::string &where) {
    for (const bool to_ace : {true, false}) {
        const std::string expected = text_of(plain_of(text, to_ace));
        std::vector<std::pair<const char *, plain_pass>> found{
            {"words", to_ace ? idna::core::plain_pass_words<true>(name)
                             : idna::core::plain_pass_words<false>(name)}};
#if IDNA_SSE2
        found.emplace_back("sse2", to_ace ? idna::core::plain_pass_sse2<true>(name)
                                          : idna::core::plain_pass_sse2<false>(name));
#endif
        plain_pass first;
        if (to_ace ? idna::core::plain_pass_first<true>(name, first)
                   : idna::core::plain_pass_first<false>(name, first)) {
            found.emplace_back("first blocks", first);
        }
        for (const auto &[form, pass] : found) {
            ASSERT_EQ(text_of(pass), expected)
                << form << (to_ace ? ", to ACE: " : ", from ACE: ") << where;
        }
    }
}

// Names of the bytes each way looks at, of every length up to past the
// limit, at every place within 32 bytes, among bytes the pass must not
// count: NULs, dots, x, controls and high bytes before the name and after
// its NUL.
TEST(PlainPass, EveryNameLengthAndPlace) {
    std::vector<std::string> names = {"",
                                      ".",
                                      "a.",
                                      "..",
                                      "x",
                                      "a.x",
                                      "ax",
                                      "a.xn",
                                      "\x1F",
                                      "a\x7F",
                                      "a \x7E",
                                      "b\xFC",
                                      ".x.",
                                      "x.",
                                      "\x80",
                                      "a.b.c.d.",
                                      "a.b.c.d.e.f.g.h.",
                                      "a.b.c.d.e.f.g.h.i"};
    for (uint32_t length = 0; length < 70; ++length) {
        for (const char *last : {"", ".", ".x", "x", ".a", "\x01", "\x7F", "\xC3\xBC"}) {
            names.push_back(std::string(length, 'a') + last);
        }
    }
    for (const std::size_t length : {std::size_t{254}, std::size_t{255}, std::size_t{256}}) {
        names.push_back(std::string(length, 'a'));
        names.push_back(std::string(length - 1, 'a') + ".");
    }
    test::PseudoRandom next(3492);
    const char alphabet[] = "ab.x.-\x1F\x7F\x80\xFF";
    for (int round = 0; round < 1000; ++round) {
        std::string name;
        for (uint32_t j = next(next(4) == 0 ? 270 : 40); j > 0; --j) {
            name += alphabet[next(next(4) == 0 ? sizeof alphabet - 1 : 5)];
        }
        names.push_back(name);
    }
    alignas(32) char buffer[32 + 300 + 40];
    for (const std::string &name : names) {
        for (uint32_t place = 0; place < 32; ++place) {
            std::memset(buffer, 'x', sizeof buffer);
            for (uint32_t j = 0; j < place; j += 2) {
                buffer[j] = "\0.\x80\x01x"[j % 5];
            }
            std::memcpy(buffer + place, name.c_str(), name.size() + 1);
            std::memcpy(buffer + place + name.size() + 1, ".x\x01\x80\x7F", 5);
            expect_passes(buffer + place, name,
                          "length " + std::to_string(name.size()) + ", place " +
                              std::to_string(place));
        }
    }
}

// Names that end right before a page that cannot be read, and names that
// run from near the end of one page into the next.
TEST(PlainPass, NamesAtTheEndOfAPage) {
    for (std::size_t length = 0; length < 70; ++length) {
        for (const std::string &name : {std::string(length, 'a'), std::string(length, '.'),
                                        std::string(length, 'a') + ".x"}) {
            test::GuardedBuffer buffer(name.size() + 1);
            std::memcpy(buffer.data, name.c_str(), name.size() + 1);
            expect_passes(buffer.data, name, "at the end of a page");
        }
    }
    test::GuardedBuffer buffer(2 * 4096);
    for (const std::string &name :
         {std::string(40, 'a') + ".b.c.d.", std::string(40, 'a') + ".xd"}) {
        for (std::size_t back = 1; back <= name.size(); ++back) {
            char *const at = buffer.data + 4096 - back;
            std::memcpy(at, name.c_str(), name.size() + 1);
            expect_passes(at, name, std::to_string(back) + " bytes before a page");
        }
    }
}

// ---- Short names under UTS #46 processing ---------------------------------

// A name that no step of the processing changes or refuses, label by
// label, as the reference.
bool settled_of(const std::string &name) {
    if (name.empty() ||
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-.") != std::string::npos) {
        return false;
    }
    for (std::size_t start = 0; start < name.size();) {
        const std::size_t dot = std::min(name.find('.', start), name.size());
        const std::string label = name.substr(start, dot - start);
        if (label.empty() || label[0] == 'x' || label[0] == '-' || label.back() == '-' ||
            (label.size() >= 4 && label.compare(2, 2, "--") == 0)) {
            return false;
        }
        start = dot + 1;
    }
    return true;
}

// Names of the bytes that matter, each at every place within 32 bytes,
// among bytes the pass must not count; judged up to the limit alone.
TEST(ShortScan, EveryNameAndPlace) {
    std::vector<std::string> names = {"a",         "a.",   ".",    "",      "a..b",    "-a",
                                      "a-",        "a-.b", "a.-b", "a-b.c", "ab--c",   "abc--d",
                                      "a.b--",     "xa",   "a.xb", "ax.b",  "A.b",     "a_b",
                                      "b\xC3\xBC", "0.9",  "a.b.", "a.b..", "a.ab--c", "\x80"};
    for (const std::size_t length :
         {std::size_t{15}, std::size_t{16}, std::size_t{31}, std::size_t{32}}) {
        names.push_back(std::string(length, 'a'));
        names.push_back(std::string(length - 1, 'a') + ".");
        names.push_back(std::string(length - 1, 'a') + "-");
    }
    for (std::size_t length = 0; length < 28; ++length) {
        for (const char *last : {".-a", ".a-", "-.b", ".ab--c", ".xb", "..b", "\xFC"}) {
            names.push_back(std::string(length, 'a') + last);
        }
    }
    test::PseudoRandom next(46);
    const char alphabet[] = "ab9-.x.A_\x80";
    for (int round = 0; round < 3000; ++round) {
        std::string name;
        for (uint32_t j = next(34); j > 0; --j) {
            name += alphabet[next(next(3) == 0 ? sizeof alphabet - 1 : 6)];
        }
        names.push_back(name);
    }
    alignas(32) char buffer[32 + 64 + 32];
    std::size_t settled = 0;
    for (const std::string &name : names) {
        const bool short_name = name.size() <= idna::core::short_limit;
        const bool expected = short_name && settled_of(name);
        settled += expected ? 1 : 0;
        const bool high = name.find_first_of("\x80\xC3\xBC\xFC") != std::string::npos;
        for (uint32_t place = 0; place < 32; ++place) {
            std::memset(buffer, 'a', sizeof buffer);
            std::memcpy(buffer + place, name.c_str(), name.size() + 1);
            std::memcpy(buffer + place + name.size() + 1, "--.x\x80", 5);
            SCOPED_TRACE(testing::Message() << "\"" << name << "\" at " << place);
            const idna::core::short_scan scan = idna::core::scan_short(buffer + place);
#if IDNA_SSE2
            // A high byte among the first 16 ends the pass unjudged.
            const bool early_high =
                name.substr(0, 16).find_first_of("\x80\xC3\xBC\xFC") != std::string::npos;
            ASSERT_EQ(scan.judged, short_name && !early_high);
            EXPECT_EQ(scan.high, high && (short_name || early_high));
            EXPECT_EQ(scan.settled, expected);
#else
            EXPECT_FALSE(scan.judged); // the byte by byte way takes every name
            EXPECT_FALSE(scan.settled);
#endif
            if (scan.judged) {
                EXPECT_EQ(scan.length, name.size());
                EXPECT_EQ(scan.high, high);
            }
        }
    }
    EXPECT_GT(settled, 100u); // the random names reach both answers
}

// Near the end of a page the pass does not read on, and leaves the name to
// the byte by byte way.
TEST(ShortScan, NameAtTheEndOfAPage) {
    for (const std::string &name : {std::string("a.b"), std::string(20, 'a')}) {
        test::GuardedBuffer buffer(name.size() + 1);
        std::memcpy(buffer.data, name.c_str(), name.size() + 1);
        EXPECT_FALSE(idna::core::scan_short(buffer.data).judged) << name;
    }
}

} // namespace
