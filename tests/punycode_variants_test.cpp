// SPDX-License-Identifier: MIT
// Every encoder and decoder variant of the codec against the reference of
// RFC 3492, on the same calls: each variant on every call it takes gives
// the reference's status and output length, and leaves the output arrays
// (the whole of them, what lies past the capacity included) as the
// reference leaves them, on failure too.

#include "punycode.h"
#include "punycode/reference.h"
#include "punycode/variants.h"
#include "support/pseudo_random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace variants = idna::punycode;
namespace reference = idna::punycode_reference;

constexpr uint32_t maxint = UINT32_MAX;
constexpr uint32_t guard = 8;      // array elements past the capacity
constexpr char fill_char = '\x01'; // never written by an encoder
constexpr uint32_t fill_cp = 0xA5A5A5A5;
constexpr unsigned char fill_flag = 0xAA;

struct EncodeRun {
    punycode_status status;
    uint32_t length;
    std::vector<char> output;
};

EncodeRun run_encoder(variants::encoder *encode, const std::vector<uint32_t> &input,
                      const std::vector<unsigned char> *flags, uint32_t capacity) {
    EncodeRun run{PUNYCODE_SUCCESS, capacity, std::vector<char>(capacity + guard, fill_char)};
    run.status = encode(static_cast<uint32_t>(input.size()), input.data(),
                        flags ? flags->data() : nullptr, &run.length, run.output.data());
    return run;
}

struct DecodeRun {
    punycode_status status;
    uint32_t length;
    std::vector<uint32_t> output;
    std::vector<unsigned char> flags;
};

DecodeRun run_decoder(variants::decoder *decode, std::string_view text, bool flagged,
                      uint32_t capacity) {
    const std::vector<char> input(text.begin(), text.end()); // nothing past the text to read
    DecodeRun run{PUNYCODE_SUCCESS, capacity, std::vector<uint32_t>(capacity + guard, fill_cp),
                  std::vector<unsigned char>(capacity + guard, fill_flag)};
    run.status = decode(static_cast<uint32_t>(input.size()), input.data(), &run.length,
                        run.output.data(), flagged ? run.flags.data() : nullptr);
    return run;
}

// The code points of a label as the tests draw them: basic characters of
// every kind, non-basic ones from Latin-1 to the largest 32-bit values, so
// that deltas pass maxint now and then.
uint32_t draw_code_point(test::PseudoRandom &next) {
    static const char basic[] = "abcxyzABCXYZ019-.\x01\x7F";
    switch (next(8)) {
    case 0:
    case 1:
        return static_cast<unsigned char>(basic[next(sizeof basic - 1)]);
    case 2:
        return 0x80 + next(0x180);
    case 3:
        return 0x80 + next(0xFF80);
    case 4:
        return 0x10000 + next(0x100000);
    case 5:
        return 0x80 + next(4); // the same few values again and again
    case 6:
        return maxint - next(0x400000);
    default:
        return 0x7FFFFF80u + next(0x100);
    }
}

// The capacities around the room a call needs (the reference's output
// length where it succeeds with room enough), around the room of the
// longest text, and none.
std::vector<uint32_t> capacities_around(uint32_t need, uint32_t longest) {
    std::vector<uint32_t> capacities{0, 1, need + 1, longest, longest + 1, 1024};
    if (need > 0) {
        capacities.push_back(need);
        capacities.push_back(need - 1);
    }
    if (longest > 0) {
        capacities.push_back(longest - 1);
    }
    return capacities;
}

TEST(PunycodeVariants, EncodersAsTheReference) {
    std::vector<std::vector<uint32_t>> inputs = {
        {},
        {'a'},
        {0x80},
        {maxint},
        {0x80, maxint},
        {0x80, 0x80000080},
        {0x80000080, 0x80},
        {'b', 0xFC, 'c', 'h', 'e', 'r'},
        {'a', 'b', 'c', 0xF954, 0xF95E},
    };
    test::PseudoRandom next(3492);
    for (int round = 0; round < 3000; ++round) {
        // Lengths on both sides of sorted_limit.
        std::vector<uint32_t> input(next(round % 4 == 0 ? 80 : 24));
        for (uint32_t &cp : input) {
            cp = draw_code_point(next);
        }
        inputs.push_back(input);
    }

    std::map<std::string, uint32_t> calls;
    for (const std::vector<uint32_t> &input : inputs) {
        const auto length = static_cast<uint32_t>(input.size());
        std::vector<unsigned char> flags(input.size());
        for (unsigned char &flag : flags) {
            flag = static_cast<unsigned char>(next(3)); // 0, 1 or 2
        }
        for (const bool flagged : {false, true}) {
            const std::vector<unsigned char> *with = flagged ? &flags : nullptr;
            const EncodeRun ample = run_encoder(reference::encode, input, with, 4096);
            const uint32_t need = ample.status == PUNYCODE_SUCCESS ? ample.length : 0;
            for (const uint32_t capacity : capacities_around(need, length * 10 + 1)) {
                const EncodeRun expected = run_encoder(reference::encode, input, with, capacity);
                for (const variants::encoder_variant &variant : variants::encoders) {
                    if (!variant.takes(length, flagged, capacity)) {
                        continue;
                    }
                    SCOPED_TRACE(testing::Message()
                                 << variant.name << ", " << length << " code points, "
                                 << (flagged ? "flags" : "no flags") << ", capacity " << capacity);
                    const EncodeRun got = run_encoder(variant.encode, input, with, capacity);
                    ASSERT_EQ(got.status, expected.status);
                    ASSERT_EQ(got.length, expected.length);
                    ASSERT_EQ(std::string(got.output.begin(), got.output.end()),
                              std::string(expected.output.begin(), expected.output.end()));
                    ++calls[variant.name];
                }
            }
        }
    }
    for (const variants::encoder_variant &variant : variants::encoders) {
        EXPECT_GT(calls[variant.name], 1000u) << variant.name;
    }
}

