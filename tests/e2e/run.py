#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the installed demo, demo-2 and idna against the table of cases in
cases.py.

Group "offline" holds the cases that resolve nothing; group "resolver" needs
a DNS server (and so does a test program given with --run, which then runs
in place of the table): as root the runner re-executes itself inside a
private mount and network namespace, brings up lo, puts its own
resolv.conf, nsswitch.conf and hosts over the system's and starts dnsmasq
on 127.0.0.1 with the records of cases.py, and a second one behind it on
127.0.0.2 whose answers fail the first one's checks. With --server-stopped
the first is stopped again before the test program runs. Nothing leaves
the namespace. Not as root, the group reports itself skipped (exit status
77).

A Linux build for another machine (--emulator names the wrapper that runs
its programs) runs only the test program of --run; its cases are skipped.

The Windows build runs under Wine (--wine names the wrapper). A code page of
the table becomes a locale for the process: natively LC_ALL=<lang>.CP<n>
with the operands in that code page; under Wine LC_ALL=<lang>.UTF-8 from
locales generated here (LOCPATH), since Wine takes the ANSI code page from
the locale's language and converts argv from the locale's character set.
Standard output is compared as bytes in the code page, with each trace
prefix "file(line): " masked as "@: ".
"""

import argparse
import concurrent.futures
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import termios
import threading
import time
from pathlib import Path

import cases

SKIP = 77
IN_NAMESPACE = "IDNA_E2E_IN_NAMESPACE"

# Language of the locale that stands for each code page, and the codec of
# its text.
CODE_PAGES = {
    1252: ("en_US", "cp1252"),
    1251: ("ru_RU", "cp1251"),
    1253: ("el_GR", "cp1253"),
    932: ("ja_JP", "cp932"),
    65001: ("C", "utf-8"),
}

# What Wine reports for each ANSI code page: the OEM code page of the same
# language and the code page's display name.
WINE_CODE_PAGES = {
    1252: (437, "ANSI Latin 1"),
    1251: (866, "ANSI Cyrillic"),
    1253: (737, "ANSI Greek"),
    932: (932, "ANSI/OEM Japanese Shift-JIS"),
}
WINE_SKIP = {65001: "Wine 8 lists no 65001 among the installed code pages"}

# The native build names its code pages itself; its OEM code page is the
# ANSI one.
NATIVE_NAMES = {
    1252: "1252 (Windows Latin 1)",
    1251: "1251 (Windows Cyrillic)",
    1253: "1253 (Windows Greek)",
    932: "932 (Japanese Shift-JIS)",
    65001: "65001 (UTF-8)",
}

# The system's words for a character that a code page cannot convert.
WINE_NO_TRANSLATION = "No Unicode translation."
NATIVE_NO_TRANSLATION = "The code page and Unicode have no mapping for this character."

TRACE_PREFIX = re.compile(rb"[a-z_]+(?:\.cpp)?\(\d+\): ")
# A progress line of idna -r, and the spaces that clear it.
PROGRESS = re.compile(rb"\ridna: (\d+) of (\d+) names done, (\d+) failed")
PROGRESS_CLEARED = re.compile(rb"\r *\r")


class Build:
    def __init__(self, prefix, wine, locales, nameless):
        self.wine = wine
        self.locales = locales
        self.nameless = nameless
        suffix = ".exe" if wine else ""
        self.programs = {p: prefix / "bin" / (p + suffix) for p in ("demo", "demo-2", "idna")}

    def skip_reason(self, case):
        if case.nameless and (self.wine or not self.nameless):
            return "the fixture for entries without a name preloads into native programs only"
        if case.windows_only and not self.wine:
            return "only Windows converts the wide command line into the code page"
        if case.terminal and self.wine:
            return "Wine's server keeps a terminal open after the program ends"
        if case.native_only and self.wine:
            return case.native_only
        return WINE_SKIP.get(case.code_page) if self.wine else None

    def argv0(self, program):
        path = str(self.programs[program])
        return "Z:" + path.replace("/", "\\") if self.wine else path

    def placeholders(self, program, code_page):
        if self.wine:
            oem, name = WINE_CODE_PAGES[code_page]
        else:
            oem, name = code_page, NATIVE_NAMES[code_page]
        return {"{argv0}": self.argv0(program), "{oem}": str(oem), "{acp_name}": name,
                "{no_translation}": WINE_NO_TRANSLATION if self.wine else NATIVE_NO_TRANSLATION}

    def run(self, case):
        lang, codec = CODE_PAGES[case.code_page]
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
        if self.wine:
            env["LC_ALL"] = f"{lang}.UTF-8"
            env["LOCPATH"] = str(self.locales)
            args = [self.wine, str(self.programs[case.program])]
            args += [a.encode("utf-8") for a in case.args]
            executable = None
        else:
            env["LC_ALL"] = "C.UTF-8" if case.code_page == 65001 else f"{lang}.CP{case.code_page}"
            args = [self.argv0(case.program)] + [a.encode(codec) for a in case.args]
            executable = self.programs[case.program]
            if case.nameless:
                env["LD_PRELOAD"] = self.nameless
        stdin = case.stdin.encode(codec) if isinstance(case.stdin, str) else case.stdin
        if case.terminal:
            return run_on_terminal(args, executable, env, stdin), codec
        if case.stdout_to is not None:
            return run_without_stdout(args, executable, env, stdin, case.stdout_to), codec
        result = subprocess.run(args, executable=executable, env=env, input=stdin,
                                stdin=subprocess.DEVNULL if stdin is None else None,
                                capture_output=True, timeout=120)
        return result, codec


def run_without_stdout(args, executable, env, stdin, to):
    """Runs with standard output on /dev/full ("full") or closed ("closed");
    gives back no standard output. Standard input is a file, read in the
    same pieces every time, so that the lines before the first write are
    the same."""
    with open("/dev/full", "wb") as full, tempfile.TemporaryFile() as source:
        source.write(stdin or b"")
        source.seek(0)
        result = subprocess.run(args, executable=executable, env=env,
                                stdin=subprocess.DEVNULL if stdin is None else source,
                                stdout=full, stderr=subprocess.PIPE, timeout=120,
                                preexec_fn=(lambda: os.close(1)) if to == "closed" else None)
    return subprocess.CompletedProcess(args, result.returncode, b"", result.stderr)


def run_on_terminal(args, executable, env, stdin):
    """Runs with standard error on a pseudo-terminal that passes the bytes
    unchanged; gives back what was written to it as stderr."""
    master, slave = pty.openpty()
    attributes = termios.tcgetattr(slave)
    attributes[1] &= ~termios.ONLCR
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    chunks = []

    def drain():
        while True:
            try:
                data = os.read(master, 65536)
            except OSError:  # the program ended and closed the terminal
                break
            if not data:
                break
            chunks.append(data)

    reader = threading.Thread(target=drain)
    reader.start()
    try:
        result = subprocess.run(args, executable=executable, env=env, input=stdin,
                                stdout=subprocess.PIPE, stderr=slave, timeout=120)
    finally:
        os.close(slave)
        reader.join()
        os.close(master)
    return subprocess.CompletedProcess(args, result.returncode, result.stdout, b"".join(chunks))


def make_wine_locales(folder):
    """Generates the UTF-8 locales Wine needs to see the operands whole."""
    for lang, _ in CODE_PAGES.values():
        target = folder / f"{lang}.UTF-8"
        if lang == "C" or target.exists():
            continue
        folder.mkdir(parents=True, exist_ok=True)
        scratch = Path(tempfile.mkdtemp(dir=folder))
        made = subprocess.run(["localedef", "-i", lang, "-f", "UTF-8", str(scratch / "l")],
                              capture_output=True, text=True)
        if not (scratch / "l" / "LC_CTYPE").exists():
            sys.exit(f"localedef {lang}.UTF-8 failed: {made.stderr}")
        try:
            os.rename(scratch / "l", target)
        except OSError:
            pass  # made meanwhile by a parallel run
        shutil.rmtree(scratch, ignore_errors=True)


def difference(what, expected, got):
    """Both texts from a little before the first byte where they part."""
    at = next((i for i, (a, b) in enumerate(zip(expected, got)) if a != b),
              min(len(expected), len(got)))
    start = max(0, at - 30)
    return (f"{what} differs at byte {at}\n  expected ...{expected[start:]!r}\n"
            f"  got      ...{got[start:]!r}")


def check(build, case):
    """Runs one case; returns (verdict, text) with verdict pass, fail or skip."""
    reason = build.skip_reason(case)
    if reason:
        return "skip", reason
    result, codec = build.run(case)
    placeholders = build.placeholders(case.program, case.code_page)

    def encoded(text):
        """Expected text with its placeholders filled, in the code page."""
        if text is None or isinstance(text, bytes):
            return text
        for key, value in placeholders.items():
            text = text.replace(key, value)
        return text.encode(codec)

    expected = encoded(case.stdout)
    stderr = encoded(case.stderr)
    if case.stderr_as is not None:
        other, _ = build.run(case._replace(args=case.stderr_as, stderr_as=None))
        stderr = other.stderr
        if other.returncode != case.status & 0xFF:
            return "fail", f"{case.stderr_as}: exit status {other.returncode}"
    stdout = TRACE_PREFIX.sub(b"@: ", result.stdout)
    faults = []
    got_stderr = result.stderr
    if case.terminal:
        shown = [tuple(map(int, numbers)) for numbers in PROGRESS.findall(got_stderr)]
        if not shown:
            faults.append("no progress line on the terminal")
        if any(not failed <= done <= read for done, read, failed in shown):
            faults.append(f"progress lines that do not add up: {shown}")
        got_stderr = PROGRESS_CLEARED.sub(b"", PROGRESS.sub(b"", got_stderr))
    if case.stdout_among:
        lines = iter(stdout.splitlines())
        missing = [line for line in expected.splitlines() if line not in lines]
        if missing:
            faults.append(f"stdout lacks, in this order, {missing!r}:\n  got {stdout!r}")
    elif stdout != expected:
        faults.append(difference("stdout", expected, stdout))
    if result.returncode != case.status & 0xFF:
        faults.append(f"exit status {result.returncode}, expected {case.status & 0xFF}")
    if stderr is not None and got_stderr != stderr:
        faults.append(difference("stderr", stderr, got_stderr))
    return ("fail", "\n".join(faults)) if faults else ("pass", "")


def run_cases(build, group):
    selected = [c for c in cases.CASES if c.needs_resolver == (group == "resolver")]
    workers = min(8, os.cpu_count() or 1)
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        verdicts = list(pool.map(lambda c: check(build, c), selected))
    counts = {"pass": 0, "fail": 0, "skip": 0}
    for case, (verdict, text) in zip(selected, verdicts):
        counts[verdict] += 1
        stdin = " <" + repr(case.stdin)[:30] if case.stdin is not None else ""
        print(f"{verdict.upper():4} [{case.code_page}] {case.program} "
              f"{' '.join(case.args)[:70]}{stdin}")
        if text:
            print("     " + text.replace("\n", "\n     "))
    print(f"{counts['pass']} passed, {counts['fail']} failed, {counts['skip']} skipped")
    return 1 if counts["fail"] else 0


def namespace_skip_reason():
    if os.geteuid() != 0:
        return "needs root for a private network namespace"
    for tool in ("unshare", "ip", "dnsmasq", "mount"):
        if shutil.which(tool) is None:
            return f"{tool} is not installed"
    probe = subprocess.run(["unshare", "-m", "-n", "true"], capture_output=True)
    if probe.returncode != 0:
        return "unshare -m -n is refused here: " + probe.stderr.decode(errors="replace").strip()
    return None


def start_dnsmasq(scratch, name, config):
    """Starts dnsmasq with the config; returns its pid."""
    (scratch / f"{name}.conf").write_text(config)
    pid_file = scratch / f"{name}.pid"
    # dnsmasq forks once its socket is bound, so it answers on return.
    subprocess.run(["dnsmasq", f"--conf-file={scratch / name}.conf", f"--pid-file={pid_file}",
                    "--user=root", "--group=root"], check=True)
    return int(pid_file.read_text())


def stop(pid):
    """Stops a daemon (not our child) and waits until it is gone."""
    os.kill(pid, 15)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.01)
    sys.exit(f"dnsmasq {pid} did not stop")


def with_dns_server(body, server_stopped):
    """Inside the namespace: private resolver files and dnsmasq around body
    (stopped before body runs when server_stopped)."""
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    with tempfile.TemporaryDirectory(prefix="idna-e2e-") as scratch:
        scratch = Path(scratch)
        files = {
            "resolv.conf": "nameserver 127.0.0.1\n",
            "nsswitch.conf": "hosts: files dns\n",
            "hosts": "127.0.0.1 localhost\n",
        }
        for name, text in files.items():
            (scratch / name).write_text(text)
            subprocess.run(["mount", "--bind", str(scratch / name), f"/etc/{name}"], check=True)
        servers = [start_dnsmasq(scratch, "unsigned", cases.unsigned_config()),
                   start_dnsmasq(scratch, "dnsmasq", cases.dnsmasq_config())]
        try:
            if server_stopped:
                stop(servers.pop())
            return body()
        finally:
            for pid in servers:
                os.kill(pid, 15)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", type=Path, required=True, help="install folder of the build")
    parser.add_argument("--wine", help="wrapper that runs Windows programs")
    parser.add_argument("--emulator",
                        help="wrapper that runs the programs of a Linux build for another machine")
    parser.add_argument("--group", choices=("offline", "resolver"), required=True)
    parser.add_argument("--nameless", help="preload library that answers without a name")
    parser.add_argument("--run", help="test program to run against the DNS server instead")
    parser.add_argument("--server-stopped", action="store_true",
                        help="stop the DNS server before the test program runs; the program "
                             "finds IDNA_E2E_SERVER=stopped in its environment")
    parser.add_argument("arguments", nargs="*", help="the test program's arguments, after --")
    options = parser.parse_args()

    if options.emulator and not options.run:
        # The cases need the locales of their code pages, and the emulated
        # machine's C library cannot read the build machine's.
        print("SKIP: the cases need locales that the emulated C library can read")
        return SKIP
    locales = options.prefix.parent / "e2e-locales"
    if options.wine:
        make_wine_locales(locales)
    build = Build(options.prefix.resolve(), options.wine, locales.resolve(), options.nameless)
    if options.group == "offline":
        return run_cases(build, "offline")
    if options.run:
        wrapper = options.wine or options.emulator
        command = ([wrapper] if wrapper else []) + [options.run] + options.arguments
        env = dict(os.environ, IDNA_E2E_SERVER="stopped" if options.server_stopped else "up")
        body = lambda: subprocess.run(command, env=env).returncode
    else:
        body = lambda: run_cases(build, "resolver")
    if os.environ.get(IN_NAMESPACE):
        return with_dns_server(body, options.server_stopped)
    reason = namespace_skip_reason()
    if reason:
        print("SKIP: " + reason)
        return SKIP
    os.environ[IN_NAMESPACE] = "1"
    command = [sys.executable, os.path.abspath(__file__)] + sys.argv[1:]
    os.execvp("unshare", ["unshare", "-m", "-n", "--propagation", "private"] + command)


if __name__ == "__main__":
    sys.exit(main())
