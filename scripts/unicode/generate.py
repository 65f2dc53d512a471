#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Generates the library's Unicode tables from the Unicode data files.

    scripts/unicode/generate.py [--output DIR] [--public-suffix-list FILE] [DATA_DIR]

DATA_DIR holds the Unicode data files of UNICODE_VERSION below, each as it
is or compressed with xz (default: unicode/ucd/ of this tree, where they are
checked in compressed), UTS #39's among them (security/); the generated
sources go into DIR (default: unicode/ of this tree). FILE is the Public
Suffix List (default: that of Debian's publicsuffix package). The output
depends on these files alone, byte for byte, so that scripts/test can
regenerate into a temporary folder and compare.

Written: unicode/tables.cpp (the tables), unicode/tables.h (their
declarations and lookups, for the accessors), unicode/scripts.h (the
Script values) and unicode/zones.h (the internationalised top-level
domains of the Public Suffix List's ICANN section, with their scripts).
Besides the UCD's properties, the tables hold RFC 5892's derived property
(IDNA2008) as Unicode publishes it in idna/Idna2008.txt.

Each table maps a code point to a small integer in three stages: the top
bits of the code point select a middle block, the middle bits a leaf block
in it, the low bits the entry in that; equal blocks are stored once, and the
shifts are chosen per table for the smallest size. The entries of U+0000 to
U+007F are the first 128 of the leaf stage, so that ASCII needs one load.
Entry 0x110000 stands for every code point beyond U+10FFFF: a lookup clamps
the code point and needs no other test.
"""

import argparse
import hashlib
import lzma
import re
import sys
from pathlib import Path

UNICODE_VERSION = "17.0.0"
LIMIT = 0x110000  # the entry of the code points beyond U+10FFFF
SIZE = LIMIT + 1
ASCII = 0x80

FILES = {
    "idna": "idna/IdnaMappingTable.txt",
    "data": "UnicodeData.txt",
    "exclusions": "CompositionExclusions.txt",
    "normalization": "DerivedNormalizationProps.txt",
    "bidi": "extracted/DerivedBidiClass.txt",
    "ccc": "extracted/DerivedCombiningClass.txt",
    "category": "extracted/DerivedGeneralCategory.txt",
    "joining": "extracted/DerivedJoiningType.txt",
    "scripts": "Scripts.txt",
    "extensions": "ScriptExtensions.txt",
    "aliases": "PropertyValueAliases.txt",
    "status": "security/IdentifierStatus.txt",
    "types": "security/IdentifierType.txt",
    "confusables": "security/confusables.txt",
    "idna2008": "idna/Idna2008.txt",
}

# The ICANN section of the Public Suffix List (Debian's publicsuffix).
PUBLIC_SUFFIX_LIST = Path("/usr/share/publicsuffix/public_suffix_list.dat")

# The enumerations of unicode/unicode.h, in their order there (the generated
# code names them, and checks the numbers of those it encodes).
IDNA_STATUSES = {"valid": "valid", "ignored": "ignored", "mapped": "mapped",
                 "deviation": "deviation", "disallowed": "disallowed"}
MAPPED_STATUSES = ("mapped", "deviation")
BIDI_CLASSES = ["L", "R", "AL", "EN", "ES", "ET", "AN", "CS", "NSM", "BN", "B", "S", "WS",
                "ON", "LRE", "LRO", "RLE", "RLO", "PDF", "LRI", "RLI", "FSI", "PDI"]
JOINING_TYPES = ["U", "C", "D", "L", "R", "T"]
# RFC 5892's derived property (idna/Idna2008.txt), as idna2008_property.
IDNA2008_PROPERTIES = ["PVALID", "CONTEXTJ", "CONTEXTO", "DISALLOWED", "UNASSIGNED"]
MARK_CATEGORIES = ("Mn", "Mc", "Me")
# NFC_Quick_Check and the flags of the property records.
QUICK_CHECK = ("Y", "M", "N")
FLAG_MARK = 1
FLAG_NFC_MAYBE = 2
FLAG_NFC_NO = 4
# The flags of the security entry of a code point (UTS #39's data).
SECURITY_FLAGS = [
    ("security_allowed", "Identifier_Status Allowed; of ASCII only a-z, 0-9 and the hyphen"),
    ("security_latin_lookalike",
     "of a script other than Latin, Common and Inherited, with the skeleton of an\n"
     "// Allowed Latin character or Common one other than a digit, or a letter that reads\n"
     "// as a Latin small capital"),
    ("security_digit_lookalike", "a decimal digit, or with the skeleton of a digit, o or l"),
    ("security_invisible",
     "Default_Ignorable, white space, or drawn as nothing (a blank, a filler, or\n"
     "// with the skeleton of a space or of a Default_Ignorable code point)"),
    ("security_nonspacing", "General_Category Mn"),
    ("security_marked", "a nonspacing mark, or with one in its NFD"),
    ("security_kana", "a kana that the display policy allows only in some places"),
]
# ノ ン ソ ゾ, which read as / and Latin letters, the prolonged sound mark ー
# and the middle dot ・.
PLACED_KANA = (0x30CE, 0x30F3, 0x30BD, 0x30BE, 0x30FC, 0x30FB)
# The letters that read as Latin small capitals, which confusables.txt
# gives as those capitals (no Allowed character of Latin): Cyrillic ka, te,
# en, ve, Greek kappa, tau.
SMALL_CAPITAL_LOOKALIKES = (0x043A, 0x0442, 0x043D, 0x0432, 0x03BA, 0x03C4)
# A confusable's prototype (in NFD): its offset in the pool and its length.
CONFUSABLE_FIELDS = [("prototype_offset", 16), ("prototype_length", 8)]
# The class of a code point: its script record and its security flags.
CLASS_FIELDS = [("script_record", 9), ("security", 7)]
# Scripts that come first in the enumeration; the others follow by name.
FIRST_SCRIPTS = ["Common", "Inherited", "Unknown"]

# Hangul syllables, composed and decomposed by their algorithm.
S_BASE, L_BASE, V_BASE, T_BASE = 0xAC00, 0x1100, 0x1161, 0x11A7
L_COUNT, V_COUNT, T_COUNT = 19, 21, 28
S_COUNT = L_COUNT * V_COUNT * T_COUNT

# The fields of a normalisation entry (a 32-bit word): where the full
# canonical decomposition lies in the pool and how long it is, and which
# compositions have the code point as their first.
NORM_FIELDS = [("decomposition_offset", 14), ("decomposition_length", 3),
               ("compositions_offset", 10), ("compositions_count", 5)]
# An IDNA entry: the status, the mapping's length, whether the code point is
# check-free (below) and the mapping's offset in the pool.
IDNA_FIELDS = [("status", 3), ("mapping_length", 5), ("check_free", 1), ("mapping_offset", 20),
               ("idna2008", 3)]
# A composition: the composite and the index of its second code point.
COMPOSITION_FIELDS = [("composite", 21), ("second", 11)]


class DataError(Exception):
    pass


def check(condition, message):
    if not condition:
        raise DataError(message)


class Source:
    """The data files, each read once (FILE, or FILE.xz where FILE is not
    there); remembers the SHA-256 of each file's text."""

    def __init__(self, directory):
        self.directory = Path(directory)
        self.digests = {}
        self.texts = {}

    def text(self, key):
        if key not in self.texts:
            path = self.directory / FILES[key]
            try:
                if path.exists():
                    data = path.read_bytes()
                else:
                    path = path.with_name(path.name + ".xz")
                    data = lzma.decompress(path.read_bytes())
            except OSError as error:
                raise DataError(f"cannot read {path}: {error.strerror}") from None
            except lzma.LZMAError as error:
                raise DataError(f"cannot decompress {path}: {error}") from None
            self.digests[FILES[key]] = hashlib.sha256(data).hexdigest()
            self.texts[key] = data.decode("utf-8")
            # UnicodeData.txt alone carries no header; that of IdentifierType.txt
            # is the longest.
            check(key == "data" or UNICODE_VERSION in "\n".join(self.texts[key].splitlines()[:30]),
                  f"{path} is not of Unicode {UNICODE_VERSION}")
        return self.texts[key]

    def records(self, key):
        """(first, last, fields) of each data line of a UCD-style file."""
        for number, line in enumerate(self.text(key).splitlines(), 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [field.strip() for field in line.split(";")]
            first, _, last = fields[0].partition("..")
            try:
                yield int(first, 16), int(last or first, 16), fields[1:]
            except ValueError:
                raise DataError(f"{FILES[key]}:{number}: bad code point range") from None

    def missing(self, key):
        """The @missing lines of a file, in their order: (first, last, fields)."""
        for line in self.text(key).splitlines():
            match = re.match(r"#\s*@missing:\s*([0-9A-F]+)\.\.([0-9A-F]+)\s*;(.*)", line)
            if match:
                fields = [field.strip() for field in match.group(3).split(";")]
                yield int(match.group(1), 16), int(match.group(2), 16), fields


def code_points(text):
    return tuple(int(part, 16) for part in text.split())


# ---- reading the properties -------------------------------------------------

def read_aliases(source):
    """Property -> the names of each of its values (short name first), in
    PropertyValueAliases.txt's order."""
    aliases = {}
    for line in source.text("aliases").splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            fields = [field.strip() for field in line.split(";")]
            aliases.setdefault(fields[0], []).append(fields[1:])
    return aliases


def value_index(aliases, prop, names):
    """Every name of each of the values (given by short name) -> its index."""
    index = {name: number for number, name in enumerate(names)}
    for value in aliases[prop]:
        if value[0] in index:
            for alias in value[1:]:
                index[alias] = index[value[0]]
    check(all(name in index for name in names), f"PropertyValueAliases.txt lacks a {prop} value")
    return index


def read_defaulted(source, key, index):
    """A property whose unlisted code points take the file's @missing values
    (a later @missing line overrides an earlier one, as the files say); the
    entry beyond U+10FFFF takes the default of the whole range."""
    values = [None] * SIZE
    defaults = list(source.missing(key))
    check(defaults and defaults[0][:2] == (0, LIMIT - 1),
          f"{FILES[key]}: no @missing line for 0000..10FFFF")
    for first, last, fields in defaults:
        check(fields[0] in index, f"{FILES[key]}: unknown @missing value {fields[0]}")
        values[first:last + 1] = [index[fields[0]]] * (last - first + 1)
    for first, last, fields in source.records(key):
        check(fields[0] in index, f"{FILES[key]}: unknown value {fields[0]}")
        values[first:last + 1] = [index[fields[0]]] * (last - first + 1)
    values[LIMIT] = index[defaults[0][2][0]]
    return values


def read_idna(source):
    """The status (a key of IDNA_STATUSES) and mapping of every code point."""
    status = [None] * SIZE
    mapping = [()] * SIZE
    for first, last, fields in source.records("idna"):
        check(fields[0] in IDNA_STATUSES, f"IdnaMappingTable.txt: unknown status {fields[0]}")
        target = code_points(fields[1]) if len(fields) > 1 else ()
        check(not target or fields[0] in MAPPED_STATUSES,
              f"IdnaMappingTable.txt: a mapping for {fields[0]} U+{first:04X}")
        check(target or fields[0] != "mapped",
              f"IdnaMappingTable.txt: no mapping for {fields[0]} U+{first:04X}")
        # A processed name has at most one label more than the code points
        # it was taken as (unicode/uts46/process.h), for no mapping holds
        # more than one full stop.
        check(target.count(0x2E) <= 1,
              f"IdnaMappingTable.txt: U+{first:04X} maps to more than one full stop")
        status[first:last + 1] = [fields[0]] * (last - first + 1)
        mapping[first:last + 1] = [target] * (last - first + 1)
    unlisted = [c for c in range(LIMIT) if status[c] is None]
    check(not unlisted, f"IdnaMappingTable.txt does not list U+{(unlisted or [0])[0]:04X}")
    check(all(status[c] == "disallowed" for c in range(0xD800, 0xE000)),
          "IdnaMappingTable.txt: a surrogate is not disallowed")
    status[LIMIT] = "disallowed"
    return status, mapping


def read_unicode_data(source):
    """Canonical decompositions and decimal digit values from UnicodeData.txt."""
    decomposition = {}
    digit = {}
    for line in source.text("data").splitlines():
        fields = line.split(";")
        if len(fields) != 15:
            continue
        c = int(fields[0], 16)
        if fields[5] and not fields[5].startswith("<"):
            decomposition[c] = code_points(fields[5])
        if fields[6]:
            digit[c] = int(fields[6])
    return decomposition, digit


def read_categories(source):
    """The General_Category of every code point listed (Cn for the others)."""
    values = ["Cn"] * SIZE
    for first, last, fields in source.records("category"):
        values[first:last + 1] = [fields[0]] * (last - first + 1)
    values[LIMIT] = "Cn"
    return values


def read_ccc(source):
    values = [0] * SIZE
    for first, last, fields in source.records("ccc"):
        values[first:last + 1] = [int(fields[0])] * (last - first + 1)
    return values


def read_normalization(source):
    """NFC_Quick_Check (Y for the unlisted) and Full_Composition_Exclusion."""
    quick = ["Y"] * SIZE
    excluded = set()
    for first, last, fields in source.records("normalization"):
        if fields[0] == "NFC_QC":
            check(fields[1] in QUICK_CHECK, f"NFC_QC value {fields[1]}")
            quick[first:last + 1] = [fields[1]] * (last - first + 1)
        elif fields[0] == "Full_Composition_Exclusion":
            excluded.update(range(first, last + 1))
    return quick, excluded


def read_exclusions(source):
    excluded = set()
    for first, last, _ in source.records("exclusions"):
        excluded.update(range(first, last + 1))
    return excluded


def read_scripts(source, aliases):
    """The Script values in the enumeration's order as (short, long), the
    Script of every code point and its Script_Extensions (a tuple of values
    in the file's order; the code point's Script for the unlisted)."""
    names = [(value[0], value[1]) for value in aliases["sc"]]
    long_names = [name for _, name in names]
    check(all(name in long_names for name in FIRST_SCRIPTS), "PropertyValueAliases.txt: scripts")
    order = FIRST_SCRIPTS + sorted(name for name in long_names if name not in FIRST_SCRIPTS)
    names = sorted(names, key=lambda name: order.index(name[1]))
    index = value_index(aliases, "sc", [short for short, _ in names])
    script = read_defaulted(source, "scripts", index)
    extensions = [(value,) for value in script]
    for first, last, fields in source.records("extensions"):
        values = []
        for name in fields[0].split():
            check(name in index, f"ScriptExtensions.txt: unknown script {name}")
            values.append(index[name])
        extensions[first:last + 1] = [tuple(values)] * (last - first + 1)
    return names, script, extensions


def read_security(source):
    """From UTS #39's data: the Allowed code points (IdentifierStatus.txt),
    the Default_Ignorable ones (IdentifierType.txt) and the confusables
    (confusables.txt: source -> prototype)."""
    allowed = set()
    for first, last, fields in source.records("status"):
        check(fields[0] in ("Allowed", "Restricted"), f"IdentifierStatus.txt: {fields[0]}")
        if fields[0] == "Allowed":
            allowed.update(range(first, last + 1))
    ignorable = set()
    for first, last, fields in source.records("types"):
        if "Default_Ignorable" in fields[0].split():
            ignorable.update(range(first, last + 1))
    confusables = {}
    for first, last, fields in source.records("confusables"):
        check(first == last and first not in confusables, f"confusables.txt: U+{first:04X}")
        confusables[first] = code_points(fields[0])
    return allowed, ignorable, confusables


def read_blank_names(source):
    """The code points whose names say they draw as nothing: the blanks and
    the fillers (U+2800 BRAILLE PATTERN BLANK, U+3164 HANGUL FILLER)."""
    blank = set()
    for line in source.text("data").splitlines():
        fields = line.split(";")
        if len(fields) == 15 and (fields[1].endswith(" BLANK") or "FILLER" in fields[1]):
            blank.add(int(fields[0], 16))
    return blank


def read_zones(path):
    """The internationalised top-level domains of the ICANN section of the
    Public Suffix List, and the SHA-256 of the list."""
    try:
        data = Path(path).read_bytes()
    except OSError as error:
        raise DataError(f"cannot read {path}: {error.strerror}") from None
    text = data.decode("utf-8")
    check("===BEGIN ICANN DOMAINS===" in text and "===END ICANN DOMAINS===" in text,
          f"{path}: no ICANN section")
    section = text.split("===BEGIN ICANN DOMAINS===", 1)[1].split("===END ICANN DOMAINS===", 1)[0]
    zones = set()
    for line in section.splitlines():
        line = line.strip()
        if line and not line.startswith("//") and "." not in line and not line.isascii():
            zones.add(tuple(map(ord, line)))
    check(zones, f"{path}: no internationalised top-level domain")
    return sorted(zones), hashlib.sha256(data).hexdigest()


# ---- deriving what the library keeps ----------------------------------------

def full_decompositions(decomposition):
    def full(c):
        if c not in decomposition:
            return (c,)
        return tuple(d for part in decomposition[c] for d in full(part))
    return {c: full(c) for c in decomposition}


def compositions(decomposition, excluded, ccc, exclusions, quick):
    """first -> [(second, composite)] of the primary composites, by second."""
    derived = set(exclusions)
    for c, parts in decomposition.items():
        if len(parts) == 1 or ccc[c] != 0 or ccc[parts[0]] != 0:
            derived.add(c)
    check(derived == excluded,
          "Full_Composition_Exclusion differs from CompositionExclusions.txt with the "
          "singletons and non-starter decompositions: " +
          " ".join(f"{c:04X}" for c in sorted(derived ^ excluded)[:8]))
    pairs = {}
    for c, parts in sorted(decomposition.items()):
        if c in excluded:
            continue
        check(len(parts) == 2, f"U+{c:04X}: a primary composite of {len(parts)} code points")
        pairs.setdefault(parts[0], []).append((parts[1], c))
    # The composition only tries code points that NFC_QC gives as Maybe.
    seconds = {second for entries in pairs.values() for second, _ in entries}
    seconds.update(range(V_BASE, V_BASE + V_COUNT))
    seconds.update(range(T_BASE + 1, T_BASE + T_COUNT))
    check(all(quick[c] == "M" for c in seconds), "a second of a composition has NFC_QC other than M")
    return {first: sorted(entries) for first, entries in pairs.items()}


def decimal_zeros(categories, digit):
    """The zeros of the decimal digits: every Nd code point is one of a run
    of ten from its zero, digit values 0 to 9."""
    decimals = [c for c in range(LIMIT) if categories[c] == "Nd"]
    check(all(c in digit for c in decimals), "an Nd code point without a digit value")
    zeros = sorted({c - digit[c] for c in decimals})
    expected = {zero + value for zero in zeros for value in range(10)}
    check(expected == set(decimals), "the Nd code points are not in runs of ten from zero")
    check(all(digit[c] == c - zero for zero in zeros for c in range(zero, zero + 10)),
          "a decimal digit out of place")
    return zeros


class Pool:
    """Code point sequences, each stored once, or found within another."""

    def __init__(self, sequences):
        text = ""
        for sequence in sorted(set(sequences), key=lambda s: (-len(s), s)):
            piece = "".join(map(chr, sequence))
            if piece not in text:
                text += piece
        self.text = text
        self.values = [ord(ch) for ch in text]
        self.offsets = {(): 0}

    def offset(self, sequence):
        if sequence not in self.offsets:
            self.offsets[sequence] = self.text.index("".join(map(chr, sequence)))
        return self.offsets[sequence]


def pack(fields, values):
    word = 0
    shift = 0
    for (name, bits), value in zip(fields, values):
        check(0 <= value < 1 << bits, f"{name} {value} does not fit in {bits} bits")
        word |= value << shift
        shift += bits
    return word


class Records:
    """Distinct values, numbered in order of first appearance."""

    def __init__(self):
        self.index = {}

    def __call__(self, value):
        return self.index.setdefault(value, len(self.index))

    def values(self):
        return list(self.index)


# ---- the three-stage tables ---------------------------------------------------

def element_type(count):
    """The smallest unsigned type that holds values below count."""
    for bits in (8, 16, 32):
        if count <= 1 << bits:
            return f"uint{bits}_t", bits // 8
    raise DataError("no type holds so many values")


def split_blocks(values, size, fixed=0):
    """Block numbers of values in blocks of size; the first fixed blocks are
    kept apart, in order, even when equal."""
    numbers = {}
    blocks = []
    index = []
    for start in range(0, len(values), size):
        block = tuple(values[start:start + size])
        if len(index) < fixed:
            number = len(blocks)
            numbers.setdefault(block, number)
        else:
            number = numbers.setdefault(block, len(blocks))
        if number == len(blocks):
            blocks.append(block)
        index.append(number)
    return index, blocks


class Table:
    """A three-stage table of the smallest size over the shifts tried."""

    def __init__(self, name, values, leaf_type, comment):
        leaf_size = {"uint8_t": 1, "uint16_t": 2, "uint32_t": 4}[leaf_type]
        self.name = name
        self.comment = comment
        self.leaf_type = leaf_type
        top_span = 1 << 13
        padded = values + [values[LIMIT]] * (-len(values) % top_span)
        best = None
        for low in range(2, 9):
            leaf_index, leaves = split_blocks(padded, 1 << low, max(1, ASCII >> low))
            middle_type, middle_size = element_type(len(leaves))
            for high in range(low + 1, 14):
                needed = -(-SIZE >> high) << (high - low)
                middle_index, middles = split_blocks(leaf_index[:needed], 1 << (high - low))
                top_type, top_size = element_type(len(middles))
                size = (len(middle_index) * top_size +
                        len(middles) * (1 << (high - low)) * middle_size +
                        len(leaves) * (1 << low) * leaf_size)
                if best is None or size < best[0]:
                    best = (size, low, high, middle_index, top_type,
                            [n for block in middles for n in block], middle_type,
                            [v for block in leaves for v in block])
        (self.size, self.low, self.high, self.top, self.top_type, self.middle,
         self.middle_type, self.leaf) = best

    def declarations(self):
        return (f"extern const {self.top_type} {self.name}_top[{len(self.top)}];\n"
                f"extern const {self.middle_type} {self.name}_middle[{len(self.middle)}];\n"
                f"extern const {self.leaf_type} {self.name}_leaf[{len(self.leaf)}];\n")

    def lookup(self):
        low, high = self.low, self.high
        return f"""{self.comment}
inline {self.leaf_type} {self.name}(char32_t c) {{
    if (c < 0x80) {{
        return {self.name}_leaf[c];
    }}
    c = c < 0x110000 ? c : 0x110000;
    const unsigned middle = {self.name}_top[c >> {high}];
    const unsigned leaf =
        {self.name}_middle[(middle << {high - low}) | ((c >> {low}) & {(1 << (high - low)) - 1})];
    return {self.name}_leaf[(leaf << {low}) | (c & {(1 << low) - 1})];
}}
"""

    def definitions(self, formatter):
        return (array(f"const {self.top_type} {self.name}_top[{len(self.top)}]", self.top) +
                array(f"const {self.middle_type} {self.name}_middle[{len(self.middle)}]",
                      self.middle) +
                array(f"const {self.leaf_type} {self.name}_leaf[{len(self.leaf)}]", self.leaf,
                      formatter))


def array(declaration, values, formatter=str):
    lines = [f"{declaration} = {{"]
    line = "   "
    for value in values:
        item = f" {formatter(value)},"
        if len(line) + len(item) > 100:
            lines.append(line)
            line = "   "
        line += item
    if line.strip():
        lines.append(line)
    return "\n".join(lines) + "\n};\n"


# ---- the output ---------------------------------------------------------------

def banner(source, what):
    lines = ["// SPDX-License-Identifier: Unicode-3.0",
             f"// {what}",
             "// Generated by scripts/unicode/generate.py from the Unicode "
             f"{UNICODE_VERSION} data files; do not edit.",
             "// SHA-256 of the files read:"]
    for name in sorted(source.digests):
        lines.append(f"//   {name}")
        lines.append(f"//     {source.digests[name]}")
    return "\n".join(lines) + "\n"


def hexadecimal(value):
    return f"0x{value:X}"


def generate(data_directory, public_suffix_list):
    source = Source(data_directory)
    aliases = read_aliases(source)
    status, mapping = read_idna(source)
    bidi = read_defaulted(source, "bidi", value_index(aliases, "bc", BIDI_CLASSES))
    joining = read_defaulted(source, "joining", value_index(aliases, "jt", JOINING_TYPES))
    ccc = read_ccc(source)
    categories = read_categories(source)
    quick, excluded = read_normalization(source)
    exclusions = read_exclusions(source)
    decomposition, digit = read_unicode_data(source)
    script_names, script, extensions = read_scripts(source, aliases)
    idna2008 = read_defaulted(source, "idna2008",
                              {name: number for number, name in enumerate(IDNA2008_PROPERTIES)})

    decomposed = full_decompositions(decomposition)
    composed = compositions(decomposition, excluded, ccc, exclusions, quick)
    zeros = decimal_zeros(categories, digit)
    check(all(S_BASE + s not in decomposition for s in range(S_COUNT)),
          "UnicodeData.txt decomposes a Hangul syllable")

    pool = Pool([m for m in mapping if m] + list(decomposed.values()))
    ldh = set(range(ord("a"), ord("z") + 1)) | set(range(ord("0"), ord("9") + 1)) | {ord("-")}

    # UTS #39: the security flags and the confusables.
    allowed, ignorable, confusables = read_security(source)
    blank = read_blank_names(source)
    script_number = {long: number for number, (_, long) in enumerate(script_names)}
    common, inherited, latin = (script_number[name] for name in ("Common", "Inherited", "Latin"))

    def nfd(sequence):
        out = []
        for c in sequence:
            if S_BASE <= c < S_BASE + S_COUNT:
                s = c - S_BASE
                out += [L_BASE + s // (V_COUNT * T_COUNT), V_BASE + s % (V_COUNT * T_COUNT) // T_COUNT]
                out += [T_BASE + s % T_COUNT] if s % T_COUNT else []
            else:
                out += decomposed.get(c, (c,))
        start = 0
        while start < len(out):
            end = start
            while end < len(out) and ccc[out[end]] != 0:
                end += 1
            out[start:end] = sorted(out[start:end], key=lambda c: ccc[c])
            start = end + 1
        return tuple(out)

    def skeleton(c):
        if c not in confusables and c not in decomposed and not S_BASE <= c < S_BASE + S_COUNT:
            return (c,)
        return nfd([p for d in nfd((c,)) for p in confusables.get(d, (d,))])

    # The digits' look-alikes are left to the test of labels that read as
    # digits: a Cyrillic be (6) does not make a word read as Latin.
    latin_skeletons = {skeleton(c) for c in allowed
                       if script[c] == latin or (script[c] == common and categories[c] != "Nd")}
    digit_skeletons = {skeleton(ord(c)) for c in "0123456789ol"}
    invisible_parts = ignorable | {0x20}
    flag_bits = {name: 1 << number for number, (name, _) in enumerate(SECURITY_FLAGS)}
    security = [0] * SIZE
    for c in range(LIMIT):
        own = skeleton(c)
        flags = 0
        if c in allowed and (c >= ASCII or c in ldh):
            flags |= flag_bits["security_allowed"]
        if script[c] not in (latin, common, inherited) and (
                own in latin_skeletons or c in SMALL_CAPITAL_LOOKALIKES):
            flags |= flag_bits["security_latin_lookalike"]
        if categories[c] == "Nd" or own in digit_skeletons:
            flags |= flag_bits["security_digit_lookalike"]
        if (c in ignorable or categories[c] in ("Zs", "Zl", "Zp") or c in blank or
                all(p in invisible_parts for p in own)):
            flags |= flag_bits["security_invisible"]
        if categories[c] == "Mn":
            flags |= flag_bits["security_nonspacing"]
        if any(categories[d] == "Mn" for d in nfd((c,))):
            flags |= flag_bits["security_marked"]
        if c in PLACED_KANA:
            flags |= flag_bits["security_kana"]
        security[c] = flags
    # The display policy's rule of marks (marks_in_place in
    # unicode/safe_display.cpp) goes through a label's NFD a character at a
    # time: a character without a nonspacing mark in its NFD is a base, the
    # parts of another's that are no nonspacing mark too; no nonspacing mark
    # twice on one base, none of more than 8, no dot above on i, j, dotless
    # i and j, Cyrillic i and je. The policy looks at the marks only of a
    # label that holds a nonspacing mark itself: this checks that labels of
    # the other characters it may show (Allowed ones and the joiners) keep
    # the rule whatever their order.
    shown_marks = [c for c in range(LIMIT)
                   if security[c] & flag_bits["security_allowed"] or c in (0x200C, 0x200D)]
    shown_marks = [c for c in shown_marks if categories[c] != "Mn"]
    dot_above_bases = {ord("i"), ord("j"), 0x0131, 0x0237, 0x0456, 0x0458}

    def after(state, c):
        """The base and its marks after c, from those before it; None where
        the rule breaks."""
        if not security[c] & flag_bits["security_marked"]:
            return c, ()
        base, marks = state
        for part in decomposed.get(c, (c,)):
            if categories[part] != "Mn":
                base, marks = part, ()
            elif len(marks) == 8 or part in marks or (part == 0x0307 and base in dot_above_bases):
                return None
            else:
                marks += (part,)
        return base, marks

    def relevant(state):
        base, marks = state
        return base if base in dot_above_bases else None, marks
    # The states a character may leave do not depend on those before it
    # where its NFD holds a base; then the states before a character are
    # the start's and those each character leaves.
    states = {(None, ())}
    for c in shown_marks:
        parts = decomposed.get(c, (c,))
        check(not security[c] & flag_bits["security_marked"] or
              any(categories[p] != "Mn" for p in parts),
              f"U+{c:04X}: a character of nonspacing marks that is none itself")
        state = after((None, ()), c)
        check(state is not None, f"U+{c:04X}: a character whose own marks break the rule of marks")
        states.add(relevant(state))
    for c in shown_marks:
        if categories[decomposed.get(c, (c,))[0]] == "Mn":
            for state in states:
                check(after(state, c) is not None,
                      f"U+{c:04X}: a character whose marks break the rule of marks after "
                      "another")
    prototypes = {c: nfd(target) for c, target in confusables.items()}
    confusable_pool = Pool(prototypes.values())
    confusable = [0] * SIZE
    for c, prototype in prototypes.items():
        confusable[c] = pack(CONFUSABLE_FIELDS, (confusable_pool.offset(prototype), len(prototype)))
    zones, zones_digest = read_zones(public_suffix_list)
    zone_scripts = []
    for zone in zones:
        check(all(status[c] == "valid" for c in zone), "a top-level domain that is not valid")
        # (An ASCII label is no listed zone: the display policy relies on it.)
        check(any(c >= ASCII for c in zone), "a top-level domain of ASCII alone")
        own = {script[c] for c in zone} - {common, inherited}
        check(len(own) == 1, "a top-level domain of more than one script")
        zone_scripts.append(own.pop())


    # IDNA: status, mapping, check-free. A check-free code point is valid and needs no
    # check beyond its status: NFC_Quick_Check Yes, combining class 0, no
    # mark, bidi class neither R, AL nor AN, and among the ASCII ones only
    # the small letters, digits and hyphen. A text of check-free code points is
    # in NFC and holds no joiner and no right-to-left character. A mapped
    # code point is check-free where its mapping is all check-free code points.
    right_to_left = {BIDI_CLASSES.index(name) for name in ("R", "AL", "AN")}

    # A bidi-only code point is valid and needs no check but the bidi rules:
    # check-free but for its bidi class.
    def bidi_only(c):
        return (status[c] == "valid" and quick[c] == "Y" and ccc[c] == 0 and
                categories[c] not in MARK_CATEGORIES and (c >= 0x80 or c in ldh))

    def check_free(c):
        return bidi_only(c) and bidi[c] not in right_to_left
    check_free_flags = [check_free(c) or (status[c] == "mapped" and all(map(check_free, mapping[c])))
              for c in range(SIZE)]
    status_numbers = list(IDNA_STATUSES)
    idna_entries = {}
    for s, m, f, p in set(zip(status, mapping, check_free_flags, idna2008)):
        idna_entries[s, m, f, p] = pack(IDNA_FIELDS, (status_numbers.index(s), len(m), int(f),
                                                      pool.offset(m), p))
    idna = [idna_entries[key] for key in zip(status, mapping, check_free_flags, idna2008)]
    # The check-free and the bidi-only code points of the BMP, and those PVALID
    # by RFC 5892 (with the full stop between labels), a bit per code point:
    # a word of 64 bits per block, each distinct word once.
    pvalid = IDNA2008_PROPERTIES.index("PVALID")

    def pvalid_or_full_stop(c):
        return idna2008[c] == pvalid or c == ord(".")
    bits = {}
    for name, valid in (("check_free", check_free), ("bidi_only", bidi_only),
                        ("pvalid", pvalid_or_full_stop)):
        words = Records()
        index = [words(sum(1 << i for i in range(64) if valid(block + i)))
                 for block in range(0, 0x10000, 64)]
        check(len(words.values()) <= 256, f"more than 256 words of {name} code points")
        bits[name] = (index, words.values())

    # Bidi class, joining type, combining class, mark and NFC_QC.
    properties = Records()
    property_index = []
    for c in range(SIZE):
        flags = (FLAG_MARK if categories[c] in MARK_CATEGORIES else 0) | \
            (FLAG_NFC_MAYBE if quick[c] == "M" else FLAG_NFC_NO if quick[c] == "N" else 0)
        property_index.append(properties((bidi[c], joining[c], ccc[c], flags)))
    property_records = properties.values()
    check(len(property_records) <= 256, "more than 256 property records")

    # Decompositions and compositions.
    composition_list = []
    seconds = sorted({second for entries in composed.values() for second, _ in entries})
    first_offset = {}
    for first in sorted(composed):
        first_offset[first] = len(composition_list)
        composition_list += [pack(COMPOSITION_FIELDS, (composite, seconds.index(second)))
                             for second, composite in composed[first]]
    norm = [0] * SIZE
    for c in set(decomposed) | set(composed):
        parts = decomposed.get(c, ())
        norm[c] = pack(NORM_FIELDS, (pool.offset(parts), len(parts), first_offset.get(c, 0),
                                     len(composed.get(c, ()))))

    # Script and Script_Extensions.
    script_pool = Pool(extensions)
    script_records = Records()
    script_index = [script_records((s, script_pool.offset(e), len(e)))
                    for s, e in zip(script, extensions)]
    # With the security flags in one entry, which the display policy reads
    # for every character.
    character_class = [pack(CLASS_FIELDS, (index, flags))
                       for index, flags in zip(script_index, security)]

    tables = [
        Table("idna_entry", idna, "uint32_t",
              "// The IDNA entry of c: its status, its mapping's length and offset in the\n"
              "// pool, and RFC 5892's derived property (fields idna_*_bits)."),
        Table("property_index", property_index, "uint8_t",
              "// The index of c's record in property_records."),
        Table("normalization", norm, "uint32_t",
              "// The normalisation entry of c: its full canonical decomposition's offset in\n"
              "// the pool and length, and the offset and count of the compositions with c\n"
              "// as their first code point (fields norm_*_bits)."),
        Table("character_class", character_class, "uint16_t",
              "// The index of c's record in script_records and its security flags\n"
              "// (flag_security_*; fields class_*_bits)."),
        Table("confusable", confusable, "uint32_t",
              "// The prototype of c in confusables.txt, in NFD: its offset in\n"
              "// confusable_pool and its length (fields confusable_*_bits); 0 for none."),
    ]


    files = {}
    files["scripts.h"] = scripts_header(source, script_names)
    longest = max(len(parts) for parts in decomposed.values())
    files["tables.h"] = tables_header(source, tables, longest, len(property_records), bits,
                                      len(pool.values),
                                      len(composition_list), len(seconds),
                                      len(script_records.values()), len(script_pool.values),
                                      len(zeros), len(confusable_pool.values))
    files["tables.cpp"] = tables_source(source, tables, property_records, bits, pool.values,
                                        composition_list, seconds, script_names,
                                        script_records.values(), script_pool.values, zeros,
                                        confusable_pool.values)
    files["zones.h"] = zones_header(zones, zone_scripts, script_names, zones_digest)
    return files, tables


def scripts_header(source, names):
    lines = [banner(source, "The values of the Script property."),
             "#pragma once", "",
             "#include <cstddef>", "#include <cstdint>", "",
             "// X(long name, ISO 15924 code) of every Script value, in the order of the",
             "// enumeration: Common, Inherited and Unknown first, the others by name.",
             "// clang-format off",
             "#define IDNA_UNICODE_SCRIPTS(X) \\"]
    for short, long in names:
        lines.append(f"    X({long}, {short}) \\")
    lines[-1] = lines[-1][:-2]
    lines += ["// clang-format on", "", "namespace idna::unicode {", "",
              "enum class script : uint8_t {",
              "#define IDNA_UNICODE_SCRIPT_VALUE(name, code) name,",
              "    IDNA_UNICODE_SCRIPTS(IDNA_UNICODE_SCRIPT_VALUE)",
              "#undef IDNA_UNICODE_SCRIPT_VALUE",
              "};", "",
              f"inline constexpr std::size_t script_count = {len(names)};", "",
              "} // namespace idna::unicode", ""]
    return "\n".join(lines)


def tables_header(source, tables, longest, properties, bits, pool, compositions_count,
                  seconds, scripts, script_pool, zeros, confusable_pool):
    def fields(prefix, widths):
        return "".join(f"inline constexpr unsigned {prefix}{name}_bits = {bits};\n"
                       for name, bits in widths)
    declarations = "".join(table.declarations() for table in tables)
    security_flags = "".join(f"// {text}.\ninline constexpr uint8_t flag_{name} = {1 << number};\n"
                             for number, (name, text) in enumerate(SECURITY_FLAGS))
    lookups = "\n".join(table.lookup() for table in tables)
    return f"""{banner(source, "The Unicode tables, for the accessors (unicode/unicode.h, unicode/data.cpp, unicode/nfc.cpp).")}#pragma once

#include "unicode/types.h"

#include <cstdint>

// clang-format off
namespace idna::unicode::tables {{

// The bit fields of the packed entries, from bit 0 up.
{fields("idna_", IDNA_FIELDS)}{fields("norm_", NORM_FIELDS)}{fields("composition_", COMPOSITION_FIELDS)}{fields("confusable_", CONFUSABLE_FIELDS)}{fields("class_", CLASS_FIELDS)}
// The version of Unicode that the tables come from.
inline constexpr char unicode_version[] = "{UNICODE_VERSION}";

// The longest full canonical decomposition (Hangul syllables have 3 at most).
inline constexpr unsigned max_decomposition = {max(longest, 3)};

// Bidi class, joining type, combining class and flags of a code point.
struct properties {{
    bidi_class bidi;
    joining_type joining;
    uint8_t ccc;
    uint8_t flags;
}};
inline constexpr uint8_t flag_mark = {FLAG_MARK};      // General_Category Mn, Mc or Me
inline constexpr uint8_t flag_nfc_maybe = {FLAG_NFC_MAYBE}; // NFC_Quick_Check Maybe
inline constexpr uint8_t flag_nfc_no = {FLAG_NFC_NO};    // NFC_Quick_Check No

// The flags of the security entries, from UTS #39's data (security/).
{security_flags}
struct script_record {{
    script value;
    uint8_t extensions_count;
    uint16_t extensions_offset; // in script_pool
}};

extern const properties property_records[{properties}];
// Bit c % 64 of check_free_words[check_free_index[c / 64]]: whether c, of the BMP, is
// valid and check-free (the check-free flag of its IDNA entry); of bidi_only_words: valid
// and check-free but for its bidi class.
extern const uint8_t check_free_index[1024];
extern const uint64_t check_free_words[{len(bits["check_free"][1])}];
extern const uint8_t bidi_only_index[1024];
extern const uint64_t bidi_only_words[{len(bits["bidi_only"][1])}];
// Of pvalid_words: PVALID by RFC 5892, or the full stop U+002E between
// labels.
extern const uint8_t pvalid_index[1024];
extern const uint64_t pvalid_words[{len(bits["pvalid"][1])}];
// The IDNA mappings and the full canonical decompositions.
extern const char32_t pool[{pool}];
// The compositions of each first code point, by second (fields composition_*).
extern const uint32_t compositions[{compositions_count}];
extern const char32_t composition_seconds[{seconds}];
extern const script_record script_records[{scripts}];
extern const script script_pool[{script_pool}];
// The zeros of the decimal digit runs, ascending; each run has ten digits.
extern const char32_t decimal_zeros[{zeros}];
// The prototypes of the confusables.
extern const char32_t confusable_pool[{confusable_pool}];

{declarations}
{lookups}
}} // namespace idna::unicode::tables
// clang-format on
"""


def zones_header(zones, zone_scripts, script_names, digest):
    pool = Pool(zones)
    scripts = [long for _, long in script_names]
    entries = [f"{{script::{scripts[s]}, {len(zone)}, {pool.offset(zone)}}}"
               for zone, s in zip(zones, zone_scripts)]
    # An open-addressed hash table of the zones: slot (FNV-1a of the code
    # points) -> 1 + the zone's index, 0 for an empty slot; the next slot
    # after a taken one.
    slot_bits = max(8, (2 * len(zones) - 1).bit_length())
    check(len(zones) < 255, "more top-level domains than the slots can number")
    slots = [0] * (1 << slot_bits)
    for number, zone in enumerate(zones):
        hashed = 2166136261
        for c in zone:
            hashed = ((hashed ^ c) * 16777619) & 0xFFFFFFFF
        at = hashed & ((1 << slot_bits) - 1)
        while slots[at]:
            at = (at + 1) & ((1 << slot_bits) - 1)
        slots[at] = number + 1
    return f"""// SPDX-License-Identifier: MPL-2.0
// The internationalised top-level domains, from the ICANN section of the
// Public Suffix List (https://publicsuffix.org/); each has a code point
// beyond ASCII.
// Generated by scripts/unicode/generate.py from {PUBLIC_SUFFIX_LIST.name} of Debian's
// publicsuffix package; do not edit.
// SHA-256 of the list read:
//   {digest}
#pragma once

#include "unicode/scripts.h"

#include <cstdint>

// clang-format off
namespace idna::unicode::zones {{

// A top-level domain: its one script and its code points in zone_pool.
struct zone {{
    script value;
    uint8_t length;
    uint16_t offset;
}};

// Sorted by their code points.
{array(f"inline constexpr zone list[{len(entries)}]", entries)}
// Where to find a zone: slot h % {len(slots)} of the FNV-1a hash h of its code points
// (32 bits), or the first taken one after it, holds 1 + its index; 0 ends
// the search.
inline constexpr unsigned slot_bits = {slot_bits};
{array(f"inline constexpr uint8_t slots[{len(slots)}]", slots)}
{array(f"inline constexpr char32_t zone_pool[{len(pool.values)}]", pool.values, hexadecimal)}
}} // namespace idna::unicode::zones
// clang-format on
"""


def flags(value):
    names = [name for bit, name in ((FLAG_MARK, "flag_mark"), (FLAG_NFC_MAYBE, "flag_nfc_maybe"),
                                    (FLAG_NFC_NO, "flag_nfc_no")) if value & bit]
    return " | ".join(names) or "0"


def tables_source(source, tables, properties, bits, pool, composition_list, seconds,
                  script_names, script_records, script_pool, zeros, confusable_pool):
    status_checks = "".join(
        f"static_assert(static_cast<unsigned>(idna_status::{name}) == {number});\n"
        for number, name in enumerate(IDNA_STATUSES.values())) + "".join(
        f"static_assert(static_cast<unsigned>(idna2008_property::{name.lower()}) == {number});\n"
        for number, name in enumerate(IDNA2008_PROPERTIES))
    property_lines = array(
        f"const properties property_records[{len(properties)}]",
        [f"{{bidi_class::{BIDI_CLASSES[b]}, joining_type::{JOINING_TYPES[j]}, {c}, {flags(f)}}}"
         for b, j, c, f in properties])
    scripts = [long for _, long in script_names]
    record_lines = array(f"const script_record script_records[{len(script_records)}]",
                         [f"{{script::{scripts[s]}, {n}, {o}}}" for s, o, n in script_records])
    script_pool_lines = array(f"const script script_pool[{len(script_pool)}]",
                              [f"script::{scripts[s]}" for s in script_pool])
    body = "\n".join(table.definitions(hexadecimal if table.leaf_type == "uint32_t" else str)
                     for table in tables)
    bit_tables = "".join(
        array(f"const uint8_t {name}_index[{len(index)}]", index) + "\n" +
        array(f"const uint64_t {name}_words[{len(words)}]", words, hexadecimal) + "\n"
        for name, (index, words) in bits.items())
    return f"""{banner(source, "The Unicode tables.")}
#include "unicode/tables.h"

// clang-format off
namespace idna::unicode::tables {{

{status_checks}
{property_lines}
{bit_tables}
{array(f"const char32_t pool[{len(pool)}]", pool, hexadecimal)}
{array(f"const uint32_t compositions[{len(composition_list)}]", composition_list, hexadecimal)}
{array(f"const char32_t composition_seconds[{len(seconds)}]", seconds, hexadecimal)}
{record_lines}
{script_pool_lines}
{array(f"const char32_t decimal_zeros[{len(zeros)}]", zeros, hexadecimal)}
{array(f"const char32_t confusable_pool[{len(confusable_pool)}]", confusable_pool, hexadecimal)}
{body}
}} // namespace idna::unicode::tables
// clang-format on
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("data", nargs="?",
                        default=Path(__file__).resolve().parents[2] / "unicode" / "ucd",
                        help="the folder of the Unicode data files (default: %(default)s)")
    parser.add_argument("--output", help="where to write the sources (default: unicode/ of the tree)")
    parser.add_argument("--public-suffix-list", default=PUBLIC_SUFFIX_LIST,
                        help="the Public Suffix List (default: %(default)s)")
    parser.add_argument("--sizes", action="store_true", help="print the size of each table")
    options = parser.parse_args()
    output = Path(options.output) if options.output else Path(__file__).resolve().parents[2] / "unicode"
    try:
        files, tables = generate(options.data, options.public_suffix_list)
    except DataError as error:
        sys.exit(f"generate.py: {error}")
    output.mkdir(parents=True, exist_ok=True)
    for name, text in files.items():
        (output / name).write_text(text, encoding="utf-8", newline="\n")
    if options.sizes:
        for table in tables:
            print(f"{table.name}: {table.size} bytes (shifts {table.low}, {table.high})")


if __name__ == "__main__":
    main()
