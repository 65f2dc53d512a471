#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Decompresses the tree's Unicode data files for the tests:

    unpack.py SOURCE_DIR TARGET_DIR

writes every SOURCE_DIR/**/NAME.xz as TARGET_DIR/**/NAME, the folders as
they are, so that the tests read the files as Unicode publishes them."""

import lzma
import sys
from pathlib import Path


def main():
    source, target = (Path(argument) for argument in sys.argv[1:3])
    files = sorted(source.rglob("*.xz"))
    if not files:
        sys.exit(f"unpack.py: no .xz data files under {source}")
    for path in files:
        out = target / path.relative_to(source).with_suffix("")
        out.parent.mkdir(parents=True, exist_ok=True)
        try:
            out.write_bytes(lzma.decompress(path.read_bytes()))
        except (OSError, lzma.LZMAError) as error:
            sys.exit(f"unpack.py: cannot decompress {path}: {error}")


if __name__ == "__main__":
    main()
