# SPDX-License-Identifier: MIT
"""RFC 3492 Punycode, written from the RFC's procedures as a reference.

Kept deliberately plain: Python's unbounded integers carry every value, and
each place where the RFC says "fail on overflow" compares the exact result
with MAXINT (2^32 - 1) instead of testing by division. Lengths are bounded
by a capacity and reported with the same four status codes as the codec:
SUCCESS, BAD_INPUT, BIG_OUTPUT, OVERFLOW.

encode() and decode() return (status, result); on failure the result is what
had been written before the failure (decode: None).
"""

SUCCESS, BAD_INPUT, BIG_OUTPUT, OVERFLOW = 0, 1, 2, 3

MAXINT = 2**32 - 1

BASE, TMIN, TMAX, SKEW, DAMP = 36, 1, 26, 38, 700
INITIAL_BIAS, INITIAL_N = 72, 128
DELIMITER = ord("-")


def adapt(delta, numpoints, firsttime):
    """Section 6.1."""
    delta = delta // DAMP if firsttime else delta // 2
    delta += delta // numpoints
    k = 0
    while delta > ((BASE - TMIN) * TMAX) // 2:
        delta //= BASE - TMIN
        k += BASE
    return k + ((BASE - TMIN + 1) * delta) // (delta + SKEW)


def threshold(k, bias):
    if k <= bias:
        return TMIN
    if k >= bias + TMAX:
        return TMAX
    return k - bias


def is_upper(c):
    return ord("A") <= c <= ord("Z")


def is_lower(c):
    return ord("a") <= c <= ord("z")


def digit_char(d, upper):
    """Section 5: 0..25 are a..z, 26..35 are 0..9; upper case on request."""
    if d < 26:
        return ord("A" if upper else "a") + d
    return ord("0") + d - 26


def digit_value(c):
    if ord("0") <= c <= ord("9"):
        return c - ord("0") + 26
    if is_upper(c):
        return c - ord("A")
    if is_lower(c):
        return c - ord("a")
    return None


def basic_char(c, flag):
    """Appendix A: a basic letter in the case its flag chooses."""
    if flag is None:
        return c
    if is_lower(c) and flag:
        return c - 32
    if is_upper(c) and not flag:
        return c + 32
    return c


def encode(code_points, flags, capacity):
    """Section 6.3. flags: None, or one truthy/falsy value per code point."""
    out = []
    for j, c in enumerate(code_points):
        if c < 0x80:
            if capacity - len(out) < 2:  # the delimiter needs a place too
                return BIG_OUTPUT, out
            out.append(basic_char(c, None if flags is None else flags[j]))
    h = b = len(out)
    if b > 0:
        out.append(DELIMITER)

    n, delta, bias = INITIAL_N, 0, INITIAL_BIAS
    while h < len(code_points):
        m = min(c for c in code_points if c >= n)
        delta += (m - n) * (h + 1)
        if delta > MAXINT:
            return OVERFLOW, out
        n = m
        for j, c in enumerate(code_points):
            if c < n:
                delta += 1
                if delta > MAXINT:
                    return OVERFLOW, out
            if c == n:
                q = delta
                k = BASE
                while True:
                    if len(out) >= capacity:
                        return BIG_OUTPUT, out
                    t = threshold(k, bias)
                    if q < t:
                        break
                    out.append(digit_char(t + (q - t) % (BASE - t), False))
                    q = (q - t) // (BASE - t)
                    k += BASE
                out.append(digit_char(q, flags is not None and bool(flags[j])))
                bias = adapt(delta, h + 1, h == b)
                delta = 0
                h += 1
        # No test here: n only passes MAXINT once every code point is done.
        delta = (delta + 1) & MAXINT
        n = (n + 1) & MAXINT
    return SUCCESS, out


def decode(text, capacity):
    """Section 6.2. text: bytes. Returns (status, (code points, flags))."""
    b = 0
    for j, c in enumerate(text):
        if c == DELIMITER:
            b = j
    if b > capacity:
        return BIG_OUTPUT, None
    output, flags = [], []
    for c in text[:b]:
        if c >= 0x80:
            return BAD_INPUT, None
        output.append(c)
        flags.append(1 if is_upper(c) else 0)

    n, i, bias = INITIAL_N, 0, INITIAL_BIAS
    pos = b + 1 if b > 0 else 0
    while pos < len(text):
        oldi, w, k = i, 1, BASE
        while True:
            if pos >= len(text):
                return BAD_INPUT, None
            c = text[pos]
            pos += 1
            digit = digit_value(c)
            if digit is None:
                return BAD_INPUT, None
            i += digit * w
            if i > MAXINT:
                return OVERFLOW, None
            t = threshold(k, bias)
            if digit < t:
                break
            w *= BASE - t
            if w > MAXINT:
                return OVERFLOW, None
            k += BASE
        bias = adapt(i - oldi, len(output) + 1, oldi == 0)
        n += i // (len(output) + 1)
        if n > MAXINT:
            return OVERFLOW, None
        i %= len(output) + 1
        if len(output) >= capacity:
            return BIG_OUTPUT, None
        output.insert(i, n)
        flags.insert(i, 1 if is_upper(c) else 0)
        i += 1
    return SUCCESS, (output, flags)
