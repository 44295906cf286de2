#!/usr/bin/env python3
r"""Scripted sessions through the real engine: input bytes in, exact output bytes out.

Usage:
  run_transcripts.py --engine PATH [--emulator "CMD ..."] [--e-aigu c3a9|82]
                     [--pty | --pty-raw] [--deadline SECONDS] CASE_DIR_OR_FILES...

Each case is a pair of files beside each other: NAME.in (what is sent) and NAME.out
(what must come back). A directory stands for every NAME.in in it. The engine is
started with its standard input and output as real pipes (or, with --pty, standard
input on a pseudo-terminal in its usual cooked mode; with --pty-raw, on one left in
raw mode, so that the engine itself must switch line input back on). With
--emulator the command is the emulator's words followed by PATH (for example
--emulator "wine" --engine skarvolin.exe).

The .in format, one line of the file at a time:
  # text          a comment, not sent
  @pause MS       write what has been collected so far, then wait MS milliseconds
  @quiet MS       the same, and the case fails if the engine writes anything meanwhile
  @await N        write what has been collected, then wait until the engine has
                  written N lines in all (the banner is line 1)
  @deadline S     the whole case must end within S seconds (default 20, or --deadline)
  @exit CODE      the exit code expected (default 0)
  anything else   a data line: its bytes and one LF are collected for sending
Consecutive data lines are sent together in one write. In data lines:
  \\ \n \r \t \0 \xHH   the byte itself
  \c                    at the very end of a line: send no LF after it
  \# \@                 a line that begins with # or @
  \{N:TEXT}             TEXT (plain characters, no "}") repeated N times
After the last line standard input is closed: the end of input.

The .out file holds the expected bytes, line by line, each line ended by LF:
  - the bytes C3 A9 (UTF-8 "é") stand for the engine's e-acute, which is those two
    bytes by default and the single byte 0x82 with --e-aigu 82 (the Windows build);
  - {*} in a line matches any run of bytes within that line, {#} one or more digits;
  - in lines that begin with "info ", the values after " time " and " nps " are not
    compared (they depend on the clock); write them as * or as any value.

Each case ends when the engine has exited and closed its output, or at its deadline.
A case fails with one of: WRONG OUTPUT (the first line that differs is shown), CRASH
(killed by a signal), EXIT CODE (another code), HANG (deadline passed; the engine is
killed), QUIET (output during a @quiet window). The exit status is 0 when every case
passes.
"""

import argparse
import os
import re
import shlex
import signal
import subprocess
import sys
import threading
import time

DEFAULT_DEADLINE = 20.0
UTF8_E_ACUTE = b"\xc3\xa9"


class CaseError(Exception):
    pass


# ---- Reading the .in files ---------------------------------------------------------

_REPEAT = re.compile(r"\{(\d+):([^}]*)\}")


