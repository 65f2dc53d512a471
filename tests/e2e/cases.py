"""The table of end-to-end cases and the DNS records they run against.

A case: program, arguments, code page (the locale's, in which operands and
output are written), expected standard output exactly, expected exit status,
and, where the program's own message matters, standard error exactly.
In expected output "@: " stands for a trace prefix, {argv0} for the program
path as the program sees it, {oem} and {acp_name} for what the platform
reports for the code page.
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


def dnsmasq_config():
    lines = ["no-resolv", "no-hosts", "listen-address=127.0.0.1", "bind-interfaces",
             "local=/#/"]
    lines += [f"host-record={name},{address}" for name, address in RECORDS.items()]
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
         "IDNA error: Decoded label holds a control character\n", -1),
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
