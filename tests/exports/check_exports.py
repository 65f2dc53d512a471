#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Fails when the shared library exports anything but the public names.

The public names are those the public headers declare, each with the
marker IDNA_API (functions) or IDNA_DATA (variables). The shared library must
export exactly those of them that the library defines (the static
library's symbols tell which: a name declared before its implementation
exists is not asked for), and nothing else. The exports are the dynamic
symbol table of an ELF shared library (nm -D) or the export table of a DLL
(objdump -p). An ELF library must also carry the SONAME lib<name>.so.<major>,
define the version nodes of its version script and no others, put each
export in the node that the script gives it (the node that names it), and
its version script must list by name every public name that the library
defines and no other name.
"""

import argparse
import fnmatch
import re
import subprocess
import sys
from pathlib import Path

MARKERS = re.compile(r"\b(IDNA_API|IDNA_DATA)\b")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")


def public_names(header):
    """Names of the declarations of one header; each must carry a marker."""
    text = Path(header).read_text()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    text = re.sub(r"^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", " ", text, flags=re.M)
    text = re.sub(r'extern\s+"C"\s*\{', " ", text)
    # The members of a struct, union or enum defined there declare no symbol.
    text = re.sub(r"\b((?:struct|union|enum)\s+\w+)\s*\{[^{}]*\}", r"\1", text)
    names = set()
    for declaration in text.split(";"):
        declaration = declaration.strip().lstrip("}").strip()
        # Type definitions and declarations of types declare no symbol.
        if not declaration or "{" in declaration or declaration.startswith("typedef") or (
                "(" not in declaration and re.fullmatch(r"(struct|union|enum)\s+\w+", declaration)):
            continue
        head = declaration.split("(", 1)[0]
        name = IDENTIFIER.findall(head)[-1]
        if not MARKERS.search(head):
            sys.exit(f"{header}: {name} is declared without IDNA_API or IDNA_DATA")
        names.add(name)
    return names


def mapped_names(map_file):
    """The names that the global: parts of a version script list."""
    text = re.sub(r"/\*.*?\*/", " ", Path(map_file).read_text(), flags=re.S)
    names = set()
    for part in re.findall(r"global:(.*?)(?:local:|\})", text, flags=re.S):
        names.update(entry.strip() for entry in part.split(";") if entry.strip())
    return names


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def defined_in_archive(nm, archive, prefix):
    """Global symbols the static library defines, without the C prefix."""
    names = set()
    for line in run(nm, "-g", "--defined-only", archive).splitlines():
        parts = line.split()
        if len(parts) == 3:
            name = parts[2]
            names.add(name[len(prefix):] if prefix and name.startswith(prefix) else name)
    return names


def exported_elf(nm, library):
    """The dynamic symbols as {name: version node or None}, and the nodes
    the library defines (nm shows each as an absolute symbol of its own)."""
    symbols, nodes = {}, set()
    for line in run(nm, "-D", "--defined-only", library).splitlines():
        parts = line.split()
        if not parts:
            continue
        name, _, version = parts[-1].partition("@")
        if parts[-2] == "A" and not version:
            nodes.add(name)
            continue
        symbols[name] = version.lstrip("@") or None
    return symbols, nodes


def version_nodes(script):
    """The nodes of a version script in their order, each as (name, its
    global entries)."""
    text = re.sub(r"/\*.*?\*/", " ", Path(script).read_text(), flags=re.S)
    nodes = []
    for name, body in re.findall(r"([\w.]+)\s*\{(.*?)\}\s*[\w.]*\s*;", text, flags=re.S):
        scope, entries = None, []
        for entry in (e.strip() for e in body.split(";")):
            heading = re.match(r"(global|local)\s*:\s*", entry)
            if heading:
                scope, entry = heading.group(1), entry[heading.end():].strip()
            if entry and scope == "global":
                entries.append(entry)
        nodes.append((name, entries))
    return nodes


def node_of(name, nodes):
    """The node a version script puts an exported name in, or None."""
    for node, entries in nodes:
        if name in entries:
            return node
    for node, entries in nodes:
        if any(fnmatch.fnmatchcase(name, entry) for entry in entries):
            return node
    return None


def exported_pe(objdump, library):
    table = run(objdump, "-p", library).split("[Ordinal/Name Pointer] Table", 1)
    if len(table) != 2:
        return set()
    names = set()
    for line in table[1].splitlines()[1:]:
        entry = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
        if not entry:
            break
        names.add(entry.group(1))
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--header", action="append", required=True)
    parser.add_argument("--archive", required=True, help="the static library")
    parser.add_argument("--shared", required=True, help="the shared library (.so or .dll)")
    parser.add_argument("--nm", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--soname", help="the SONAME an ELF library must carry")
    parser.add_argument("--version-script",
                        help="the version script whose nodes the exports of an ELF library carry")
    options = parser.parse_args()

    public = set().union(*(public_names(h) for h in options.header))
    pe = options.shared.lower().endswith(".dll")
    # 32-bit Windows puts an underscore before each C name.
    prefix = "_" if pe and "i386" in run(options.objdump, "-f", options.archive) else ""
    defined = defined_in_archive(options.nm, options.archive, prefix)
    expected = public & defined
    faults = []
    if pe:
        exported = exported_pe(options.objdump, options.shared)
    else:
        versions, nodes = exported_elf(options.nm, options.shared)
        exported = set(versions)
        if options.version_script:
            script = version_nodes(options.version_script)
            wanted = {node for node, _ in script}
            if not wanted:
                faults.append(f"{options.version_script} defines no version node")
            if nodes != wanted:
                faults.append(f"version nodes {' '.join(sorted(nodes)) or 'none'}, "
                              f"expected {' '.join(sorted(wanted))}")
            misplaced = sorted(name for name, version in versions.items()
                               if version != node_of(name, script))
            if misplaced:
                faults.append("exported in the wrong node: " + " ".join(
                    f"{name}@{versions[name] or '(none)'}, expected "
                    f"{node_of(name, script) or '(none)'}" for name in misplaced))

    if options.version_script and not pe:
        mapped = mapped_names(options.version_script)
        if any(set(name) & set("*?[") for name in mapped):
            faults.append(f"{options.version_script} exports by pattern: " +
                          " ".join(sorted(n for n in mapped if set(n) & set("*?["))))
        if mapped - public:
            faults.append(f"listed in {options.version_script} but not public: " +
                          " ".join(sorted(mapped - public)))
        if expected - mapped:
            faults.append(f"public and defined but not listed in {options.version_script}: " +
                          " ".join(sorted(expected - mapped)))

    if not expected:
        faults.append("the static library defines none of the public names")
    if exported - public:
        faults.append("exported but not public: " + " ".join(sorted(exported - public)))
    if expected - exported:
        faults.append("public and defined but not exported: " +
                      " ".join(sorted(expected - exported)))
    if options.soname and not pe:
        soname = re.search(r"SONAME\s+(\S+)", run(options.objdump, "-p", options.shared))
        if not soname or soname.group(1) != options.soname:
            faults.append(f"SONAME {soname.group(1) if soname else None}, "
                          f"expected {options.soname}")
    print(f"{len(exported)} exported: " + " ".join(sorted(exported)))
    print("declared, not defined yet: " + (" ".join(sorted(public - defined)) or "none"))
    for fault in faults:
        print("FAULT: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
