#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the idna command's transcripts in the documentation and fails on
any line that the program no longer prints:

    check_transcripts.py --bin DIR FILE...

A transcript is a code block of "$ command" lines, each followed by what
it prints (standard error and output as a terminal shows them, so that a
message comes before the buffered output). Each command that runs the
idna program and needs no name server (no -r) runs in bash in a UTF-8
locale, with DIR first on the PATH, and its output must be the lines that
follow it, trailing empty lines aside."""

import argparse
import os
import re
import subprocess
import sys


def transcripts(path):
    """(line number, command, expected output lines) of each command."""
    block = False
    command = None
    for number, line in enumerate(open(path, encoding="utf-8").read().splitlines(), 1):
        if line.startswith("```"):
            if command:
                yield command
            block, command = not block, None
            continue
        if not block:
            continue
        if line.startswith("$ "):
            if command:
                yield command
            command = (number, line[2:], [])
        elif command:
            command[2].append(line)


def checked(command):
    words = re.split(r"[\s|]+", command)
    return "idna" in words and "-r" not in words and not any(
        w.startswith("--resolve") for w in words)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the folder of the built idna program")
    parser.add_argument("files", nargs="+")
    options = parser.parse_args()
    environment = dict(os.environ, LC_ALL="C.UTF-8",
                       PATH=os.path.abspath(options.bin) + os.pathsep + os.environ["PATH"])
    faults = []
    count = 0
    for path in options.files:
        for number, command, expected in transcripts(path):
            if not checked(command):
                continue
            count += 1
            result = subprocess.run(["bash", "-c", "{ " + command + "\n} 2>&1"], env=environment,
                                    stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
            got = result.stdout.decode("utf-8", "replace").splitlines()
            while got and not got[-1]:
                got.pop()
            while expected and not expected[-1]:
                expected.pop()
            if got != expected:
                faults.append(f"{path}:{number}: $ {command}\n  expected {expected}\n"
                              f"  printed  {got}")
    for fault in faults:
        print(fault)
    print(f"{count} transcripts, {len(faults)} differ")
    if count == 0:
        print("no transcript of the idna command found")
        return 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
