#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Decompresses a .bz2 data file for the tests: unpack.py SOURCE.bz2 TARGET."""

import bz2
import sys


def main():
    source, target = sys.argv[1:3]
    try:
        with bz2.open(source, "rb") as compressed:
            data = compressed.read()
    except OSError as error:
        sys.exit(f"cannot read {source}: {error.strerror or error}; it comes from the Debian "
                 "package unicode-data (scripts/install-deps installs it)")
    with open(target, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
