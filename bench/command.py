#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times the idna command over a generated input of host names, to ACE and
back, in code pages 65001 and 1252, in one thread (-j 1) against the
library's own time per conversion of the same names (convert_rate) and in
several (-j THREADS, default 8) against one thread, and compares the
command's peak memory for a short and a ten times longer input.

    bench/command.py [--build build/bench] [--lines 1000000] [--long 10000000]
                     [--threads 8] [--runs 3]

The names come from the Public Suffix List: each is one IDN label of the
list followed by one of its rules (IDN or ASCII), so that every name has a
label to encode; in 1252 only those that 1252 can write. The ACE output of
the command is the input of the way back, which must give the names again;
the output in threads must be that of one thread, byte for byte.
"""

import argparse
import filecmp
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_corpus import rules  # noqa: E402

PSL = "/usr/share/publicsuffix/public_suffix_list.dat"
TIME = "/usr/bin/time"  # GNU time, Debian's package time


def writable(text, codec):
    try:
        text.encode(codec)
        return True
    except UnicodeEncodeError:
        return False


def make_input(path, count, codec):
    found = sorted(set(rules(PSL)))
    found = [r for r in found if writable(r, codec)]
    labels = sorted({label for rule in found for label in rule.split(".") if not label.isascii()})
    lines = []
    with open(path, "wb") as out:
        for i in range(count):
            # Varied: the label and the rule advance at rates without a
            # common factor, so the list does not repeat for len*len lines.
            name = labels[i % len(labels)] + "." + found[(i * 7919) % len(found)]
            lines.append(name.encode(codec) + b"\n")
            if len(lines) == 65536:
                out.writelines(lines)
                lines.clear()
        out.writelines(lines)


def run_command(command, source, target, runs):
    """The fastest of runs runs: wall time in seconds, and the peak resident
    memory in KiB as GNU time measures it (a small parent, so that what the
    child inherits before its exec does not count)."""
    best, peak = None, 0
    with tempfile.NamedTemporaryFile() as report:
        for _ in range(runs):
            with open(source, "rb") as stdin, open(target, "wb") as stdout:
                start = time.perf_counter()
                status = subprocess.run([TIME, "-f", "%M", "-o", report.name] + command,
                                        stdin=stdin, stdout=stdout).returncode
                took = time.perf_counter() - start
            if status != 0:
                sys.exit(f"{' '.join(command)} < {source}: status {status}")
            best = took if best is None else min(best, took)
            peak = max(peak, int(Path(report.name).read_text().split()[-1]))
    return best, peak


def library_time(rate, direction, code_page, source):
    out = subprocess.run([rate, direction, str(code_page), source], capture_output=True,
                         text=True, check=True).stdout.split()
    if out[2] != "0":
        sys.exit(f"convert_rate: {out[2]} names of {source} fail")
    return float(out[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, default=Path("build/bench"))
    parser.add_argument("--lines", type=int, default=1_000_000)
    parser.add_argument("--long", type=int, default=10_000_000)
    parser.add_argument("--runs", type=int, default=3, help="runs of each command; the fastest counts")
    parser.add_argument("--threads", type=int, default=8, help="the -j of the runs in threads")
    options = parser.parse_args()
    command = options.build / "programs" / "idna"
    rate = options.build / "bench" / "convert_rate"
    for path, package in ((PSL, "publicsuffix"), (TIME, "time")):
        if not Path(path).exists():
            sys.exit(f"{path} is missing: install Debian's package {package}")

    rows = []
    with tempfile.TemporaryDirectory(prefix="idna-bench-") as scratch:
        scratch = Path(scratch)
        for code_page, codec in ((65001, "utf-8"), (1252, "cp1252")):
            for count in (options.lines, options.long):
                local, ace, back = (scratch / f"{code_page}-{count}.{x}"
                                    for x in ("local", "ace", "back"))
                make_input(local, count, codec)
                threaded = scratch / "threaded"
                for direction, source, target in (("to", local, ace), ("from", ace, back)):
                    # The conversion without UTS #46 processing, the work that
                    # convert_rate times.
                    flags = ["--exact", "-a" if direction == "to" else "-f", "-c", str(code_page)]
                    took, peak = run_command([str(command), "-j", "1"] + flags, source, target,
                                             options.runs)
                    took_threads, peak_threads = run_command(
                        [str(command), "-j", str(options.threads)] + flags, source, threaded,
                        options.runs)
                    if not filecmp.cmp(target, threaded, shallow=False):
                        sys.exit(f"{code_page} {direction} ACE: -j {options.threads} does not "
                                 "write what -j 1 writes")
                    library = library_time(str(rate), direction, code_page, str(source)) \
                        if count == options.lines else None
                    rows.append((direction, code_page, count, took, peak, library, took_threads,
                                 peak_threads))
                threaded.unlink()
                if not filecmp.cmp(local, back, shallow=False):
                    sys.exit(f"{code_page}: the way back does not give the names again")
                for path in (local, ace, back):
                    path.unlink()

    threads = options.threads
    print(f"{'direction':9} {'cp':>5} {'lines':>10} {'names/s':>10} {'ns/name':>8} "
          f"{'library':>8} {'ratio':>6} {'peak KiB':>9} {f'-j {threads} names/s':>15} "
          f"{f'{threads}/1':>6} {f'-j {threads} KiB':>11}")
    for direction, code_page, count, took, peak, library, took_threads, peak_threads in rows:
        per_name = took * 1e9 / count
        library_text = f"{library:8.1f}" if library else f"{'':8}"
        ratio = f"{per_name / library:6.2f}" if library else f"{'':6}"
        print(f"{direction + ' ACE':9} {code_page:5} {count:10} {count / took:10.0f} "
              f"{per_name:8.1f} {library_text} {ratio} {peak:9} {count / took_threads:15.0f} "
              f"{took / took_threads:6.2f} {peak_threads:11}")
    print(f"peak memory, {options.long} lines against {options.lines}, -j 1 and -j {threads}:")
    for short in (r for r in rows if r[2] == options.lines):
        long = next(r for r in rows if r[:2] == short[:2] and r[2] == options.long)
        print(f"  {short[0]} ACE {short[1]}: {short[4]} KiB, {long[4]} KiB "
              f"({(long[4] - short[4]) * 100 / short[4]:+.1f}%); {short[7]} KiB, {long[7]} KiB "
              f"({(long[7] - short[7]) * 100 / short[7]:+.1f}%)")


if __name__ == "__main__":
    main()
