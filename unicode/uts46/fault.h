// SPDX-License-Identifier: MIT
// Where and why a name failed UTS #46 processing: the first error's label,
// its place in the name as it was taken, the code point at fault, and the
// rule it breaks, named as the status codes of Unicode's conformance file
// (IdnaTestV2.txt) name them. Filled only for a caller that asks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace idna::uts46 {

// The rules: Pn for step n of the processing (section 4), Vn for the
// validity criterion n (4.1), U1 for UseSTD3ASCIIRules, An for step n of
// ToASCII (4.2), Bn for the bidi rule n (RFC 5893 section 2), Cn for the
// CONTEXTJ rule of RFC 5892 appendix A.n, X4_2 for an empty label that
// ToUnicode meets. none: the error is the library's own (a name too long
// for the working storage, a byte the code page cannot take, an ACE label
// that IDNA2008 finds not to encode back).
enum class rule : uint8_t {
    none,
    P4, // an ACE label that does not decode, or decodes to nothing or ASCII alone
    V1, // a decoded label not in NFC
    V2, // CheckHyphens: "--" in the third and fourth places
    V3, // CheckHyphens: a hyphen at the start or the end
    V4, // a decoded label that starts with "xn--"
    V5, // a full stop in a decoded label
    V6, // a combining mark first
    V7, // a code point whose status is not valid
    U1, // UseSTD3ASCIIRules: an ASCII character they refuse, or a control
    B1,
    B2,
    B3,
    B4,
    B5,
    B6,
    C1,   // ZWNJ out of its context
    C2,   // ZWJ out of its context
    A3,   // the Punycode of a label cannot be made
    A4_1, // VerifyDnsLength: a name of more than 253 bytes
    A4_2, // VerifyDnsLength: a label of no byte or more than 63
    X4_2, // an empty label, from ToUnicode
};

// The status code's name, "V6" or "A4_2"; "" for none.
constexpr const char *rule_name(rule r) {
    constexpr const char *names[] = {"",   "P4", "V1", "V2",   "V3",   "V4",  "V5", "V6",
                                     "V7", "U1", "B1", "B2",   "B3",   "B4",  "B5", "B6",
                                     "C1", "C2", "A3", "A4_1", "A4_2", "X4_2"};
    return names[static_cast<uint8_t>(r)];
}

struct fault {
    static constexpr std::size_t nowhere = SIZE_MAX;

    rule broken = rule::none;
    std::size_t label = 0;        // the label's index, from 0
    std::size_t label_offset = 0; // the label's place in the input code points
    std::size_t label_length = 0; // and how many it spans there
    char32_t code_point = 0;      // the code point at fault, where there is one
    std::size_t index = nowhere;  // and its place in the input, where it has one
};

// Where the steps found the first error, in the processed name, before it
// is placed in the input (locate, process.h).
struct fault_site {
    std::size_t label = fault::nowhere; // the label, where the error is one label's
    rule broken = rule::none;
    std::size_t at = fault::nowhere;          // the code point's place in the processed name
    std::size_t input_at = fault::nowhere;    // or in the input, for the mapping's errors
                                              // (its size: the bytes after it are no text)
    char32_t code_point = 0;                  // or the code point, of a decoded label's that
                                              // the processed name no longer holds
    std::size_t empty_label = fault::nowhere; // the first empty label
    bool decoded = false;                     // the label is decoded: not the input's code points
};

} // namespace idna::uts46
