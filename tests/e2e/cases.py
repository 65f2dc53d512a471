# SPDX-License-Identifier: MIT
"""The table of end-to-end cases and the DNS records they run against.

A case: program, arguments, code page (the locale's, in which operands,
standard input and output are written), expected standard output exactly,
expected exit status, and, where the program's own message matters, standard
error exactly; standard input when the program reads it. Texts are written
in the code page; bytes are taken as they are. In expected output "@: "
stands for a trace prefix, {argv0} for the program path as the program sees
it, {oem} and {acp_name} for what the platform reports for the code page,
{no_translation} for the system's words for a character that a code page
cannot convert.
"""

from typing import NamedTuple


class Case(NamedTuple):
    program: str
    args: list
    code_page: int
    stdout: str
    status: int
    stderr: str = None
    needs_resolver: bool = True
    nameless: bool = False  # reverse lookups answer with an entry without a name
    stdin: object = None  # str or bytes; None: no standard input
    windows_only: bool = False  # the operands come from Windows's wide command line
    terminal: bool = False  # standard error is a terminal; progress lines are checked, then dropped
    stdout_to: str = None  # "full": standard output is /dev/full; "closed": it is closed
    stdout_among: bool = False  # stdout holds the expected lines in their order, among others
    stderr_as: list = None  # standard error and status are those of a run with these arguments
    native_only: str = None  # why the Windows build does not run the case


# Addresses are documentation ones and never leave the namespace.
RECORDS = {  # ACE name -> address, as A and PTR records
    "plain.example": "192.0.2.1",
    "xn--bcher-kva.example": "192.0.2.2",  # bücher
    "xn--e1afmkfd.example": "192.0.2.3",  # пример
    "xn--hxargifdar.example": "192.0.2.4",  # ελληνικά
    "xn--r8jz45g.example": "192.0.2.5",  # 例え
    "xn--mnchen-3ya.xn--caf-dma.example": "192.0.2.6",  # münchen.café
    "a" * 60 + "." + "b" * 50 + ".example": "192.0.2.7",  # 119 bytes
    "xn--fsq" + "a" * 49 + ".example": "192.0.2.8",  # 例 * 50
    "xn--x.example": "192.0.2.9",  # Punycode that does not decode
    "ex.xn--fsq" + "a" * 31: "192.0.2.10",  # ex. and 例 * 32
    "ex.xn--fsq" + "a" * 47: "192.0.2.11",  # ex. and 例 * 48
    "xn--e1afmkfd.xn--hxargifdar.xn--r8jz45g": "192.0.2.12",  # пример.ελληνικά.例え
    "xn--xy-lca.example": "192.0.2.13",  # a terminal's CSI (U+009B) and xy
}
# 192.0.2.99 has no name; every other name is unknown.

# Names of the lookups of both address families (lookup_test.cpp): an A
# record, an AAAA record or both, each address with its PTR record.
DUAL_STACK = {
    "four.example": "192.0.2.20",
    "six.example": "2001:db8::21",
    "both.example": "192.0.2.22,2001:db8::22",
    "xn--caf-dma.example": "192.0.2.23,2001:db8::23",  # café
}

# Names under SERVFAIL_DOMAIN are answered by a second server, whose answers
# carry no signatures although a trust anchor of the first says they must:
# the first server answers SERVFAIL.
SERVFAIL_DOMAIN = "servfail.example"
UNSIGNED_SERVER = "127.0.0.2"
MADE_UP_DIGEST = "0123456789ABCDEF" * 4


# A long list for idna -r: 2,000 names, a third of them written with ü, all
# with an AAAA record, every fourth with an A record too, every tenth
# unknown.
BULK_SIZE = 2000


