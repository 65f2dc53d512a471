// SPDX-License-Identifier: MIT
// The values of the Unicode character data, for the generated tables and
// their accessors (unicode/unicode.h).
#pragma once

#include "unicode/scripts.h"

#include <cstdint>
#include <span>

namespace idna::unicode {

// The highest code point. Beyond it every accessor (unicode/unicode.h)
// answers as for an unlisted code point of the whole range (the files'
// first @missing values: combining class 0, bidi class L, joining type U,
// no mark, script Unknown).
inline constexpr char32_t max_code_point = 0x10FFFF;

// A code point's status in IdnaMappingTable.txt.
enum class idna_status : uint8_t {
    valid,
    ignored,
    mapped,
    deviation,
    disallowed,
};

struct idna_entry {
    idna_status status;
    // mapped and deviation: the mapping (a
    // deviation's may be empty, as U+200C's); empty for the others.
    std::span<const char32_t> mapping;
    // Valid and needing no check beyond that: NFC_Quick_Check Yes,
    // combining class 0, no mark, bidi class neither R, AL nor AN, and of
    // ASCII only a-z, 0-9 and the hyphen; mapped, where the mapping is all
    // such code points. A text of check-free code points is in NFC and holds
    // no joiner and no right-to-left character.
    bool check_free;
};

// Bidi_Class (extracted/DerivedBidiClass.txt).
enum class bidi_class : uint8_t {
    L,
    R,
    AL,
    EN,
    ES,
    ET,
    AN,
    CS,
    NSM,
    BN,
    B,
    S,
    WS,
    ON,
    LRE,
    LRO,
    RLE,
    RLO,
    PDF,
    LRI,
    RLI,
    FSI,
    PDI,
};

// Joining_Type (extracted/DerivedJoiningType.txt; U for the unlisted).
enum class joining_type : uint8_t { U, C, D, L, R, T };

// RFC 5892's derived property of a code point (idna/Idna2008.txt):
// PVALID, CONTEXTJ, CONTEXTO, DISALLOWED or UNASSIGNED.
enum class idna2008_property : uint8_t { pvalid, contextj, contexto, disallowed, unassigned };

} // namespace idna::unicode