def decode_data_line(text, where):
    """The bytes of one data line, and whether an LF follows them."""
    out = bytearray()
    i = 0
    newline = True
    while i < len(text):
        c = text[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        if i + 1 >= len(text):
            raise CaseError(f"{where}: a lone backslash at the end of the line")
        e = text[i + 1]
        simple = {"\\": b"\\", "n": b"\n", "r": b"\r", "t": b"\t", "0": b"\0", "#": b"#", "@": b"@"}
        if e in simple:
            out += simple[e]
            i += 2
        elif e == "x":
            digits = text[i + 2 : i + 4]
            if not re.fullmatch(r"[0-9a-fA-F]{2}", digits):
                raise CaseError(f"{where}: \\x needs two hexadecimal digits")
            out.append(int(digits, 16))
            i += 4
        elif e == "c":
            if i + 2 != len(text):
                raise CaseError(f"{where}: \\c may only end a line")
            newline = False
            i += 2
        elif e == "{":
            m = _REPEAT.match(text, i + 1)
            if not m:
                raise CaseError(f"{where}: malformed \\{{N:TEXT}}")
            out += m.group(2).encode("utf-8") * int(m.group(1))
            i = m.end()
        else:
            raise CaseError(f"{where}: unknown escape \\{e}")
    if newline:
        out += b"\n"
    return bytes(out)


def parse_input(path, default_deadline):
    """Steps ("write", bytes) / ("pause", ms) / ("quiet", ms) / ("await", n), and options."""
    steps = []
    pending = bytearray()
    options = {"deadline": default_deadline, "exit": 0}

    def flush():
        if pending:
            steps.append(("write", bytes(pending)))
            pending.clear()

    with open(path, "rb") as f:
        lines = f.read().decode("utf-8").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        if line.startswith("#"):
            continue
        if line.startswith("@"):
            words = line[1:].split()
            if len(words) != 2:
                raise CaseError(f"{where}: a directive takes one value")
            name, value = words
            if name in ("pause", "quiet"):
                flush()
                steps.append((name, int(value)))
            elif name == "await":
                flush()
                steps.append(("await", int(value)))
            elif name == "deadline":
                options["deadline"] = float(value)
            elif name == "exit":
                options["exit"] = int(value)
            else:
                raise CaseError(f"{where}: unknown directive @{name}")
            continue
        pending += decode_data_line(line, where)
    flush()
    return steps, options


# ---- Comparing the output ----------------------------------------------------------

_INFO_FIELDS = re.compile(rb"( (?:time|nps) )\S+")


def normalise(line):
    if line.startswith(b"info "):
        return _INFO_FIELDS.sub(rb"\1*", line)
    return line


def line_matches(expected, actual):
    expected = normalise(expected)
    actual = normalise(actual)
    if b"{*}" not in expected and b"{#}" not in expected:
        return expected == actual
    pattern = b"".join(
        b".*" if part == b"{*}" else b"[0-9]+" if part == b"{#}" else re.escape(part)
        for part in re.split(rb"(\{\*\}|\{#\})", expected))
    return re.fullmatch(pattern, actual, re.DOTALL) is not None


def split_lines(data):
    """Complete lines (without their LF) and the bytes after the last LF."""
    parts = data.split(b"\n")
    return parts[:-1], parts[-1]


def compare(expected_bytes, actual_bytes):
    """None when the output is right, else a description of the first difference."""
    expected, expected_tail = split_lines(expected_bytes)
    actual, actual_tail = split_lines(actual_bytes)
    if expected_tail:
        raise CaseError("the .out file must end with a line feed")
    for i, want in enumerate(expected):
        if i >= len(actual):
            got = f"end of output after {len(actual)} line(s)"
            if actual_tail:
                got += f", then an unfinished line {actual_tail[:200]!r}"
            return f"line {i + 1}: expected {want[:200]!r}, got {got}"
        if not line_matches(want, actual[i]):
            return f"line {i + 1}: expected {want[:200]!r}, got {actual[i][:200]!r}"
    if len(actual) > len(expected):
        return f"line {len(expected) + 1}: expected end of output, got {actual[len(expected)][:200]!r}"
    if actual_tail:
        return f"output ends without a line feed: {actual_tail[:200]!r}"
    return None


# ---- Running one case --------------------------------------------------------------


class Output:
    """Everything the engine writes, collected by a thread as it comes."""

    def __init__(self, fd):
        self.fd = fd
        self.data = bytearray()
        self.closed = False
        self.cond = threading.Condition()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while True:
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                chunk = b""
            with self.cond:
                if not chunk:
                    self.closed = True
                    self.cond.notify_all()
                    return
                self.data += chunk
                self.cond.notify_all()

    def size(self):
        with self.cond:
            return len(self.data)

    def wait_lines(self, count, until):
        with self.cond:
            while self.data.count(b"\n") < count and not self.closed:
                left = until - time.monotonic()
                if left <= 0:
                    return False
                self.cond.wait(left)
            return self.data.count(b"\n") >= count

    def wait_closed(self, until):
        with self.cond:
            while not self.closed:
                left = until - time.monotonic()
                if left <= 0:
                    return False
                self.cond.wait(left)
            return True

    def snapshot(self):
        with self.cond:
            return bytes(self.data)


class Drain:
    """Reads and forgets what a pseudo-terminal echoes, so that it never fills up."""

    def __init__(self, fd):
        self.fd = fd
        self.stopping = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        import select

        while not self.stopping:
            try:
                ready, _, _ = select.select([self.fd], [], [], 0.05)
                if ready and not os.read(self.fd, 65536):
                    return
            except OSError:
                return

    def stop(self):
        self.stopping = True
        self.thread.join()


def write_all(fd, data):
    view = memoryview(data)
    while view:
        written = os.write(fd, view)
        view = view[written:]


def start_engine(command, terminal):
    """The process, the descriptor to write its input to, a function that ends the
    input, and the descriptor to read the output from."""
    out_read, out_write = os.pipe()
    drain = None
    if terminal is None:
        in_read, in_write = os.pipe()
    else:
        import pty
        import tty

        in_write, in_read = pty.openpty()
        if terminal == "raw":
            tty.setraw(in_read)
    try:
        # A session of its own, so that a hung engine is killed with all it started.
        proc = subprocess.Popen(command, stdin=in_read, stdout=out_write, close_fds=True,
                                start_new_session=True)
    finally:
        os.close(out_write)
        os.close(in_read)
    if terminal is not None:
        drain = Drain(in_write)

    def close_input():
        if drain is not None:
            drain.stop()
        try:
            os.close(in_write)
        except OSError:
            pass

    return proc, in_write, close_input, out_read


def run_case(command, in_path, out_path, e_acute, terminal, default_deadline):
    steps, options = parse_input(in_path, default_deadline)
    with open(out_path, "rb") as f:
        expected = f.read().replace(UTF8_E_ACUTE, e_acute)
    started = time.monotonic()
    until = started + options["deadline"]
    proc, stdin_fd, close_input, stdout_fd = start_engine(command, terminal)
    output = Output(stdout_fd)
    problem = None
    try:
        for kind, value in steps:
            if proc.poll() is not None:
                break  # the engine has gone: what is left is never read
            if kind == "write":
                try:
                    write_all(stdin_fd, value)
                except (BrokenPipeError, OSError):
                    break
            elif kind == "pause":
                time.sleep(value / 1000.0)
            elif kind == "quiet":
                before = output.size()
                time.sleep(value / 1000.0)
                if output.size() != before and problem is None:
                    extra = output.snapshot()[before:]
                    problem = f"QUIET: the engine wrote {extra[:200]!r} during a {value} ms quiet window"
            elif kind == "await":
                if not output.wait_lines(value, until):
                    break
    finally:
        close_input()
    hung = not output.wait_closed(until)
    try:
        code = proc.wait(timeout=max(0.0, until - time.monotonic()))
    except subprocess.TimeoutExpired:
        hung = True
    if hung:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except OSError:
            proc.kill()
        proc.wait()
        output.wait_closed(time.monotonic() + 5)
    actual = output.snapshot()
    os.close(stdout_fd)
    elapsed = time.monotonic() - started
    lines = actual.count(b"\n")

    if hung:
        return f"HANG: not ended within {options['deadline']:g} s; output stopped after {lines} line(s)", elapsed
    if code < 0:
        name = signal.Signals(-code).name if -code in signal.Signals._value2member_map_ else str(-code)
        return f"CRASH: killed by {name} after {lines} line(s) of output", elapsed
    difference = compare(expected, actual)
    if difference is not None:
        return f"WRONG OUTPUT: {difference}", elapsed
    if problem is not None:
        return problem, elapsed
    if code != options["exit"]:
        return f"EXIT CODE: {code}, expected {options['exit']}", elapsed
    return None, elapsed


def collect_cases(paths):
    cases = []
    for path in paths:
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                if name.endswith(".in"):
                    cases.append(os.path.join(path, name))
        elif path.endswith(".in"):
            cases.append(path)
        elif path.endswith(".out"):
            cases.append(path[: -len(".out")] + ".in")
        else:
            cases.append(path + ".in")
    return cases


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--engine", required=True, help="the engine executable")
    parser.add_argument("--emulator", default="", help="command words put before the engine")
    parser.add_argument("--e-aigu", choices=["c3a9", "82"], default="c3a9",
                        help="the bytes of e-acute in the output (82 for the Windows build)")
    terminal = parser.add_mutually_exclusive_group()
    terminal.add_argument("--pty", dest="terminal", action="store_const", const="cooked",
                          help="standard input on a pseudo-terminal")
    terminal.add_argument("--pty-raw", dest="terminal", action="store_const", const="raw",
                          help="standard input on a pseudo-terminal left in raw mode")
    parser.add_argument("--deadline", type=float, default=DEFAULT_DEADLINE,
                        help="seconds per case unless the case says otherwise")
    parser.add_argument("cases", nargs="+", help="case files (.in) or directories of them")
    args = parser.parse_args()

    command = shlex.split(args.emulator) + [args.engine]
    e_acute = UTF8_E_ACUTE if args.e_aigu == "c3a9" else b"\x82"
    cases = collect_cases(args.cases)
    if not cases:
        print("no case found", file=sys.stderr)
        return 2
    failures = 0
    for in_path in cases:
        name = os.path.splitext(os.path.basename(in_path))[0]
        out_path = in_path[: -len(".in")] + ".out"
        try:
            problem, elapsed = run_case(command, in_path, out_path, e_acute, args.terminal,
                                        args.deadline)
        except (CaseError, OSError, ValueError) as error:
            problem, elapsed = f"BAD CASE: {error}", 0.0
        if problem is None:
            print(f"PASS {name} ({elapsed:.2f} s)")
        else:
            failures += 1
            print(f"FAIL {name} ({elapsed:.2f} s): {problem}")
    print(f"{len(cases) - failures} of {len(cases)} case(s) passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
