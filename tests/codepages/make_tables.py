#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes, from glibc's iconv and Unicode's UnicodeData.txt (the tree's, in
unicode/ucd/):

- tests/codepages/tables.h: what each byte alone is in every code page that
  both builds know, of the double-byte code pages a digest of the pairs each
  lead byte starts, and of every code page a digest of the bytes each code
  point of the first plane is written as (the tables of the POSIX build are
  built from iconv's answers; the Windows build must give the same);
- platform/equivalents_table.h: the characters that a code page has no
  bytes for but writes as other characters of the same canonical
  decomposition, which both builds write so.

A character is written as the bytes iconv gives for it when they read back,
character by character, as that character or as characters with the same
canonical decomposition; otherwise it is none of the code page's. Run it on
Linux with glibc's iconv and clang-format, from the top of the tree:

    tests/codepages/make_tables.py [--output FOLDER]

FOLDER (default: the tree's own places) receives both files.
"""
import argparse
import ctypes
import lzma
import os
import re
import subprocess
import sys
from pathlib import Path

libc = ctypes.CDLL("libc.so.6", use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 4
FAILED = ctypes.c_size_t(-1).value

# Unicode's data, as the tree holds it for the Unicode tables.
UNICODE_DATA = Path(__file__).resolve().parents[2] / "unicode" / "ucd" / "UnicodeData.txt.xz"


def converter(target, source):
    """A function from bytes in source to bytes in target, from the initial
    state and flushed, or None where iconv refuses."""
    descriptor = libc.iconv_open(target.encode(), source.encode())
    if descriptor in (None, ctypes.c_void_p(-1).value):
        sys.exit(f"iconv does not open {source} to {target}")

    def convert(data):
        libc.iconv(descriptor, None, None, None, None)
        source_buffer = ctypes.create_string_buffer(data, len(data))
        target_buffer = ctypes.create_string_buffer(64)
        in_at = ctypes.c_void_p(ctypes.addressof(source_buffer))
        in_left = ctypes.c_size_t(len(data))
        out_at = ctypes.c_void_p(ctypes.addressof(target_buffer))
        out_left = ctypes.c_size_t(64)
        refs = [ctypes.byref(x) for x in (in_at, in_left, out_at, out_left)]
        if libc.iconv(descriptor, *refs) == FAILED:
            return None
        if libc.iconv(descriptor, None, None, refs[2], refs[3]) == FAILED:
            return None
        return target_buffer.raw[:64 - out_left.value]

    return convert


def decoder(charset):
    convert = converter("UTF-16LE", charset)

    def decode(data):
        """The UTF-16 units of data from the initial state, or None."""
        out = convert(data)
        if out is None:
            return None
        return [int.from_bytes(out[i:i + 2], "little") for i in range(0, len(out), 2)]

    return decode


def encoder(charset):
    convert = converter(charset, "UTF-16LE")

    def encode(code_point):
        """The bytes iconv writes for a code point, or None."""
        return convert(chr(code_point).encode("utf-16-le", "surrogatepass"))

    return encode


def is_surrogate(unit):
    return 0xD800 <= unit <= 0xDFFF


def single(decode, byte):
    """The code point of a byte alone, or None: one unit that is no
    surrogate, and none below 0x80 of a high byte."""
    units = decode(bytes([byte]))
    if units is None or len(units) != 1 or is_surrogate(units[0]):
        return None
    if byte >= 0x80 and units[0] < 0x80:
        return None
    return units[0]


def read_back(decode, data):
    """The code points of data as the builds read them: each character the
    shortest run of bytes that makes one, none below 0x80 of a high byte;
    None when some byte starts none."""
    code_points = []
    at = 0
    while at < len(data):
        for run in range(1, min(4, len(data) - at) + 1):
            units = decode(data[at:at + run])
            if units is None:
                continue
            if len(units) == 1 and not is_surrogate(units[0]):
                code_point = units[0]
            elif len(units) == 2 and 0xD800 <= units[0] < 0xDC00 <= units[1] <= 0xDFFF:
                code_point = 0x10000 + ((units[0] - 0xD800) << 10) + units[1] - 0xDC00
            else:
                continue
            if code_point < 0x80 and max(data[at:at + run]) >= 0x80:
                return None
            code_points.append(code_point)
            at += run
            break
        else:
            return None
    return code_points


def read_unicode_data():
    """The canonical decomposition and combining class of each code point
    that has either."""
    decompositions, classes = {}, {}
    with lzma.open(UNICODE_DATA, "rt", encoding="utf-8") as data:
        for line in data:
            fields = line.split(";")
            code_point = int(fields[0], 16)
            if fields[3] != "0":
                classes[code_point] = int(fields[3])
            if fields[5] and not fields[5].startswith("<"):
                decompositions[code_point] = [int(x, 16) for x in fields[5].split()]
    return decompositions, classes


def canonical_decomposition(code_points, decompositions, classes):
    """The full canonical decomposition, marks in canonical order."""
    out = []

    def add(code_point):
        for part in decompositions.get(code_point, [code_point]):
            if part in decompositions:
                add(part)
            else:
                out.append(part)

    for code_point in code_points:
        add(code_point)
    # A stable sort of each run of marks by their combining class.
    at = 0
    while at < len(out):
        end = at
        while end < len(out) and classes.get(out[end], 0) != 0:
            end += 1
        out[at:end] = sorted(out[at:end], key=lambda c: classes[c])
        at = end + 1 if end == at else end
    return out


def pair_digest(decode, lead):
    """The pairs a lead byte starts: their number and an FNV-1a hash of
    each trail byte and code point, as tests/codepage_test.cpp takes it."""
    count, digest = 0, 0x811C9DC5
    for trail in range(256):
        units = decode(bytes([lead, trail]))
        if units is None or len(units) != 1 or is_surrogate(units[0]) or units[0] < 0x80:
            continue
        count += 1
        for value in (trail, units[0] & 0xFF, units[0] >> 8):
            digest = ((digest ^ value) * 0x01000193) & 0xFFFFFFFF
    return count, digest


def written(charset, decompositions, classes):
    """The bytes of each code point of the first plane that the code page
    writes, and among them the canonical equivalents."""
    encode, decode = encoder(charset), decoder(charset)
    out, equivalents = {}, {}
    for code_point in range(0x10000):
        if is_surrogate(code_point):
            continue
        data = encode(code_point)
        if data is None:
            continue
        back = read_back(decode, data)
        if back == [code_point]:
            out[code_point] = data
        elif back is not None and canonical_decomposition(
                back, decompositions, classes) == canonical_decomposition(
                    [code_point], decompositions, classes):
            out[code_point] = data
            equivalents[code_point] = data
    return out, equivalents


def written_digests(out):
    """For each block of 256 code points that has any written: the block,
    their number and an FNV-1a hash of each one's low byte, byte count and
    bytes."""
    blocks = []
    for block in range(256):
        count, digest = 0, 0x811C9DC5
        for code_point in range(block << 8, (block + 1) << 8):
            if code_point not in out:
                continue
            count += 1
            data = out[code_point]
            for value in bytes([code_point & 0xFF, len(data)]) + data:
                digest = ((digest ^ value) * 0x01000193) & 0xFFFFFFFF
        if count:
            blocks.append((block, count, digest))
    return blocks


def tables(entries, decompositions, classes):
    out = [
        "// SPDX-License-Identifier: MIT",
        "// Made by tests/codepages/make_tables.py from iconv and UnicodeData.txt; do not edit.",
        "// Each byte alone of every code page that both builds know: its code",
        "// point, 4 hexadecimal digits, or \"----\" for no character.",
        "#pragma once",
        "",
        "#include <cstddef>",
        "#include <cstdint>",
        "#include <iterator>",
        "",
        "namespace codepage_tables {",
        "",
        "struct single_bytes {",
        "    uint32_t number;",
        "    const char *bytes; // 256 groups of 4",
        "};",
        "",
        "inline constexpr single_bytes singles[] = {",
    ]
    pairs, blocks, equivalents = [], [], []
    for number, route, charset in entries:
        decode = decoder(charset)
        out.append(f"    {{{number},")
        groups = []
        for byte in range(256):
            code_point = single(decode, byte)
            groups.append("----" if code_point is None else f"{code_point:04X}")
        for row in range(0, 256, 16):
            out.append('     "' + "".join(groups[row:row + 16]) + '"')
        out[-1] += "},"
        if route == "double_byte":
            pairs.append((number, [pair_digest(decode, lead) for lead in range(0x80, 0x100)]))
        code_points, equivalent = written(charset, decompositions, classes)
        blocks.append((number, written_digests(code_points)))
        if equivalent:
            equivalents.append((number, equivalent))
    out += [
        "};",
        "",
        "// The pairs of bytes of the double-byte code pages: for each lead byte",
        "// from 0x80 on, how many trail bytes make a character with it, and an",
        "// FNV-1a hash of each such trail byte and its code point (low byte first).",
        "struct lead_pairs {",
        "    uint16_t count;",
        "    uint32_t digest;",
        "};",
        "",
        "struct double_bytes {",
        "    uint32_t number;",
        "    lead_pairs leads[128];",
        "};",
        "",
        "inline constexpr double_bytes doubles[] = {",
    ]
    for number, digests in pairs:
        out.append(f"    {{{number},")
        items = [f"{{{count}, 0x{digest:08X}u}}" for count, digest in digests]
        out.append("     {")
        for row in range(0, 128, 4):
            out.append("      " + ", ".join(items[row:row + 4]) + ",")
        out.append("     }},")
    out += [
        "};",
        "",
        "// The way out: of each code page, for each block of 256 code points of",
        "// the first plane of which it writes any (as themselves, or as a",
        "// canonical equivalent), the block, how many it writes and an FNV-1a",
        "// hash of each one's low byte, number of bytes and bytes.",
        "struct written_block {",
        "    uint8_t block;",
        "    uint16_t count;",
        "    uint32_t digest;",
        "};",
        "",
    ]
    for number, digests in blocks:
        out.append(f"inline constexpr written_block written_{number}[] = {{")
        for block, count, digest in digests:
            out.append(f"    {{0x{block:02X}, {count}, 0x{digest:08X}u}},")
        out.append("};")
    out += [
        "",
        "struct written_code_points {",
        "    uint32_t number;",
        "    const written_block *blocks;",
        "    std::size_t count;",
        "};",
        "",
        "inline constexpr written_code_points writes[] = {",
    ]
    for number, digests in blocks:
        out.append(f"    {{{number}, written_{number}, std::size(written_{number})}},")
    out += ["};", "", "} // namespace codepage_tables", ""]
    return out, equivalents


def equivalents_table(equivalents):
    out = [
        "// SPDX-License-Identifier: MIT",
        "// Made by tests/codepages/make_tables.py from iconv and UnicodeData.txt; do not edit.",
        "// The characters that a code page has no bytes for but writes as other",
        "// characters of it with the same canonical decomposition, which read back",
        "// as the same text in NFC: 1258's Vietnamese letters as a base letter and",
        "// a tone mark, 1255's presentation forms as a letter and its points. In",
        "// order of code point.",
        "#pragma once",
        "",
        "#include <cstddef>",
        "#include <cstdint>",
        "#include <iterator>",
        "",
        "namespace idna::platform {",
        "",
        "struct equivalent {",
        "    uint16_t code_point;",
        "    uint8_t size;",
        "    uint8_t bytes[3];",
        "};",
        "",
    ]
    for number, table in equivalents:
        out.append(f"inline constexpr equivalent equivalents_{number}[] = {{")
        for code_point in sorted(table):
            data = table[code_point]
            if len(data) > 3:
                sys.exit(f"U+{code_point:04X} takes {len(data)} bytes in {number}")
            listed = ", ".join(f"0x{b:02X}" for b in data)
            out.append(f"    {{0x{code_point:04X}, {len(data)}, {{{listed}}}}},")
        out.append("};")
    out += [
        "",
        "struct codepage_equivalents {",
        "    uint16_t number;",
        "    const equivalent *first;",
        "    std::size_t count;",
        "};",
        "",
        "inline constexpr codepage_equivalents equivalent_lists[] = {",
    ]
    for number, _ in equivalents:
        out.append(f"    {{{number}, equivalents_{number}, std::size(equivalents_{number})}},")
    out += ["};", "", "} // namespace idna::platform", ""]
    return out


def write_formatted(lines, path, place):
    """The lines through clang-format, with the style of their place in the
    tree, into path."""
    formatted = subprocess.run(["clang-format", f"--assume-filename={place}"],
                               input="\n".join(lines), capture_output=True, text=True,
                               check=True).stdout
    with open(path, "w") as out:
        out.write(formatted)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--output", help="folder for both files (default: their places)")
    arguments = parser.parse_args()
    entries = re.findall(r'\{(\d+), codepage_route::(\w+), "([^"]+)"',
                         open("platform/posix/codepages.h").read())
    decompositions, classes = read_unicode_data()
    test_tables, equivalents = tables(entries, decompositions, classes)
    places = {"tests/codepages/tables.h": test_tables,
              "platform/equivalents_table.h": equivalents_table(equivalents)}
    for place, lines in places.items():
        path = place if arguments.output is None else os.path.join(arguments.output,
                                                                  os.path.basename(place))
        write_formatted(lines, path, place)


main()