def bulk_entry(i):
    """(name in the code page, ACE name, addresses in the resolver's order)
    of list entry i; no addresses for an unknown name."""
    if i % 10 == 9:
        return f"n{i}.nowhere.example", f"n{i}.nowhere.example", []
    name, ace = ((f"n{i}.bücher.example", f"n{i}.xn--bcher-kva.example") if i % 3 == 0
                 else (f"n{i}.bulk.example", f"n{i}.bulk.example"))
    addresses = [f"2001:db8:1::{i + 1:x}"]
    if i % 4 == 0:
        addresses.append(("198.51.100." if i < 1024 else "203.0.113.") + str(i // 4 % 256))
    return name, ace, addresses


def bulk_records():
    for i in range(BULK_SIZE):
        _, ace, addresses = bulk_entry(i)
        if addresses:
            yield ace, ",".join(reversed(addresses))


def dnsmasq_config():
    lines = ["no-resolv", "no-hosts", "listen-address=127.0.0.1", "bind-interfaces",
             "local=/#/", "dnssec", f"server=/{SERVFAIL_DOMAIN}/{UNSIGNED_SERVER}"]
    lines += [f"trust-anchor={zone},12345,8,2,{MADE_UP_DIGEST}" for zone in (".", SERVFAIL_DOMAIN)]
    lines += [f"host-record={name},{address}" for name, address in RECORDS.items()]
    lines += [f"host-record={name},{addresses}" for name, addresses in DUAL_STACK.items()]
    lines += [f"host-record={name},{addresses}" for name, addresses in bulk_records()]
    return "\n".join(lines) + "\n"


def unsigned_config():
    lines = ["no-resolv", "no-hosts", f"listen-address={UNSIGNED_SERVER}", "bind-interfaces",
             "local=/#/", f"host-record=x.{SERVFAIL_DOMAIN},192.0.2.30"]
    return "\n".join(lines) + "\n"


USAGE_2 = "demo-2 [-d] name\n"


def usage(code_page):
    return ("{argv0} [-d] [-c <codepage] hostname | ip-address\n"
            '   -d debug level, "-dd" for more details\n'
            f"   -c select codepage (active is CP{code_page})\n")


def resolving(name):
    return f"Resolving `{name}'..."


def reverse(address, ace, local):
    return resolving(address) + f'raw ACE: "{ace}"\n -> "{local}"'


# Trace lines of initialisation at level 2 with the default code page.
def init_default(code_page):
    return ("@: OEM codepage {oem}\n@: ACP-name {acp_name}\n"
            f"@: IDNA_init: Using codepage {code_page}\n")


BUECHER_TO_ACE = ("@: punycode_encode: status 0, out_len 9, out_buf `bcher-kva'\n"
                  "@: IDNA_convert_to_ACE: `xn--bcher-kva.example', 21 bytes\n")
REFUSED = "@: IDNA_init: Illegal or no Codepage defined\nIllegal or no Codepage defined\n"
TOO_LONG = "demo: host name or address longer than 99 bytes\n"
UNKNOWN = "failed (h_errno 11001)\n"

# Names at the 99-byte limit, ending in a character of several bytes.
CJK_99 = {65001: "ex." + "例" * 32, 932: "ex." + "例" * 48}
CJK_100 = {cp: "x" + name for cp, name in CJK_99.items()}
# Its ACE form is longer than the name, too long for 100 bytes.
LATIN_91 = "a" * 40 + "ü." + "b" * 40 + "ü.example"


def offline(*args, **kwargs):
    return Case(*args, **kwargs, needs_resolver=False)


CASES = [
    # ---- usage texts and options that lead to them
    offline("demo-2", [], 1252, USAGE_2, 0),
    offline("demo-2", ["-h"], 1252, USAGE_2, 0),
    offline("demo-2", ["-?"], 1252, USAGE_2, 0),
    offline("demo-2", ["-d"], 1252, USAGE_2, 0),
    offline("demo-2", ["-x", "plain.example"], 1252, USAGE_2, 0),
    offline("demo", [], 1252, usage(1252), 0),
    offline("demo", ["-h"], 1251, usage(1251), 0),
    offline("demo", ["-?", "plain.example"], 1253, usage(1253), 0),
    offline("demo", ["-x", "plain.example"], 1252, usage(1252), 0),
    offline("demo", ["-c"], 1252, usage(1252), 0),
    offline("demo", ["-c", "1251", "-h"], 1252, usage(1252), 0),
    offline("demo", ["-d", "-h"], 1252, usage(1252), 0),
    offline("demo", ["-dd", "-h"], 1252,
            "@: OEM codepage {oem}\n@: ACP-name {acp_name}\n" + usage(1252), 0),
    offline("demo", ["-d", "-d", "-c", "1251", "-h"], 932,
            "@: OEM codepage {oem}\n@: ACP-name {acp_name}\n" + usage(932), 0),
    # ---- refused code pages: 65537 asks for code page 1
    offline("demo", ["-c", "65537", "plain.example"], 1252, REFUSED, -1),
    offline("demo", ["-c", "12345", "bücher.example"], 1252, REFUSED, -1),
    offline("demo", ["-c", "1251", "-c", "12345", "plain.example"], 1251, REFUSED, -1),
    offline("demo", ["-d", "-c", "12345", "plain.example"], 1252, REFUSED, -1),
    # ---- operands that do not fit are refused, never cut
    offline("demo", ["a" * 100], 1252, "", -1, TOO_LONG),
    offline("demo", ["-dd", "a" * 60 + "." + "b" * 40], 1252, init_default(1252), -1, TOO_LONG),
    offline("demo", [CJK_100[65001]], 65001, "", -1, TOO_LONG),
    offline("demo", [CJK_100[932]], 932, "", -1, TOO_LONG),
    # an entry without a name is a failure, not a crash
    offline("demo", ["192.0.2.1"], 1252, resolving("192.0.2.1") + "failed (no name)\n", -1,
            nameless=True),
    # ---- demo-2: forward lookups
    Case("demo-2", ["plain.example"], 1252, resolving("plain.example") + "192.0.2.1\n", 0),
    # known as typed: no conversion, so no trace at any level
    Case("demo-2", ["-ddd", "plain.example"], 1252,
         resolving("plain.example") + "192.0.2.1\n", 0),
    Case("demo-2", ["bücher.example"], 1252, resolving("bücher.example") + "192.0.2.2\n", 0),
    Case("demo-2", ["-d", "bücher.example"], 1252, resolving("bücher.example") + "192.0.2.2\n", 0),
    # initialisation runs before the debug level is set: no trace of it
    Case("demo-2", ["-dd", "bücher.example"], 1252,
         resolving("bücher.example") + BUECHER_TO_ACE + "192.0.2.2\n", 0),
    Case("demo-2", ["-d", "-dd", "bücher.example"], 1252,
         resolving("bücher.example") + "@: split_labels: `bücher.example', 2 labels\n"
         "@: b -> u+0062\n@: ü -> u+00FC\n@: c -> u+0063\n@: h -> u+0068\n@: e -> u+0065\n"
         "@: r -> u+0072\n" + BUECHER_TO_ACE + "192.0.2.2\n", 0),
    Case("demo-2", ["bücher.example"], 65001, resolving("bücher.example") + "192.0.2.2\n", 0),
    Case("demo-2", ["münchen.café.example"], 1252,
         resolving("münchen.café.example") + "192.0.2.6\n", 0),
    Case("demo-2", ["пример.example"], 1251, resolving("пример.example") + "192.0.2.3\n", 0),
    Case("demo-2", ["ελληνικά.example"], 1253, resolving("ελληνικά.example") + "192.0.2.4\n", 0),
    Case("demo-2", ["例え.example"], 932, resolving("例え.example") + "192.0.2.5\n", 0),
    Case("demo-2", ["пример.ελληνικά.例え"], 65001,
         resolving("пример.ελληνικά.例え") + "192.0.2.12\n", 0),
    Case("demo-2", ["nobody.example"], 1252, resolving("nobody.example") + UNKNOWN, 0),
    Case("demo-2", ["bücherei.example"], 1252, resolving("bücherei.example") + UNKNOWN, 0),
    # only the first operand counts
    Case("demo-2", ["plain.example", "bücher.example"], 1252,
         resolving("plain.example") + "192.0.2.1\n", 0),
    # a name beyond the 512-byte lookup buffer is refused, not cut
    offline("demo-2", ["a" * 512], 1252, "", -1, "demo-2: host name longer than 511 bytes\n"),
    # ---- demo: forward lookups through the ACE form
    Case("demo", ["plain.example"], 1252, resolving("plain.example") + "192.0.2.1\n", 0),
    Case("demo", ["bücher.example"], 1252, resolving("bücher.example") + "192.0.2.2\n", 0),
    Case("demo", ["-c", "0", "bücher.example"], 1252,
         resolving("bücher.example") + "192.0.2.2\n", 0),
    Case("demo", ["-c", "text", "bücher.example"], 1252,
         resolving("bücher.example") + "192.0.2.2\n", 0),
    Case("demo", ["-c", "65536", "пример.example"], 1251,
         resolving("пример.example") + "192.0.2.3\n", 0),
    Case("demo", ["-c", "12345", "-c", "1253", "ελληνικά.example"], 1253,
         resolving("ελληνικά.example") + "192.0.2.4\n", 0),
    Case("demo", ["-c", "932", "例え.example"], 932, resolving("例え.example") + "192.0.2.5\n", 0),
    Case("demo", ["例え.example"], 65001, resolving("例え.example") + "192.0.2.5\n", 0),
    Case("demo", ["münchen.café.example"], 1252,
         resolving("münchen.café.example") + "192.0.2.6\n", 0),
    Case("demo", ["nobody.example"], 1252, resolving("nobody.example") + UNKNOWN, 0),
    Case("demo", ["-d", "bücherei.example"], 1252, resolving("bücherei.example") + UNKNOWN, 0),
    # traces of initialisation come before the progress text
    Case("demo", ["-dd", "bücher.example"], 1252,
         init_default(1252) + resolving("bücher.example") + BUECHER_TO_ACE + "192.0.2.2\n", 0),
    Case("demo", ["-dd", "-c", "1252", "bücher.example"], 1252,
         "@: IDNA_init: Using codepage 1252\n" + resolving("bücher.example") + BUECHER_TO_ACE
         + "192.0.2.2\n", 0),
    # 255.255.255.255 is what inet_addr refuses with, so it takes the name path
    Case("demo", ["255.255.255.255"], 1252,
         resolving("255.255.255.255") + "255.255.255.255\n", 0),
    # at the 99-byte limit the name is whole
    Case("demo", [CJK_99[65001]], 65001, resolving(CJK_99[65001]) + "192.0.2.10\n", 0),
    Case("demo", [CJK_99[932]], 932, resolving(CJK_99[932]) + "192.0.2.11\n", 0),
    Case("demo", ["-d", LATIN_91], 1252,
         resolving(LATIN_91) + "@: input length exceeded\n"
         "IDNA error: Host name does not fit in the buffer\n", -1),
    Case("demo", ["a.b.c.d.e.f.g.h.example"], 1252,
         resolving("a.b.c.d.e.f.g.h.example") + "IDNA error: Host name has more than 8 labels\n",
         -1),
    # ---- demo: reverse lookups
    Case("demo", ["192.0.2.1"], 1252, reverse("192.0.2.1", "plain.example", "plain.example"), 0),
    Case("demo", ["192.0.2.2"], 1252,
         reverse("192.0.2.2", "xn--bcher-kva.example", "bücher.example"), 0),
    Case("demo", ["192.0.2.2"], 65001,
         reverse("192.0.2.2", "xn--bcher-kva.example", "bücher.example"), 0),
    Case("demo", ["192.0.2.3"], 1251,
         reverse("192.0.2.3", "xn--e1afmkfd.example", "пример.example"), 0),
    Case("demo", ["192.0.2.4"], 1253,
         reverse("192.0.2.4", "xn--hxargifdar.example", "ελληνικά.example"), 0),
    Case("demo", ["192.0.2.5"], 932, reverse("192.0.2.5", "xn--r8jz45g.example", "例え.example"), 0),
    # characters the code page lacks become its replacement character
    Case("demo", ["192.0.2.5"], 1252, reverse("192.0.2.5", "xn--r8jz45g.example", "??.example"), 0),
    Case("demo", ["192.0.2.6"], 1252,
         reverse("192.0.2.6", "xn--mnchen-3ya.xn--caf-dma.example", "münchen.café.example"), 0),
    Case("demo", ["192.0.2.12"], 65001,
         reverse("192.0.2.12", "xn--e1afmkfd.xn--hxargifdar.xn--r8jz45g", "пример.ελληνικά.例え"),
         0),
    Case("demo", ["-c", "65001", "192.0.2.10"], 65001,
         reverse("192.0.2.10", "ex.xn--fsq" + "a" * 31, CJK_99[65001]), 0),
    # every text inet_addr takes is an address: 3221225985 is 192.0.2.1
    Case("demo", ["3221225985"], 1252, reverse("3221225985", "plain.example", "plain.example"), 0),
    Case("demo", ["-dd", "192.0.2.2"], 1252,
         init_default(1252) + resolving("192.0.2.2") + 'raw ACE: "xn--bcher-kva.example"\n'
         "@: punycode_decode: status 0, out_len 6, out_buf `bücher'\n"
         ' -> "bücher.example"', 0),
    Case("demo", ["-ddd", "-c", "0", "192.0.2.3"], 1251,
         "@: OEM codepage {oem}\n@: ACP-name {acp_name}\n@: IDNA_init: Using codepage 1251\n"
         + resolving("192.0.2.3") + 'raw ACE: "xn--e1afmkfd.example"\n'
         "@: split_labels: `xn--e1afmkfd.example', 2 labels\n"
         "@: u+043F -> п\n@: u+0440 -> р\n@: u+0438 -> и\n@: u+043C -> м\n@: u+0435 -> е\n"
         "@: u+0440 -> р\n@: punycode_decode: status 0, out_len 6, out_buf `пример'\n"
         ' -> "пример.example"', 0),
    Case("demo", ["192.0.2.99"], 1252, resolving("192.0.2.99") + "failed (code 11001)\n", -1),
    Case("demo", ["192.0.2.9"], 1252,
         resolving("192.0.2.9") + 'raw ACE: "xn--x.example"\nIDNA error: Bad Punycode input\n', -1),
    # a control character never reaches the terminal
    Case("demo", ["-d", "192.0.2.13"], 1252,
         resolving("192.0.2.13") + 'raw ACE: "xn--xy-lca.example"\n'
         "@: control character u+009B in a decoded label\n"
         "IDNA error: Label holds a control character\n", -1),
    # a name too long for the 100-byte buffer is refused, never shown cut
    Case("demo", ["192.0.2.7"], 1252, resolving("192.0.2.7") + "\n", -1,
         "demo: the name of the address is longer than 99 bytes\n"),
    # its ACE form fits, its local form does not
    Case("demo", ["192.0.2.8"], 65001,
         resolving("192.0.2.8") + f'raw ACE: "xn--fsq{"a" * 49}.example"\n'
         "IDNA error: Host name does not fit in the buffer\n", -1),
    Case("demo", ["192.0.2.8"], 932,
         resolving("192.0.2.8") + f'raw ACE: "xn--fsq{"a" * 49}.example"\n'
         "IDNA error: Host name does not fit in the buffer\n", -1),
]

# ---- idna: the bulk converter; with -r it resolves


def idna_usage(code_page):
    return ("Usage: idna [-a | -f [-s]] [-u | -t | --url | --exact] [--idna2008 | --register]\n"
            "            [-c CP] [-j N] [-r] [name...]\n"
            "       idna --list-code-pages\n"
            "Converts each name, or each line of standard input, to its ACE form or back,\n"
            "by default with Unicode's IDNA processing (UTS #46) as -u gives it; a name\n"
            "with a character the code page cannot write exactly is a failed line.\n"
            "  -a, --to-ace       to the ACE form (the default)\n"
            "  -f, --from-ace     from the ACE form into the code page\n"
            "  -u, --uts46        UTS #46 with its conformance setting (the default): map,\n"
            "                     normalise, check (STD3, hyphen, bidi, joiner rules, DNS\n"
            "                     lengths); an empty line is a failed line\n"
            "  -t, --transitional the same, transitional: map the deviations (\"ss\" for\n"
            "                     sharp s) too\n"
            "      --url          the URL Standard's domain parser (no STD3, hyphen or\n"
            "                     length checks; an ASCII name as it is, in lower case; a\n"
            "                     space, # % / : < > ? @ [ \\ ] ^ | or an empty name fail)\n"
            "      --exact        no processing: each label beyond ASCII as it is to \"xn--\"\n"
            "                     and its Punycode, and back; an empty line gives one\n"
            "  -s, --safe         with -f: keep each label that is not safe to show (mixed\n"
            "                     scripts, look-alikes, invalid) in ACE form\n"
            "      --protect=FILE with -s: also keep each label that passes for one of the\n"
            "                     names of FILE (one a line) without being it\n"
            "  -c, --codepage=CP  the code page of the names, a number or a name such as\n"
            f"                     utf-8 or windows-1252 (default: {code_page}, the system's)\n"
            "      --list-code-pages  each code page this build knows, with its names\n"
            "      --idna2008     with IDNA2008's checks, as registries make them (RFC 5891):\n"
            "                     after the profile's mapping, or with --exact the name as it is\n"
            "      --register     as a registry receives the name (RFC 5891 section 4): IDNA2008,\n"
            "                     nothing mapped; not with -u, -t, --url or -s\n"
            "  -r, --resolve      add a tab and the name's IPv6 and IPv4 addresses\n"
            "  -j, --jobs=N       convert the lines in N threads (1 to 256, default: one per\n"
            "                     core); with -r resolve N names at a time (default 16)\n"
            "  -h, --help         this text\n"
            "  -V, --version      the version\n"
            "Options may follow the names; -- ends them. -u, -t, --url and --exact each\n"
            "choose the processing: two of them are refused.\n")


def idna_refused(problem, code_page=1252):
    return Case("idna", problem[0], code_page, "", 2, f"idna: {problem[1]}\n" + idna_usage(code_page),
                needs_resolver=False)


def failed(*lines):
    """Standard error for the failed lines, given as (number, reason)."""
    return "".join(f"idna: line {number}: {reason}\n" for number, reason in lines)


NINE_LABELS = "a.b.c.d.e.f.g.h.i"
LONG_LABEL = "x" * 256
# What NINE_LABELS gives with --exact, and a name of one label over 255
# bytes.
MORE_THAN_8 = 'label 9 "i": more than 8 labels'
LABEL_OVER_255 = "label 1: longer than 255 bytes"
CODE_PAGE_REFUSED = "Illegal or no Codepage defined"
FULLWIDTH = "ｇｏｏｇｌｅ.com"  # what best fit turns into google.com
# An empty line under UTS #46 processing.
EMPTY_LINE = 'label 1 "": DNS rule A4_2 (the label is empty or longer than 63 bytes)'


def idna(args, code_page, stdout, status=0, stderr="", stdin=None, **kwargs):
    return Case("idna", args, code_page, stdout, status, stderr, needs_resolver=False, stdin=stdin,
                **kwargs)


CASES += [
    # ---- operands, both directions, in each code page
    idna(["--exact", "bücher.example"], 1252, "xn--bcher-kva.example\n"),
    idna(["--exact", "-a", "-c", "1252", "X.Bücher.Y.", "münchen.café.example"], 1252,
         "X.xn--bcher-kva.Y\nxn--mnchen-3ya.xn--caf-dma.example\n"),
    idna(["--exact", "-f", "xn--mnchen-3ya.xn--caf-dma.example", "XN--bcher-kva", "xn--"], 1252,
         "münchen.café.example\nXN--bcher-kva\nxn--\n"),
    idna(["--exact", "-c", "1251", "пример.example"], 1251, "xn--e1afmkfd.example\n"),
    idna(["--exact", "--from-ace", "--codepage=1251", "xn--e1afmkfd.example"], 1251,
         "пример.example\n"),
    idna(["--exact", "--codepage", "932", "--to-ace", "例え.example", "ｇｏｏｇｌｅ.com"], 932,
         "xn--r8jz45g.example\nxn--qi7cdauna.com\n"),
    idna(["--exact", "-fc932", "xn--r8jz45g.example"], 932, "例え.example\n"),
    idna(["--exact", "пример.ελληνικά.例え", "-"], 65001,
         "xn--e1afmkfd.xn--hxargifdar.xn--r8jz45g\n-\n"),
    idna(["--exact", "-f", "xn--e1afmkfd.xn--hxargifdar.xn--r8jz45g"], 65001,
         "пример.ελληνικά.例え\n"),
    # the last of -a and -f counts; "--" ends the options
    idna(["--exact", "-f", "-a", "--", "-f", "bücher"], 1252, "-f\nxn--bcher-kva\n"),
    idna(["--exact", "-c", "0", "bücher"], 1252, "xn--bcher-kva\n"),
    # each refused name fails its own line and the rest go on
    idna(["--exact", NINE_LABELS, "plain.example", LONG_LABEL, "bücher", ""], 1252,
         "\nplain.example\n\nxn--bcher-kva\n\n", 1, failed((1, MORE_THAN_8), (3, LABEL_OVER_255))),
    idna(["--exact", "-f", "xn--x.example", "xn--bcher-kva"], 1252, "\nbücher\n", 1,
         failed((1, 'label 1 "xn--x": Punycode that does not decode'))),
    # ---- standard input: LF and CRLF, an empty line, a last line without a line end
    idna(["--exact"], 1252, "xn--bcher-kva.example\nplain\n\nxn--mnchen-3ya\n",
         stdin="bücher.example\r\nplain\n\nmünchen"),
    idna(["--exact", "-f", "-c", "1251"], 1251, "пример.example\n\nplain\n",
         stdin="xn--e1afmkfd.example\r\n\r\nplain\r\n"),
    idna(["--exact", "-c", "932"], 932, "xn--r8jz45g.example\nxn--qi7cdauna.com\n",
         stdin="例え.example\nｇｏｏｇｌｅ.com\n"),
    idna(["--exact", "-f"], 932, "例え\n", stdin="xn--r8jz45g"),
    idna(["--exact"], 65001, "xn--e1afmkfd.xn--hxargifdar.xn--r8jz45g\n",
         stdin="пример.ελληνικά.例え\r\n"),
    idna(["--exact", "-f"], 65001, "bücher.example\n", stdin="xn--bcher-kva.example\n"),
    # no input, no output; an empty line stays one
    idna(["--exact"], 1252, "", stdin=""),
    idna(["--exact"], 1252, "\n", stdin="\n"),
    # a NUL byte, an overlong line (its end is still found), each refused name
    idna(["--exact"], 1252, "\nok\n", 1, failed((1, "Line holds a NUL byte")),
         stdin="a\0b.example\nok\n"),
    idna(["--exact"], 1252, "\n\nxn--bcher-kva\n\n", 1,
         failed((1, LABEL_OVER_255), (2, 'label 9 "a": more than 8 labels'),
                (4, "Line holds a NUL byte")),
         stdin="a" * 70000 + "\r\n" + "a." * 5000 + "\nbücher\n" + "b" * 9000 + "\0\n"),
    idna(["--exact"], 1252, "\nplain\n\n", 1, failed((1, MORE_THAN_8), (3, LABEL_OVER_255)),
         stdin=f"{NINE_LABELS}\nplain\n{LONG_LABEL}"),
    idna(["--exact", "-f"], 1252, "\nbücher\n", 1,
         failed((1, 'label 1 "xn--bcher-kv": Punycode that does not decode')),
         stdin="xn--bcher-kv\nxn--bcher-kva"),
    # a byte that is no character of the code page
    idna(["--exact", "-c", "932"], 1252, "\nxn--r8jz45g\n", 1,
         failed((1, "byte 1: no character of code page 932")),
         stdin=b"\x81.example\n\x97\xe1\x82\xa6\n"),
    # a high byte is never taken as a character below 0x80 (US-ASCII), nor a
    # byte that the code page leaves undefined as the control character of
    # its number
    idna(["--exact", "-c", "20127"], 1252, "\n\nplain\n", 1,
         failed((1, "byte 5: no character of code page 20127"),
                (2, "byte 1: no character of code page 20127")),
         stdin=b"evil\xaecom\n\xa0.example\nplain\n"),
    idna(["--exact", "-c", "1252"], 1252, "\nxn--bcher-kva\n", 1,
         failed((1, "byte 2: no character of code page 1252")),
         stdin=b"a\x81b\nb\xfccher\n"),
    # and the way back, exact, refuses such a character (alef, holam haser)
    idna(["--exact", "-f", "-c", "1255", "xn--idb7b.example"], 1252, "\n", 1,
         failed((1, 'label 1 "xn--idb7b": U+05BA: not in code page 1255'))),
    # never as a similar character: 932 lacks the yen sign (not the
    # backslash) and the minus sign (not the fullwidth hyphen-minus)
    idna(["--exact", "-f", "-c", "932"], 1252, "\n\n", 1,
         failed((1, 'label 1 "xn--examplecom-3la": U+00A5: not in code page 932'),
                (2, 'label 1 "xn--paypallogin-yg8f": U+2212: not in code page 932')),
         stdin="xn--examplecom-3la.jp\nxn--paypallogin-yg8f.com\n"),
    # 1258 writes Vietnamese letters as a base letter and a tone mark, which
    # read back as the same name
    idna(["-f", "-u", "-c", "1258"], 1252,
         b"vi\xea\xf2t.vn\nh\xe0n\xf4\xf2i.vn\nhu\xea\xec.vn\nc\xe2\xccn-th\xf5.vn\n"
         b"\xf0\xe0la\xf2t.vn\n",
         stdin="xn--vit-5kz.vn\nxn--hni-9ka0849a.vn\nxn--hu-07s.vn\nxn--cn-th-yob9113c.vn\n"
               "xn--lt-iia9qp51l.vn\n"),
    idna(["-u", "-c", "1258"], 1252, "xn--vit-5kz.vn\nxn--hni-9ka0849a.vn\n",
         stdin=b"vi\xea\xf2t.vn\nh\xe0n\xf4\xf2i.vn\n"),
    # a name that is not well-formed in the code page passes no more from
    # ACE than to it (an overlong NUL, a surrogate)
    idna(["--exact", "-f"], 65001, "\n\nok\n", 1,
         failed((1, "byte 2: not valid UTF-8"), (2, "byte 15: not valid UTF-8")),
         stdin=b"a\xc0\x80b.de\nxn--bcher-kva.\xed\xa0\x80\nok\n"),
    # no label on the way to ACE holds a control character, a CR included
    idna(["--exact"], 1252, "\n\nok\n", 1,
         failed((1, "label 1: control character U+0001 at byte 1"),
                (2, "label 1: control character U+000D at byte 3")),
         stdin="\x01ü\nok\r\r\nok"),
    # ---- where and why a line failed, labels and bytes counted from 1
    # a rule of UTS #46, its label and code point: rule B1 holds for every
    # label of a bidi name, the ASCII one included; a code point of a decoded
    # label has no byte
    idna(["7.\u0645\u0635\u0631", "ab.c-", "de.a_b", "xn--acom-0w1b"], 65001,
         "\n\n\n\n", 1,
         failed((1, 'label 1 "7": bidi rule B1 (a label of a right-to-left name must start with '
                    'a letter), U+0037 at byte 1'),
                (2, 'label 2 "c-": hyphen rule V3 (the label starts or ends with a hyphen), '
                    'U+002D at byte 5'),
                (3, 'label 2 "a_b": STD3 rule U1 (a character that the STD3 rules refuse), '
                    'U+005F at byte 5'),
                (4, 'label 1 "xn--acom-0w1b": rule V7 (a character that UTS #46 does not '
                    'allow), U+2488'))),
    # the same in 1256 (Arabic), which both builds have
    idna(["-c", "1256"], 1252, "\n\n\n", 1,
         failed((1, 'label 1 "7": bidi rule B1 (a label of a right-to-left name must start with '
                    'a letter), U+0037 at byte 1'),
                (2, 'label 2 "a_b": STD3 rule U1 (a character that the STD3 rules refuse), '
                    'U+005F at byte 5'),
                (3, 'label 1 "xn--acom-0w1b": rule V7 (a character that UTS #46 does not '
                    'allow), U+2488')),
         stdin=b"7.\xe3\xd5\xd1\nde.a_b\nxn--acom-0w1b\n"),
    idna(["-f", "a..b", "x.xn--0-sfa.xn--4db"], 65001, "\n\n", 1,
         failed((1, 'label 2 "": DNS rule X4_2 (an empty label)'),
                (2, 'label 2 "xn--0-sfa": bidi rule B1 (a label of a right-to-left name must '
                    'start with a letter), U+0030'))),
    # a fault of the whole name has no label
    idna(["-c", "1252", ".".join(["a" * 63] * 4)], 1252, "\n", 1,
         failed((1, "DNS rule A4_1 (the name is longer than 253 bytes)"))),
    # a joiner, a control character, a byte that is no UTF-8
    idna(["-c", "utf-8"], 65001, "\n\n\n", 1,
         failed((1, 'label 2 "a\u200cb": joiner rule C1 (a zero width non-joiner out of its '
                    'context), U+200C at byte 5'),
                (2, "label 1: control character U+0009 at byte 2"),
                (3, "byte 5: not valid UTF-8")),
         stdin=b"de.a\xe2\x80\x8cb\na\tb.de\nab.c\xffd.de\n"),
    # in a legacy code page: its bytes, the code page named
    idna(["-c", "1252"], 1252, "\n\n", 1,
         failed((1, "byte 9: no character of code page 1252"),
                (2, 'label 2 "\xfc-": hyphen rule V3 (the label starts or ends with a hyphen), '
                    'U+002D at byte 4')),
         stdin=b"b\xfccher.d\x81e\nx.\xfc-\n"),
    idna(["-c", "932"], 932, "\n", 1,
         failed((1, 'label 2 "-a": hyphen rule V3 (the label starts or ends with a hyphen), '
                    'U+002D at byte 7')),
         stdin="例え。-a\n"),
    # from ACE: a character that the code page lacks
    idna(["-f", "-c", "1252", "xn--bcher-kva.xn--e1afmkfd"], 1252, "\n", 1,
         failed((1, 'label 2 "xn--e1afmkfd": U+043F: not in code page 1252'))),
    # the conversion without UTS #46: its reasons; a control character of a
    # quoted label written as \xHH
    idna(["--exact", "a.b.c.d.e.f.g.h.i", "a." + LONG_LABEL], 1252, "\n\n", 1,
         failed((1, 'label 9 "i": more than 8 labels'), (2, "label 2: longer than 255 bytes"))),
    idna(["--exact"], 1252, "\n", 1, failed((1, 'label 9 "\\x01": more than 8 labels')),
         stdin="a.b.c.d.e.f.g.h.\x01\n"),
    idna(["--exact", "-f", "-c", "1252", "a.xn--x.b", "ok.xn--a", "xn--e1afmkfd"], 1252,
         "\n\n\n", 1,
         failed((1, 'label 2 "xn--x": Punycode that does not decode'),
                (2, "label 2: control character U+0080"),
                (3, 'label 1 "xn--e1afmkfd": U+043F: not in code page 1252'))),
    # (例 90 times: 270 bytes in UTF-8)
    idna(["--exact", "-f", "de.xn--fsq" + "a" * 89], 65001, "\n", 1,
         failed((1, "label 2: decoded longer than 255 bytes"))),
    # IDNA2008's rules: the library's words after the label
    idna(["--idna2008", "ok.\u2665"], 65001, "\n", 1,
         failed((1, 'label 2 "\u2665": Label holds a character that IDNA2008 disallows, '
                    'U+2665 at byte 4'))),
    # no option asks for it
    idna_refused((["-e", "7.\u0645\u0635\u0631"], "unknown option `-e'"), 65001),
    # a label that passes unchanged from ACE may end in a CR, which would
    # end the output line: it is not written
    idna(["--exact", "-f"], 1252, "\nok\n", 1, failed((1, "Result would hold a line end")),
         stdin="ok\r\r\nok"),
    # ---- Unicode's IDNA processing: -u, -t, --url, both directions
    # an option after the operands is an option; after "--" it is a name
    idna(["BÜCHER.example", "-u"], 1252, "xn--bcher-kva.example\n"),
    idna(["BÜCHER.example", "--exact"], 1252, "xn--bcher-2pa.example\n"),
    idna(["--exact", "--", "BÜCHER.example", "-u"], 1252, "xn--bcher-2pa.example\n-u\n"),
    idna(["-u", "BÜCHER.example", "XN--BCHER-KVA.EXAMPLE", "faß.de", "a..b", "--", "-x.example"],
         1252, "xn--bcher-kva.example\nxn--bcher-kva.example\nxn--fa-hia.de\n\n\n", 1,
         failed((4, 'label 2 "": DNS rule A4_2 (the label is empty or longer than 63 bytes)'),
                (5, 'label 1 "-x": hyphen rule V3 (the label starts or ends with a hyphen), '
                    'U+002D at byte 1'))),
    # VerifyDnsLength refuses a final dot to ACE; without it, it is kept.
    idna(["--uts46", "ｇｏｏｇｌｅ。com", "ПРИМЕР.example", "bücher.de."], 65001,
         "google.com\nxn--e1afmkfd.example\n\n", 1,
         failed((3, 'label 3 "": DNS rule A4_2 (the label is empty or longer than 63 bytes)'))),
    idna(["--url", "bücher.de."], 65001, "xn--bcher-kva.de.\n"),
    idna(["-t", "faß.de"], 1252, "fass.de\n"),
    idna(["--url", "a_b.faß.de", "--", "-x.example"], 1252, "a_b.xn--fa-hia.de\n-x.example\n"),
    idna(["-fu", "xn--bcher-kva.EXAMPLE", "xn--e1afmkfd.example", "xn--bucher-xyd.example"], 1252,
         "bücher.example\n\n\n", 1,
         failed((2, 'label 1 "xn--e1afmkfd": U+043F: not in code page 1252'),
                (3, 'label 1 "xn--bucher-xyd": rule V1 (the label is not in NFC)'))),
    idna(["-f", "--uts46", "-c", "1251"], 1251, "пример.example\n", stdin="XN--E1AFMKFD.Example\n"),
    idna_refused((["--url=yes"], "option takes no value: `--url=yes'")),
    # ---- the default is -u's processing; --exact is the conversion without it
    idna(["BÜCHER.de", "ｇｏｏｇｌｅ.com"], 1252, "xn--bcher-kva.de\n\n", 1, failed((2, "{no_translation}")),
         windows_only=True),
    idna(["BÜCHER.de", "ｇｏｏｇｌｅ.com"], 65001, "xn--bcher-kva.de\ngoogle.com\n"),
    idna(["-f", "XN--BCHER-KVA.de", "xn--bcher-2pa.de"], 1252, "bücher.de\n\n", 1,
         failed((2, 'label 1 "xn--bcher-2pa": rule V7 (a character that UTS #46 does not '
                    'allow), U+00DC'))),
    idna(["-u", "--uts46", "-f", "xn--bcher-kva.de"], 1252, "bücher.de\n"),
    # an empty line fails where empty labels do, and with --url to ACE (an
    # empty host); it is an empty line with --exact and with --url from ACE
    idna([], 1252, "xn--bcher-kva.example\n\n", 1, failed((2, EMPTY_LINE)),
         stdin="BÜCHER.example\n\n"),
    idna(["-t"], 1252, "\n", 1, failed((1, EMPTY_LINE)), stdin="\n"),
    # (the domain parser's own rule: an empty host, no rule of UTS #46)
    idna(["--url"], 1252, "\n", 1, failed((1, "Host name has an empty label")), stdin="\n"),
    idna(["-f", "--url"], 1252, "\n", stdin="\n"),
    idna(["--url", "a b.example", "A%B.example", "XN--8I7CAA.example"], 1252,
         "\n\nxn--8i7caa.example\n", 1,
         failed((1, 'label 1 "a b": Host name holds a disallowed character, U+0020 at byte 2'),
                (2, 'label 1 "A%B": Host name holds a disallowed character, U+0025 at byte 2'))),
    # one profile: two different ones are refused, wherever they stand
    idna_refused((["-u", "--url", "bücher"], "option conflicts with -u: `--url'")),
    idna_refused((["bücher", "--exact", "-t"], "option conflicts with --exact: `-t'")),
    idna_refused((["-ft", "xn--bcher-kva", "--uts46"], "option conflicts with -t: `--uts46'")),
    idna_refused((["-f", "--exact", "-s", "xn--bcher-kva"], "option conflicts with --exact: `-s'")),
    idna_refused((["--exact=yes"], "option takes no value: `--exact=yes'")),
    idna(["-f", "-s", "-t", "xn--e1afmkfd.xn--p1ai", "xn--80ak6aa92e.com"], 65001,
         "пример.рф\nxn--80ak6aa92e.com\n"),
    # ---- code pages by their names, in any case
    idna(["-c", "windows-1251", "пример.example"], 1251, "xn--e1afmkfd.example\n"),
    idna(["-f", "xn--e1afmkfd.example", "--codepage=KOI8-R"], 1251,
         "пример.example".encode("koi8_r") + b"\n"),
    idna(["-fc", "iso-8859-5", "xn--e1afmkfd.example"], 1251,
         "пример.example".encode("iso8859_5") + b"\n"),
    idna(["-f", "-c", "Shift_JIS", "xn--r8jz45g.example"], 932, "例え.example\n"),
    idna(["-c", "CP1252", "bücher"], 1252, "xn--bcher-kva\n"),
    idna_refused((["-c", "klingon", "bücher"], "bad code page `klingon'")),
    idna_refused((["-c", "", "bücher"], "bad code page `'")),
    # every code page the build knows, with its names (these both builds know)
    idna(["--list-code-pages"], 1252,
         "437 ibm437 cp437\n"
         "932 shift_jis shift-jis sjis windows-31j cp932 ms932\n"
         "1251 windows-1251 cp1251\n"
         "1252 windows-1252 cp1252\n"
         "20127 us-ascii ascii ansi_x3.4-1968\n"
         "20866 koi8-r\n"
         "28595 iso-8859-5 iso8859-5\n", stdout_among=True),
    idna_refused((["--list-code-pages=yes"], "option takes no value: `--list-code-pages=yes'")),
    # ---- IDNA2008: --idna2008 (after the profile's mapping, with --exact on
    # the name as it is) and --register
    idna(["--exact", "--idna2008", "bücher.example", "♥.example", "Bücher.example", "l·l.cat", "a·b.cat"],
         65001, "xn--bcher-kva.example\n\n\nxn--ll-0ea.cat\n\n", 1,
         failed((2, 'label 1 "♥": Label holds a character that IDNA2008 disallows, '
                    'U+2665 at byte 1'),
                (3, 'label 1 "Bücher": Label holds a character that IDNA2008 disallows, '
                    'U+0042 at byte 1'),
                (5, 'label 1 "a·b": Label breaks a contextual rule, U+00B7 at byte 2'))),
    idna(["-u", "--idna2008", "BÜCHER.example", "♥.example"], 65001, "xn--bcher-kva.example\n\n",
         1, failed((2, 'label 1 "♥": Label holds a character that IDNA2008 disallows, '
                       'U+2665 at byte 1'))),
    idna(["-f", "--exact", "--idna2008", "-c", "1252"], 1252, "bücher.example\n\n", 1,
         failed((2, 'label 1 "xn--al-0ea": Label breaks a contextual rule, U+00B7')),
         stdin="XN--BCHER-KVA.example\nxn--al-0ea.example\n"),
    idna(["--register", "XN--BCHER-KVA.Example", "bu\u0308cher.example", "a_b.example"], 65001,
         "xn--bcher-kva.example\n\n\n", 1,
         failed((2, 'label 1 "bu\u0308cher": rule V1 (the label is not in NFC)'),
                (3, 'label 1 "a_b": Label holds a character that IDNA2008 disallows, '
                    'U+005F at byte 2'))),
    idna_refused((["--register", "-u", "bücher"], "option maps nothing: `--register'")),
    idna_refused((["-f", "-s", "--idna2008", "xn--bcher-kva"],
                  "option does not go with -s: `--idna2008'")),
    # ---- every conversion is exact: a character the code page lacks fails the line
    idna(["--exact", "-f", "-c", "1252", "xn--e1afmkfd.example", "xn--bcher-kva.example"], 1252,
         "\nbücher.example\n", 1,
         failed((1, 'label 1 "xn--e1afmkfd": U+043F: not in code page 1252'))),
    idna(["--exact", "-f", "-c", "932"], 1252, b"\n" + "例え.example".encode("cp932") + b"\n", 1,
         failed((1, 'label 1 "xn--bcher-kva": U+00FC: not in code page 932')),
         stdin="xn--bcher-kva.example\nxn--r8jz45g.example\n"),
    # ---- -s: each label shown only when it is safe to show, else in ACE form
    idna(["-f", "-s", "xn--80ak6aa92e.com", "xn--e1afmkfd.xn--p1ai", "xn--pple-43d.com",
          "xn--pple-43d.xn--bcher-kva.de", "XN--BCHER-KVA.DE", "xn--r8jz45g.example"], 65001,
         "xn--80ak6aa92e.com\nпример.рф\nxn--pple-43d.com\nxn--pple-43d.bücher.de\nbücher.de\n"
         "例え.example\n"),
    # labels the code page cannot write, invalid ones; the name's own faults still fail
    idna(["-fs", "-c", "1252", "xn--e1afmkfd.xn--bcher-kva.de", "xn--x.example", "--",
          "-abc.xn--bcher-kva", "a..b", "xn--x..example"], 1252,
         "xn--e1afmkfd.bücher.de\nxn--x.example\n-abc.bücher\n\n\n", 1,
         failed((4, 'label 2 "": DNS rule X4_2 (an empty label)'),
                (5, 'label 2 "": DNS rule X4_2 (an empty label)'))),
    idna(["--from-ace", "--safe", "-c", "1251"], 1251, "xn--80a5ak.com\nрау.рф\nпример.com\n",
         stdin="xn--80a5ak.com\nXN--80A5AK.XN--P1AI\nxn--e1afmkfd.com\n"),
    idna(["-fc932", "-s", "xn--e1afmkfd.xn--p1ai", "xn--bcher-kva.xn--r8jz45g"], 932,
         "пример.рф\nxn--bcher-kva.例え\n"),
    # with --url or -t instead of the checks of -u
    idna(["-f", "-s", "--url", "xn---bcher-4ya.de", "xn--fa-hia.de"], 1252, "-bücher.de\nfaß.de\n"),
    idna(["-f", "--safe", "xn---bcher-4ya.de"], 1252, "xn---bcher-4ya.de\n"),
    idna_refused((["-s", "xn--bcher-kva"], "option needs -f: `-s'")),
    idna_refused((["-f", "--safe", "-a", "bücher"], "option needs -f: `-s'")),
    idna_refused((["--safe=yes"], "option takes no value: `--safe=yes'")),
    idna_refused((["-f", "--protect", "names.txt", "xn--bcher-kva"], "option needs -s: `--protect'")),
    # ---- options: help, version, unknown options, bad and refused code pages
    idna(["-h"], 1252, idna_usage(1252)),
    idna(["--help", "-x"], 1251, idna_usage(1251)),
    idna(["-V"], 1252, "idna 1.3.0 (Unicode 17.0.0)\n"),
    idna(["--version"], 932, "idna 1.3.0 (Unicode 17.0.0)\n"),
    idna_refused((["-x", "plain"], "unknown option `-x'")),
    idna_refused((["-ax"], "unknown option `-x'")),
    idna_refused((["--ace", "plain"], "unknown option `--ace'"), 1251),
    idna_refused((["--to-ace=yes"], "option takes no value: `--to-ace=yes'")),
    idna_refused((["-c"], "option needs a code page: `-c'")),
    idna_refused((["--codepage"], "option needs a code page: `--codepage'")),
    idna_refused((["-c", "abc", "plain"], "bad code page `abc'")),
    idna_refused((["--codepage=-1252"], "bad code page `-1252'")),
    idna(["-c", "12345", "plain"], 1252, "", 2, f"idna: code page 12345: {CODE_PAGE_REFUSED}\n"),
    idna(["--codepage=65537"], 1252, "", 2, f"idna: code page 65537: {CODE_PAGE_REFUSED}\n",
         stdin="plain\n"),
    idna(["-c", "99999999999", "plain"], 1252, "", 2,
         f"idna: code page 99999999999: {CODE_PAGE_REFUSED}\n"),
    # ---- Windows: operands from the wide command line, exactly in the code page in force
    idna([FULLWIDTH, "bücher"], 1252, "\nxn--bcher-kva\n", 1, failed((1, "{no_translation}")),
         windows_only=True),
    idna(["-c", "1252", "пример.example"], 1252, "\n", 1, failed((1, "{no_translation}")),
         windows_only=True),
    idna(["-c", "1251", "пример.example"], 1252, "xn--e1afmkfd.example\n", windows_only=True),
    offline("demo", [FULLWIDTH], 1252, "", -1,
            "demo: the host name or address has a character that code page 1252 cannot write\n",
            windows_only=True),
    offline("demo", ["-c", "1251", "bücher.example"], 1252, "", -1,
            "demo: the host name or address has a character that code page 1251 cannot write\n",
            windows_only=True),
    # the operand is converted into the code page of -c, not the ANSI one
    Case("demo", ["-c", "1251", "пример.example"], 1252,
         b"Resolving `" + "пример.example".encode("cp1251") + b"'...192.0.2.3\n", 0,
         windows_only=True),
    offline("demo-2", [FULLWIDTH], 1252, "", -1,
            "demo-2: the host name has a character that code page 1252 cannot write\n",
            windows_only=True),
    offline("demo-2", ["пример.example"], 1252, "", -1,
            "demo-2: the host name has a character that code page 1252 cannot write\n",
            windows_only=True),
]

# ---- idna -j: the lines of standard input in threads


def many_lines():
    """(stdin, stdout, stderr) of an input long enough for many blocks of
    lines: names to convert, failures of several kinds, empty lines, CR LF
    line ends, a line too long to keep that spans several reads, and a last
    line without a line end."""
    lines, out, reasons = [], [], []

    def line(text, result=None, reason=None):
        lines.append(text)
        out.append("" if reason else result)
        if reason:
            reasons.append((len(lines), reason))

    for i in range(30000):
        kind = i % 13
        if kind == 5:
            line(NINE_LABELS, reason=MORE_THAN_8)
        elif kind == 9:
            line(f"n{i}.bücher.example\r", f"n{i}.xn--bcher-kva.example")
        elif kind == 11:
            line("", "")
        else:
            line(f"n{i}.plain.example", f"n{i}.plain.example")
        if i == 12345:
            line("a" * 100000, reason=LABEL_OVER_255)
        if i == 20000:
            line("a\0b.example", reason="Line holds a NUL byte")
    line("münchen", "xn--mnchen-3ya")
    return "\n".join(lines), "".join(text + "\n" for text in out), failed(*reasons)


MANY_IN, MANY_OUT, MANY_ERR = many_lines()
# Output that fills the writer's buffer before any line fails.
FULL_OUT = "plain.example\n" * 10000 + NINE_LABELS + "\n"
NO_SPACE = "idna: cannot write standard output: No space left on device\n"
BAD_DESCRIPTOR = "idna: cannot write standard output: Bad file descriptor\n"
# Every line fails. The first write, after the lines of the first read of
# 64 KiB, fails: the messages stop there, with any number of threads. (Wine
# takes /dev/full, a character device, for a console, to which each line is
# written at once: there the first line's write fails.)
EMPTY_LABELS_IN = "a..b\n" * 200000
EMPTY_LABELS_ERR = failed(*((number, 'label 2 "": DNS rule A4_2 (the label is empty or longer '
                                        'than 63 bytes)')
                            for number in range(1, 65536 // len("a..b\n") + 1))) + NO_SPACE

CASES += [
    # any number of threads gives what one gives, and the messages in the
    # same order
    idna(["--exact", "-j", "1"], 1252, MANY_OUT, 1, MANY_ERR, stdin=MANY_IN),
    idna(["--exact", "-j", "3"], 1252, MANY_OUT, 1, MANY_ERR, stdin=MANY_IN),
    idna(["--exact", "--jobs=8"], 1252, MANY_OUT, 1, MANY_ERR, stdin=MANY_IN),
    idna(["--exact"], 1252, MANY_OUT, 1, MANY_ERR, stdin=MANY_IN),
    idna(["--exact", "-f", "-j", "5", "-c", "1252"], 1252, MANY_OUT.replace("xn--bcher-kva", "bücher")
         .replace("xn--mnchen-3ya", "münchen"), 1, MANY_ERR,
         stdin=MANY_IN.replace("bücher", "xn--bcher-kva").replace("münchen", "xn--mnchen-3ya")),
    # a failed write is reported with its own reason, and nothing after it
    idna(["--exact", "-j", "4"], 1252, "", 2, NO_SPACE, stdin=FULL_OUT, stdout_to="full"),
    idna(["--exact", "-j", "1"], 1252, "", 2, NO_SPACE, stdin=FULL_OUT, stdout_to="full"),
    idna(["--exact", "-j", "4"], 1252, "", 2, BAD_DESCRIPTOR, stdin=FULL_OUT, stdout_to="closed"),
    idna(["-u", "-j", "1"], 1252, "", 2, EMPTY_LABELS_ERR, stdin=EMPTY_LABELS_IN, stdout_to="full",
         native_only="Wine writes each line to /dev/full at once, as to a console"),
    idna(["-u", "-j", "16"], 1252, "", 2, stdin=EMPTY_LABELS_IN, stdout_to="full",
         stderr_as=["-u", "-j", "1"]),
    idna(["plain.example"], 1252, "", 2, BAD_DESCRIPTOR, stdout_to="closed"),
    idna_refused((["-j", "0"], "bad number of jobs `0'")),
]

# ---- idna -r: the addresses of both families in the resolver's order
UNKNOWN_HOST = "Host not found"
TRY_AGAIN = "The name server gave no answer for now; try again"


def resolved(*lines):
    return "".join(f"{name}\t{addresses}\n" if addresses else "\n" for name, addresses in lines)


def bulk(jobs):
    lines = [bulk_entry(i) for i in range(BULK_SIZE)]
    stdin = "".join(name + "\n" for name, _, _ in lines)
    stdout = resolved(*((ace, " ".join(addresses)) for _, ace, addresses in lines))
    stderr = failed(*((i + 1, UNKNOWN_HOST) for i, (_, _, a) in enumerate(lines) if not a))
    return Case("idna", ["-r", "-j", str(jobs)], 1252, stdout, 1, stderr, stdin=stdin)


CASES += [
    Case("idna", ["--exact", "-r", "four.example", "six.example", "both.example", "café.example",
                  "nobody.example", NINE_LABELS + "ü"], 1252,
         resolved(("four.example", "192.0.2.20"), ("six.example", "2001:db8::21"),
                  ("both.example", "2001:db8::22 192.0.2.22"),
                  ("xn--caf-dma.example", "2001:db8::23 192.0.2.23"), ("", ""), ("", "")), 1,
         failed((5, UNKNOWN_HOST), (6, 'label 9 "iü": more than 8 labels'))),
    # the name is looked up as given: an ACE name from -f too
    Case("idna", ["--resolve", "--from-ace", "--jobs=1"], 1252,
         resolved(("café.example", "2001:db8::23 192.0.2.23"), ("", ""),
                  ("bücher.example", "192.0.2.2")), 1, failed((2, TRY_AGAIN)),
         stdin="xn--caf-dma.example\nx.servfail.example\nxn--bcher-kva.example\n"),
    # -s shows the name it looks up as given, with its unsafe labels in ACE form
    Case("idna", ["-r", "-f", "-s"], 1252,
         resolved(("xn--e1afmkfd.example", "192.0.2.3"), ("bücher.example", "192.0.2.2")), 0,
         stdin="xn--e1afmkfd.example\nxn--bcher-kva.example\n"),
    # with -u, as by default, the name looked up is the processed one
    Case("idna", ["-r", "-u", "BÜCHER.example"], 1252, resolved(("xn--bcher-kva.example", "192.0.2.2")), 0),
    Case("idna", ["BÜCHER.example", "-r"], 1252, resolved(("xn--bcher-kva.example", "192.0.2.2")), 0),
    Case("idna", ["-rj2", "-c", "932"], 932, resolved(("xn--r8jz45g.example", "192.0.2.5")), 0,
         stdin="例え.example\n"),
    # a long list several names at a time gives what one at a time gives
    bulk(16),
    bulk(1),
    # with a progress line while standard error is a terminal
    bulk(16)._replace(terminal=True),
    # a failed write is reported with its own reason, also from the thread
    # that writes, and nothing after it
    Case("idna", ["-r", "four.example", "six.example"], 1252, "", 2, NO_SPACE, stdout_to="full"),
    Case("idna", ["-r", "four.example", "six.example"], 1252, "", 2, BAD_DESCRIPTOR,
         stdout_to="closed"),
    Case("idna", ["-r"], 1252, "", 2, NO_SPACE, stdin="both.example\n" * 3000 + "nobody.example\n",
         stdout_to="full"),
    idna_refused((["-r", "-j", "0", "plain"], "bad number of jobs `0'")),
    idna_refused((["--jobs=257", "plain"], "bad number of jobs `257'")),
    idna_refused((["-r", "-j"], "option needs a number: `-j'")),
    idna_refused((["--jobs"], "option needs a number: `--jobs'")),
    idna_refused((["--resolve=yes"], "option takes no value: `--resolve=yes'")),
]