TEST(PunycodeVariants, DecodersAsTheReference) {
    std::vector<std::string> texts = {
        "",        "-",        "--",        "-abc",      "abc-",       "tda",
        "TDA",     "a-b-joa",  "bcher-kva", "BCHER-KVA", "bcher-kv",   "b\xE9-kva",
        "9999999", "99999999", "ww902716a", "ww902716b", "xw902716a",  "a904870604b",
        "abc-goa", "abcd-zra", "abcde-jva", "x-dhAB",    "abc-d91srb", "abcdefghijklmnop-",
        "kv\0a",
    };
    texts.back().assign("kv\0a", 4);
    test::PseudoRandom next(6492);
    // Texts the encoder writes, with and without case flags; and the same
    // texts with a character changed, cut or doubled, and texts of the
    // characters that make long numbers, overflows and faults.
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint32_t> input(next(round % 4 == 0 ? 70 : 20));
        std::vector<unsigned char> flags(input.size());
        for (std::size_t j = 0; j < input.size(); ++j) {
            input[j] = draw_code_point(next);
            flags[j] = static_cast<unsigned char>(next(2));
        }
        std::vector<char> text(1024);
        uint32_t length = static_cast<uint32_t>(text.size());
        if (reference::encode(static_cast<uint32_t>(input.size()), input.data(),
                              round % 2 ? flags.data() : nullptr, &length,
                              text.data()) != PUNYCODE_SUCCESS) {
            continue;
        }
        std::string encoded(text.data(), length);
        texts.push_back(encoded);
        if (!encoded.empty()) {
            std::string changed = encoded;
            changed[next(static_cast<uint32_t>(changed.size()))] = "-a9Z\xE9."[next(6)];
            texts.push_back(changed);
            texts.push_back(encoded.substr(0, next(static_cast<uint32_t>(encoded.size()))));
            texts.push_back(encoded + encoded);
        }
    }
    for (int round = 0; round < 1500; ++round) {
        std::string text(next(20), 'a');
        for (char &c : text) {
            c = "0123456789abcxyzABZ----\xE9"[next(25)];
        }
        texts.push_back(text);
    }

    std::map<std::string, uint32_t> calls;
    for (const std::string &text : texts) {
        const auto length = static_cast<uint32_t>(text.size());
        for (const bool flagged : {false, true}) {
            const DecodeRun ample = run_decoder(reference::decode, text, flagged, 4096);
            const uint32_t need = ample.status == PUNYCODE_SUCCESS ? ample.length : 0;
            for (const uint32_t capacity : capacities_around(need, length)) {
                const DecodeRun expected = run_decoder(reference::decode, text, flagged, capacity);
                for (const variants::decoder_variant &variant : variants::decoders) {
                    if (!variant.takes(length, flagged, capacity)) {
                        continue;
                    }
                    SCOPED_TRACE(testing::Message()
                                 << variant.name << ", \"" << text << "\", "
                                 << (flagged ? "flags" : "no flags") << ", capacity " << capacity);
                    const DecodeRun got = run_decoder(variant.decode, text, flagged, capacity);
                    ASSERT_EQ(got.status, expected.status);
                    ASSERT_EQ(got.length, expected.length);
                    ASSERT_EQ(got.output, expected.output);
                    ASSERT_EQ(got.flags, expected.flags);
                    ++calls[variant.name];
                }
            }
        }
    }
    for (const variants::decoder_variant &variant : variants::decoders) {
        EXPECT_GT(calls[variant.name], 1000u) << variant.name;
    }
}

// The public functions give the same answers as the reference: the
// dispatch hands every call to a variant that takes it.
TEST(PunycodeVariants, PublicFunctionsAsTheReference) {
    test::PseudoRandom next(1995);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint32_t> input(next(round % 4 == 0 ? 80 : 20));
        std::vector<unsigned char> flags(input.size());
        for (std::size_t j = 0; j < input.size(); ++j) {
            input[j] = draw_code_point(next);
            flags[j] = static_cast<unsigned char>(next(2));
        }
        const bool flagged = round % 2 != 0;
        const std::vector<unsigned char> *with = flagged ? &flags : nullptr;
        const uint32_t capacity = next(static_cast<uint32_t>(input.size()) * 10 + 2);
        SCOPED_TRACE(testing::Message() << "round " << round << ", capacity " << capacity);
        const EncodeRun expected = run_encoder(reference::encode, input, with, capacity);
        const EncodeRun got = run_encoder(punycode_encode, input, with, capacity);
        ASSERT_EQ(got.status, expected.status);
        ASSERT_EQ(got.length, expected.length);
        ASSERT_EQ(got.output, expected.output);

        const EncodeRun text = run_encoder(reference::encode, input, with, 1024);
        if (text.status != PUNYCODE_SUCCESS) {
            continue; // a delta past maxint
        }
        const std::string_view encoded(text.output.data(), text.length);
        const auto room = next(static_cast<uint32_t>(input.size()) + 2);
        const DecodeRun decoded = run_decoder(reference::decode, encoded, flagged, room);
        const DecodeRun got_decoded = run_decoder(punycode_decode, encoded, flagged, room);
        ASSERT_EQ(got_decoded.status, decoded.status);
        ASSERT_EQ(got_decoded.length, decoded.length);
        ASSERT_EQ(got_decoded.output, decoded.output);
        ASSERT_EQ(got_decoded.flags, decoded.flags);
    }
}

} // namespace
