#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes tests/codepages/tables.h: what each byte alone is in every code
page that both builds know, and of the double-byte code pages a digest of
the pairs each lead byte starts, as iconv tells them (the tables of the
POSIX build are built from iconv's answers; the Windows build must give the
same). Run it on Linux with glibc's iconv, from the top of the tree:

    tests/codepages/make_tables.py > tests/codepages/tables.h
    clang-format -i tests/codepages/tables.h
"""
import ctypes
import errno
import re
import sys

libc = ctypes.CDLL("libc.so.6", use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 4
FAILED = ctypes.c_size_t(-1).value


def decoder(charset):
    descriptor = libc.iconv_open(b"UTF-16LE", charset.encode())
    if descriptor in (None, ctypes.c_void_p(-1).value):
        sys.exit(f"iconv does not open {charset}")

    def decode(data):
        """The UTF-16 units of data from the initial state, or None."""
        libc.iconv(descriptor, None, None, None, None)
        source = ctypes.create_string_buffer(data, len(data))
        target = ctypes.create_string_buffer(64)
        in_at = ctypes.c_void_p(ctypes.addressof(source))
        in_left = ctypes.c_size_t(len(data))
        out_at = ctypes.c_void_p(ctypes.addressof(target))
        out_left = ctypes.c_size_t(64)
        refs = [ctypes.byref(x) for x in (in_at, in_left, out_at, out_left)]
        if libc.iconv(descriptor, *refs) == FAILED:
            return None
        if libc.iconv(descriptor, None, None, refs[2], refs[3]) == FAILED:
            return None
        size = 64 - out_left.value
        return [int.from_bytes(target.raw[i:i + 2], "little") for i in range(0, size, 2)]

    return decode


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


def pair_digest(decode, lead):
    """The pairs a lead byte starts: their number and an FNV-1a hash of
    each trail byte and code point, as tests/platform_test.cpp takes it."""
    count, digest = 0, 0x811C9DC5
    for trail in range(256):
        units = decode(bytes([lead, trail]))
        if units is None or len(units) != 1 or is_surrogate(units[0]) or units[0] < 0x80:
            continue
        count += 1
        for value in (trail, units[0] & 0xFF, units[0] >> 8):
            digest = ((digest ^ value) * 0x01000193) & 0xFFFFFFFF
    return count, digest


def main():
    entries = re.findall(r'\{(\d+), codepage_route::(\w+), "([^"]+)"',
                         open("platform/posix/codepages.h").read())
    out = [
        "// SPDX-License-Identifier: MIT",
        "// Made by tests/codepages/make_tables.py from iconv's answers; do not edit.",
        "// Each byte alone of every code page that both builds know: its code",
        "// point, 4 hexadecimal digits, or \"----\" for no character.",
        "#pragma once",
        "",
        "#include <cstdint>",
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
    pairs = []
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
    out += ["};", "", "} // namespace codepage_tables", ""]
    sys.stdout.write("\n".join(out))


main()
