#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compares the codec with the reference in rfc3492.py over random cases.

usage: differential.py DRIVER [CASES]

DRIVER is the codec_driver program. CASES (default 10000) cases of each
direction are drawn: with and without case flags, at capacities around the
exact need, and with inputs that push the arithmetic towards 2^32 - 1. The
seed is random unless PUNYCODE_DIFF_SEED is set; it is printed, and with it
a failing run can be repeated.
"""

import os
import random
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rfc3492 as ref  # noqa: E402

MAXINT = ref.MAXINT
UNBOUNDED = 1 << 20


def code_point(rng):
    kind = rng.random()
    if kind < 0.35:
        return rng.choice(b"abcxyzABCXYZ019-.\x00\x1f\x7f")
    if kind < 0.45:
        return rng.randrange(0x80)
    if kind < 0.65:
        return rng.randrange(0x80, 0x250)
    if kind < 0.80:
        return rng.randrange(0x80, 0x10000)
    if kind < 0.90:
        return rng.randrange(0x10000, 0x110000)
    if kind < 0.95:
        return rng.randrange(0x110000, MAXINT + 1)
    return MAXINT - rng.randrange(4)


def code_points(rng):
    shape = rng.random()
    if shape < 0.05:
        return []
    if shape < 0.15:
        # Few distinct values, many repeats: long runs of small deltas.
        pool = [code_point(rng) for _ in range(rng.randint(1, 4))]
        return [rng.choice(pool) for _ in range(rng.randint(1, 120))]
    if shape < 0.30:
        # Large values spread over a long input: delta near 2^32.
        count = rng.randint(2, 200)
        top = MAXINT // count
        return [rng.randrange(max(0x80, top - 3 * count), top + 3 * count) for _ in range(count)]
    if shape < 0.35:
        return [0x80] * rng.randint(0, 3) + [MAXINT] * rng.randint(1, 3)
    return [code_point(rng) for _ in range(rng.randint(1, 40))]


def flags_for(rng, count):
    if rng.random() < 0.4:
        return None
    return [rng.choice((0, 0, 1, 2, 255)) for _ in range(count)]


def capacity_near(rng, need, ceiling):
    choice = rng.random()
    if choice < 0.3:
        return need
    if choice < 0.5:
        return max(need - 1, 0)
    if choice < 0.6:
        return need + 1
    if choice < 0.7:
        return 0
    return rng.randint(0, ceiling)


def encode_case(rng):
    points = code_points(rng)
    flags = flags_for(rng, len(points))
    status, out = ref.encode(points, flags, UNBOUNDED)
    need = len(out) if status == ref.SUCCESS else 2 * len(points)
    return points, flags, capacity_near(rng, need, need + 8)


def recase(rng, text):
    return bytes(c ^ 0x20 if (ref.is_lower(c) or ref.is_upper(c)) and rng.random() < 0.3 else c
                 for c in text)


def text(rng):
    shape = rng.random()
    if shape < 0.45:
        points = code_points(rng)
        status, out = ref.encode(points, flags_for(rng, len(points)), UNBOUNDED)
        encoded = bytes(out)
        if rng.random() < 0.5:
            encoded = recase(rng, encoded)
        if encoded and rng.random() < 0.3:
            # One character changed, dropped or added.
            at = rng.randrange(len(encoded))
            edit = rng.random()
            if edit < 0.4:
                encoded = encoded[:at] + bytes([rng.choice(b"a9z-A\xe9")]) + encoded[at + 1:]
            elif edit < 0.7:
                encoded = encoded[:at] + encoded[at + 1:]
            else:
                encoded = encoded[:at] + bytes([rng.choice(b"a9-")]) + encoded[at:]
        return encoded
    if shape < 0.60:
        # Numbers with many high digits: weights and values near 2^32.
        head = bytes(rng.choice(b"abc-") for _ in range(rng.randint(0, 3)))
        return head + bytes(rng.choice(b"9z0ywx") for _ in range(rng.randint(1, 12)))
    if shape < 0.70:
        # Numbers of 5 to 9 digits of any value, near where i passes 2^32.
        digits = b"abcdefghijklmnopqrstuvwxyz0123456789"
        return bytes(rng.choice(digits) for _ in range(rng.randint(5, 9)))
    if shape < 0.75:
        return rng.choice([b"ww902716a", b"ww902716b", b"xw902716a", b"99999999", b"9999999"])
    alphabet = b"abkz019-ABZ" + bytes([rng.randrange(256)])
    return bytes(rng.choice(alphabet) for _ in range(rng.randint(0, 30)))


def decode_case(rng):
    data = text(rng)
    flagged = rng.random() < 0.6
    status, result = ref.decode(data, len(data))
    need = len(result[0]) if status == ref.SUCCESS else len(data)
    if rng.random() < 0.05:
        return data, flagged, MAXINT
    return data, flagged, capacity_near(rng, need, len(data) + 4)


def encode_line(case):
    points, flags, capacity = case
    fields = ["E", capacity, 0 if flags is None else 1, len(points)] + points + (flags or [])
    return " ".join(map(str, fields))


def decode_line(case):
    data, flagged, capacity = case
    return f"D {capacity} {int(flagged)} x{data.hex()}"


def check_encode(case, answer):
    points, flags, capacity = case
    status, length, written, intact = answer.split()
    want_status, want_out = ref.encode(points, flags, capacity)
    want_length = len(want_out) if want_status == ref.SUCCESS else capacity
    problems = []
    if int(status) != want_status:
        problems.append(f"status {status}, reference {want_status}")
    if int(length) != want_length:
        problems.append(f"length {length}, reference {want_length}")
    if written[1:] != bytes(want_out).hex():
        problems.append(f"output {bytes.fromhex(written[1:])!r}, reference {bytes(want_out)!r}")
    if intact != "1":
        problems.append("wrote past the capacity")
    return problems


def check_decode(case, answer):
    data, flagged, capacity = case
    status, length, points, flags, intact = answer.split()
    want_status, result = ref.decode(data, capacity)
    problems = []
    if int(status) != want_status:
        problems.append(f"status {status}, reference {want_status}")
    if want_status == ref.SUCCESS and int(status) == want_status:
        want_points, want_flags = result
        if int(length) != len(want_points):
            problems.append(f"length {length}, reference {len(want_points)}")
        if points[1:] != ",".join(f"{p:x}" for p in want_points):
            problems.append(f"code points {points[1:]}, reference {want_points}")
        if flagged and flags[1:] != "".join(map(str, want_flags)):
            problems.append(f"flags {flags[1:]}, reference {want_flags}")
    elif want_status != ref.SUCCESS and int(length) != capacity:
        problems.append(f"length {length} after a failure, capacity {capacity}")
    if intact != "1":
        problems.append("wrote past the capacity or the input's length")
    return problems


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    seed = int(os.environ.get("PUNYCODE_DIFF_SEED", random.SystemRandom().randrange(2**32)))
    print(f"seed {seed} (set PUNYCODE_DIFF_SEED={seed} to repeat)")
    rng = random.Random(seed)

    cases = [("encode", encode_case(rng)) for _ in range(count)]
    cases += [("decode", decode_case(rng)) for _ in range(count)]
    lines = [encode_line(c) if kind == "encode" else decode_line(c) for kind, c in cases]
    run = subprocess.run([sys.argv[1]], input="\n".join(lines) + "\n", capture_output=True,
                         text=True, check=False)
    if run.returncode != 0:
        sys.exit(f"driver failed with status {run.returncode}:\n{run.stderr}")
    answers = run.stdout.splitlines()
    if len(answers) != len(cases):
        sys.exit(f"driver answered {len(answers)} of {len(cases)} cases")

    failures = 0
    tally = {}
    for (kind, case), line, answer in zip(cases, lines, answers):
        check = check_encode if kind == "encode" else check_decode
        problems = check(case, answer)
        status = answer.split()[0]
        tally[(kind, status)] = tally.get((kind, status), 0) + 1
        if problems:
            failures += 1
            if failures <= 10:
                print(f"MISMATCH {line}\n  codec: {answer}\n  " + "\n  ".join(problems))
    names = {"0": "success", "1": "bad input", "2": "big output", "3": "overflow"}
    for kind in ("encode", "decode"):
        parts = ", ".join(f"{names.get(s, s)} {n}" for (k, s), n in sorted(tally.items())
                          if k == kind)
        print(f"{kind}: {parts}")
    print(f"{len(cases) - failures} passed, {failures} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
