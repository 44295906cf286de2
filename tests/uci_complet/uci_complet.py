#!/usr/bin/env python3
"""Sessions of the full-UCI mode through real pipes, as an interface drives it.

Each case starts `ENGINE --full-uci`, writes protocol lines, reads the replies
with the time each line arrived, and checks them: the handshake and its options,
set-up positions (FEN castling and en passant rights, bad FENs, illegal moves:
one "info string" line and the previous position kept), every limit of "go",
"stop" during analysis, "isready" and "quit" during a search, "ponder" and
"ponderhit", "searchmoves", options good and bad, and that a "go depth" search
visits the nodes of the default mode's search. Every bestmove, ponder move and
first pv move is checked against Debian's Stockfish (`go perft 1`) as referee,
and every info line's numeric fields are checked to be numbers.

Times are printed as figures (stop latency, movetime accuracy); the bounds the
cases hold the engine to are loose enough for a loaded machine, tight enough to
catch a stop that waits for the end of an iteration.

Usage: uci_complet.py [--engine CMD] [--referee PATH] [--bench PATH]
                      [--slow FACTOR] [CASE ...]
With no CASE, every case runs. The exit code is 1 when a case failed.
"""

import argparse
import os
import queue
import random
import re
import shlex
import statistics
import subprocess
import sys
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools", "matches"))
import scores  # noqa: E402  (the score checker of the games)
import uci  # noqa: E402  (the project's shared UCI parts)

MOVE = re.compile(r"^[a-h][1-8][a-h][1-8][nbrq]?$")

STARTPOS = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
CASTLING = "r3k2r/pppq1ppp/2n2n2/2bpp3/2BPP3/2N2N2/PPPQ1PPP/R3K2R w KQkq - 4 8"
EN_PASSANT = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"
MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"
MATED = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"
STALEMATE = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"
PROMOTION = "8/4P1k1/8/8/8/8/6K1/8 w - - 0 1"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Referee:
    """Legal moves of a position, from the project's rules referee (tools/matches/uci.py)."""

    def __init__(self, path, chess960=False):
        try:
            self.referee = uci.Referee(path, chess960)
        except uci.PeerError as e:
            raise Failure(str(e))

    def legal(self, position):
        """position: the text after "position " (startpos/fen ... [moves ...])."""
        words = position.split()
        k = words.index("moves") if "moves" in words else len(words)
        start = None if words[0] == "startpos" else " ".join(words[1:k])
        try:
            return self.referee.examine(start, words[k + 1:])[0]
        except uci.PeerError as e:
            raise Failure(str(e))

    def close(self):
        self.referee.quit()


class Engine:
    """The engine on pipes; every line it writes is kept with its arrival time."""

    def __init__(self, command):
        self.proc = subprocess.Popen(command + ["--full-uci"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines = queue.Queue()
        self.stderr = []
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=lambda: self.stderr.extend(self.proc.stderr), daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put((time.monotonic(), raw.decode("utf-8", "replace").rstrip("\r\n")))
        self.lines.put((time.monotonic(), None))

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()
        return time.monotonic()

    def read(self, timeout):
        """The next line and its time; Failure when none comes in time or the engine ended."""
        try:
            when, line = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise Failure(f"no line within {timeout:.1f} s")
        if line is None:
            time.sleep(0.2)  # what the engine said on standard error as it died
            raise Failure("the engine closed its output; standard error: " +
                          b"".join(self.stderr).decode("utf-8", "replace")[-2000:])
        check_info(line)
        return when, line

    def until(self, prefix, timeout):
        """Lines up to the first that starts with prefix: (its time, every line read)."""
        deadline = time.monotonic() + timeout
        seen = []
        while True:
            when, line = self.read(max(deadline - time.monotonic(), 0.001))
            seen.append(line)
            if line.startswith(prefix):
                return when, seen

    def quiet(self, seconds):
        """The lines written within the next seconds (the engine may write none)."""
        deadline = time.monotonic() + seconds
        seen = []
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return seen
            try:
                _, line = self.lines.get(timeout=left)
            except queue.Empty:
                return seen
            if line is None:
                raise Failure("the engine closed its output")
            check_info(line)
            seen.append(line)

    def sync(self, timeout):
        """isready: the lines written before its readyok."""
        self.send("isready")
        _, seen = self.until("readyok", timeout)
        return seen[:-1]

    def close(self, timeout=5):
        try:
            self.send("quit")
        except BrokenPipeError:
            pass
        try:
            code = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise Failure("the engine did not end after quit")
        check(code == 0, f"exit code {code} after quit")
        check(not self.stderr, f"output on standard error: {self.stderr[:3]}")


def check_info(line):
    """An info line, as strictly as the match driver takes it: known fields,
    numbers where the protocol has numbers (the moves are checked by the cases)."""
    if not line.startswith("info "):
        return
    try:
        uci.check_info(line, None)
    except uci.Failure as e:
        raise Failure(str(e))


def bestmove(line):
    words = line.split()
    check(len(words) in (2, 4) and words[0] == "bestmove", f"malformed bestmove: {line}")
    if len(words) == 4:
        check(words[2] == "ponder" and MOVE.match(words[3]), f"malformed ponder: {line}")
    return words[1], (words[3] if len(words) == 4 else None)


def check_answer(ctx, position, lines, best_line, *, allowed=None):
    """The bestmove is legal (and among allowed), its ponder move legal after it, and
    every pv of the search legal in its first move."""
    move, ponder = bestmove(best_line)
    legal = ctx.referee.legal(position)
    if not legal:
        check(move == "0000", f"{move} in a position without a legal move")
        return move
    check(move in legal, f"illegal bestmove {move} in {position}")
    if allowed is not None:
        check(move in allowed, f"bestmove {move} not among {sorted(allowed)}")
    if ponder is not None:
        after = position + (" " if " moves " in position else " moves ") + move
        check(ponder in ctx.referee.legal(after), f"illegal ponder move {ponder} after {move}")
    for line in lines:
        if " pv " in line:
            first = line.split(" pv ")[1].split()[0]
            check(first in legal, f"illegal first pv move {first}: {line}")
    # The last report tells what was searched: an exact score, or the lower bound
    # of the best move so far of an iteration stopped midway, and a pv that
    # starts with the move played.
    if best_line in lines and lines.index(best_line) > 0:
        last = lines[lines.index(best_line) - 1]
        check(last.startswith("info depth ") and " score " in last and "upperbound" not in last
              and " pv " in last and last.split(" pv ")[1].split()[0] == move,
              f"the line before {best_line} is not its final report: {last}")
    return move


def searched(ctx, engine, position, go, timeout):
    """position, go, and the answer checked: (bestmove, lines, seconds from go)."""
    engine.send("position " + position)
    sent = engine.send(go)
    when, lines = engine.until("bestmove", timeout)
    check(all(l.startswith("info ") for l in lines[:-1]), f"stray output: {lines[:-1][:3]}")
    return check_answer(ctx, position, lines, lines[-1]), lines, when - sent


def readme_options():
    """(name, type, default, min, max, choices) of each row of the README's options table."""
    with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
        text = f.read()
    table = text.split("| option | type | default | what it does |\n|---|---|---|---|\n")[1]
    rows = []
    for line in table.split("\n\n")[0].splitlines():
        name, kind, default = (cell.strip() for cell in line.split("|")[1:4])
        words = kind.split()
        low, high = words[1].split("..") if words[0] == "spin" else (None, None)
        choices = words[1].split("/") if words[0] == "combo" else None
        rows.append((name.strip("`"), words[0], default.strip("`") or None, low, high, choices))
    return rows


def announced(line):
    """The same fields from an "option name N type T ..." line."""
    words = line.split()
    at = words.index("type")
    fields = {words[i]: words[i + 1] for i in range(at + 2, len(words) - 1, 2)
              if words[i] in ("default", "min", "max")}
    choices = [words[i + 1] for i in range(at + 2, len(words) - 1) if words[i] == "var"] or None
    return (" ".join(words[2:at]), words[at + 1], fields.get("default"), fields.get("min"),
            fields.get("max"), choices)


def start(ctx):
    engine = Engine(ctx.engine)
    engine.send("uci")
    _, lines = engine.until("uciok", 10 * ctx.slow)
    if ctx.threads > 1:
        engine.send(f"setoption name Threads value {ctx.threads}")
    return engine, lines


# ---- Cases -------------------------------------------------------------------

def case_handshake(ctx):
    engine, lines = start(ctx)
    check(lines[0].startswith("id name Skarvolin"), f"first line: {lines[0]}")
    check(lines[1].startswith("id author "), f"second line: {lines[1]}")
    options = [l for l in lines if l.startswith("option ")]
    for name in ("Hash", "Clear Hash", "Move Overhead", "Ponder"):
        check(any(l.startswith(f"option name {name} type ") for l in options), f"no option {name}")
    check(len(lines) == 3 + len(options), f"unexpected lines: {lines}")
    # The README's table of options says what the announcement says, row for row.
    check(readme_options() == [announced(l) for l in options],
          f"README options {readme_options()} against {[announced(l) for l in options]}")
    check(engine.sync(5 * ctx.slow) == [], "output before readyok")
    # Words before a command are skipped; an unknown command is said.
    engine.send("joho isready")
    engine.until("readyok", 5 * ctx.slow)
    engine.send("bonjour")
    check(engine.sync(5 * ctx.slow)[0].startswith("info string"), "no message for an unknown command")
    engine.close()


def case_positions(ctx):
    engine, _ = start(ctx)
    accepted = [
        ("startpos", None),
        ("startpos moves e2e4 e7e5 g1f3", None),
        (f"fen {CASTLING} moves e1g1 e8c8", None),
        (f"fen {EN_PASSANT} moves e5f6", None),
        (f"fen {PROMOTION} moves e7e8n", None),
        ("fen 4k3/8/8/8/8/8/8/4K2R w K -", None),  # four fields, as EPD has them
    ]
    # (position refused, the token the message must name)
    refused = [
        (f"fen {CASTLING.replace('KQkq', 'Qkq')} moves e1g1", "e1g1"),  # no king-side right
        (f"fen {EN_PASSANT.replace(' f6 ', ' - ')} moves e5f6", "e5f6"),  # no en passant right
        (f"fen {CASTLING.replace('R3K2R', 'R3K1R1')} moves e1g1", "e1g1"),  # rook off h1: right dropped
        (f"fen {PROMOTION} moves e7e8", "e7e8"),  # a promotion needs its letter
        ("startpos moves e2e5", "e2e5"),
        ("startpos moves e2e4 e2e4", "e2e4"),
        ("fen 8/8/8/8/8/8/8/8 w - - 0 1", "8/8"),  # no kings
        ("fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", " x "),
        ("fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 9", "9"),  # seven fields
        ("fen rnbqkbnP/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "rnbqkbnP"),
        ("fen 4k3/8/8/8/8/8/8/R3K3 w - e6 0 1", "e6"),  # no pawn passed over e6
        ("fen 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "4R3"),  # the side not to move in check
        ("fen", "fen"),
        ("middle", "middle"),
    ]
    previous = "startpos moves d2d4"
    for position, _ in accepted:
        engine.send("position " + position)
        check(engine.sync(5 * ctx.slow) == [], f"output after position {position}")
        ctx.referee.legal(position)
    for position, token in refused:
        engine.send("position " + previous)
        engine.send("position " + position)
        lines = engine.sync(5 * ctx.slow)
        check(len(lines) == 1 and lines[0].startswith("info string "), f"{position}: {lines}")
        check(token.strip() in lines[0], f"{position}: the message does not name '{token}': {lines[0]}")
        # The previous position is kept whole: the search answers in it.
        searched(ctx, engine, previous, "go depth 2", 10 * ctx.slow)
    engine.close()


def case_limits(ctx):
    engine, _ = start(ctx)
    position = "startpos moves e2e4 c7c5"
    # depth: the last iteration shown is the one asked for.
    _, lines, _ = searched(ctx, engine, position, "go depth 5", 30 * ctx.slow)
    depths = [int(l.split()[2]) for l in lines if l.startswith("info depth ")]
    check(max(depths) == 5, f"depth 5 asked, {max(depths)} searched")
    # nodes: the search ends by itself, past the count asked for.
    _, lines, _ = searched(ctx, engine, position, "go nodes 30000", 30 * ctx.slow)
    totals = [int(l.split(" nodes ")[1].split()[0]) for l in lines if " nodes " in l]
    check(totals and totals[-1] <= 30000 + 200000, f"nodes 30000 asked, {totals[-1:]} searched")
    # searchmoves: only those root moves.
    allowed = {"a2a3", "h2h3"}
    engine.send("position " + position)
    engine.send("go depth 4 searchmoves a2a3 h2h3")
    _, lines = engine.until("bestmove", 30 * ctx.slow)
    check_answer(ctx, position, lines, lines[-1], allowed=allowed)
    # mate: the mate in one is found and played.
    move, _, _ = searched(ctx, engine, f"fen {MATE_IN_ONE}", "go mate 1", 30 * ctx.slow)
    check(move == "a1a8", f"mate in one: {move}")
    # a game's clock, with and without movestogo; the promotion letter in the answer.
    searched(ctx, engine, position, "go wtime 3000 btime 3000 winc 30 binc 30", 5 * ctx.slow)
    searched(ctx, engine, position, "go wtime 3000 btime 3000 movestogo 1", 5 * ctx.slow)
    move, _, _ = searched(ctx, engine, f"fen {PROMOTION}", "go depth 4", 30 * ctx.slow)
    check(move == "e7e8q", f"promotion: {move}")
    # no legal move: 0000.
    move, _, _ = searched(ctx, engine, f"fen {MATED}", "go depth 3", 10 * ctx.slow)
    check(move == "0000", f"mated side answered {move}")
    engine.close()


def case_refused(ctx):
    engine, _ = start(ctx)
    position = "startpos moves e2e4"
    # A refused limit becomes its smallest value, said; the search still answers.
    for go, word in [("go depth 0", "depth"), ("go depth -1", "depth"), ("go nodes 0", "nodes"),
                     ("go mate 0", "mate"), ("go movetime -5", "movetime"),
                     ("go depth many", "depth"), ("go wtime soon btime 5000", "wtime")]:
        _, lines, _ = searched(ctx, engine, position, go, 10 * ctx.slow)
        said = [l for l in lines if l.startswith("info string ")]
        check(len(said) == 1 and f" for {word}, " in said[0] and "used instead" in said[0],
              f"{go}: {said}")
    # nodes 1 and depth 1 are what they replace.
    _, lines, _ = searched(ctx, engine, position, "go depth 0", 10 * ctx.slow)
    check(lines[-2].startswith("info depth 1 "), f"depth 0 searched as {lines[-2]}")
    # Clocks without the mover's: the mover has one second, said.
    for go in ("go wtime 10000", "go wtime 10000 winc 100"):
        _, lines, seconds = searched(ctx, engine, position, go, 5 * ctx.slow)
        said = [l for l in lines if l.startswith("info string ")]
        check(len(said) == 1 and "no clock for the side to move (btime)" in said[0], f"{go}: {said}")
    # movestogo 0 counts as absent: one second, answered at once.
    _, _, seconds = searched(ctx, engine, "startpos", "go wtime 1000 btime 1000 movestogo 0",
                             5 * ctx.slow)
    check(seconds <= 0.6 * ctx.slow, f"movestogo 0 answered after {seconds:.2f} s")
    # A line with a NUL or another control byte is refused whole: nothing of it runs.
    for raw in (b"go\0 depth 3\n", b"go depth\x01 3\n", b"position startpos moves a2a4\x7f\n"):
        engine.proc.stdin.write(raw)
        engine.proc.stdin.flush()
        lines = engine.sync(5 * ctx.slow)
        check(len(lines) == 1 and lines[0].startswith("info string line refused"), f"{raw}: {lines}")
    searched(ctx, engine, position, "go depth 1", 5 * ctx.slow)  # the position is still e2e4
    # A line over the limit is said, idle or during a search, and the search goes on.
    long_line = "position startpos moves " + "g1f3 f3g1 " * 105000
    engine.send(long_line)
    lines = engine.sync(10 * ctx.slow)
    check(len(lines) == 1 and f"line of {len(long_line)} bytes ignored" in lines[0], f"{lines}")
    engine.send("go infinite")
    engine.send(long_line)
    engine.send("frobnicate")
    lines = engine.quiet(1.0 * ctx.slow)
    said = [l for l in lines if l.startswith("info string ")]
    check(len(said) == 2 and "bytes ignored" in said[0] and "unknown command" in said[1], f"{said}")
    check(not any(l.startswith("bestmove") for l in lines), "a bad line ended the search")
    engine.send("stop")
    _, lines = engine.until("bestmove", 5 * ctx.slow)
    check_answer(ctx, "startpos moves e2e4", lines, lines[-1])
    # The last report counts every node searched.
    _, lines, _ = searched(ctx, engine, "startpos", "go nodes 300000", 30 * ctx.slow)
    nodes = int(lines[-2].split(" nodes ")[1].split()[0])
    check(nodes >= 300000, f"go nodes 300000: the last report says {nodes}")
    engine.close()


def case_movetime(ctx):
    engine, _ = start(ctx)
    overhead = 30
    figures = []
    for movetime in (50, 100, 300, 1000):
        _, _, seconds = searched(ctx, engine, "startpos moves g1f3 d7d5", f"go movetime {movetime}",
                                 10 * ctx.slow)
        figures.append((movetime, seconds * 1000))
        check(seconds * 1000 <= movetime + overhead + 100 * ctx.slow,
              f"movetime {movetime}: bestmove after {seconds * 1000:.0f} ms")
    print("movetime asked / bestmove after (ms): " +
          ", ".join(f"{m}/{t:.0f}" for m, t in figures))
    engine.close()


def case_stop(ctx):
    engine, _ = start(ctx)
    rng = random.Random(20261224)
    latencies = []
    positions = ["startpos", f"fen {CASTLING}", f"fen {EN_PASSANT}", "startpos moves e2e4 e7e5 g1f3 b8c6"]
    for k in range(12):
        position = positions[k % len(positions)]
        engine.send("position " + position)
        engine.send("go infinite")
        early = engine.quiet(rng.uniform(0.02, 1.2))
        check(not any(l.startswith("bestmove") for l in early), "bestmove before stop in analysis")
        sent = engine.send("stop")
        when, lines = engine.until("bestmove", 5 * ctx.slow)
        latencies.append((when - sent) * 1000)
        check_answer(ctx, position, early + lines, lines[-1])
    # A search that ends by itself (a mate) still waits for stop.
    engine.send(f"position fen {MATE_IN_ONE}")
    engine.send("go infinite")
    check(not any(l.startswith("bestmove") for l in engine.quiet(0.5)), "bestmove before stop")
    engine.send("stop")
    engine.until("bestmove a1a8", 5 * ctx.slow)
    print(f"stop to bestmove (ms): median {statistics.median(latencies):.1f}, "
          f"max {max(latencies):.1f} over {len(latencies)} stops")
    check(statistics.median(latencies) <= 50 * ctx.slow, f"stop latencies {latencies}")
    check(max(latencies) <= 250 * ctx.slow, f"stop latencies {latencies}")
    engine.close()


def case_isready_quit(ctx):
    engine, _ = start(ctx)
    engine.send("position startpos")
    engine.send("go infinite")
    engine.quiet(0.3)
    sent = engine.send("isready")
    when, lines = engine.until("readyok", 5 * ctx.slow)
    check(not any(l.startswith("bestmove") for l in lines), "isready ended the analysis")
    print(f"isready during a search answered after {(when - sent) * 1000:.1f} ms")
    check(when - sent <= 0.25 * ctx.slow, f"readyok after {(when - sent) * 1000:.0f} ms")
    engine.send("stop")
    engine.until("bestmove", 5 * ctx.slow)
    # quit during a search: the process ends at once, with code 0.
    engine.send("go wtime 600000 btime 600000")
    engine.quiet(0.3)
    sent = engine.send("quit")
    try:
        code = engine.proc.wait(timeout=2 * ctx.slow)
    except subprocess.TimeoutExpired:
        engine.proc.kill()
        raise Failure("quit during a search did not end the engine")
    check(code == 0, f"exit code {code} after quit during a search")
    # The end of input during a search ends it too.
    engine = Engine(ctx.engine)
    engine.send("go infinite")
    engine.proc.stdin.close()
    try:
        check(engine.proc.wait(timeout=2 * ctx.slow) == 0, "exit code after the end of input")
    except subprocess.TimeoutExpired:
        engine.proc.kill()
        raise Failure("the end of input during a search did not end the engine")


def case_ponder(ctx):
    engine, _ = start(ctx)
    engine.send("setoption name Ponder value true")
    position = "startpos moves e2e4 e7e5"
    # ponderhit: the search goes on under its clock, counted from the go.
    engine.send("position " + position)
    sent = engine.send("go ponder wtime 2000 btime 2000")
    check(not any(l.startswith("bestmove") for l in engine.quiet(0.8)), "bestmove while pondering")
    engine.send("ponderhit")
    when, lines = engine.until("bestmove", 3 * ctx.slow)
    check_answer(ctx, position, lines, lines[-1])
    check(when - sent <= 0.8 + 1.0 * ctx.slow, f"bestmove {when - sent:.2f} s after go ponder")
    # stop while pondering: a bestmove at once.
    engine.send("position " + position)
    engine.send("go ponder wtime 60000 btime 60000")
    engine.quiet(0.3)
    sent = engine.send("stop")
    when, lines = engine.until("bestmove", 3 * ctx.slow)
    check_answer(ctx, position, lines, lines[-1])
    check(when - sent <= 0.25 * ctx.slow, f"stop while pondering: {when - sent:.2f} s")
    engine.close()



def case_ponder_clock(ctx):
    # The move's budget counts from the go, pondering included. With 1 s on
    # the clock it is spent long before a ponderhit at 300-900 ms: the answer
    # comes at once. With 3 s for one move (a hard bound of 2376 ms: 4/5 of
    # what the 30 ms margin leaves), a ponderhit at 1.8 s leaves the rest of
    # that bound, not a new one.
    engine, _ = start(ctx)
    engine.send("setoption name Ponder value true")
    position = "startpos moves e2e4 e7e5"
    latencies = []
    for wait in (0.3, 0.6, 0.9):
        engine.send("position " + position)
        engine.send("go ponder wtime 1000 btime 1000")
        check(not any(l.startswith("bestmove") for l in engine.quiet(wait)),
              "bestmove while pondering")
        hit = engine.send("ponderhit")
        when, lines = engine.until("bestmove", 3 * ctx.slow)
        check_answer(ctx, position, lines, lines[-1])
        latencies.append((when - hit) * 1000)
    print("ponderhit past the budget to bestmove (ms): " + ", ".join(f"{t:.1f}" for t in latencies))
    check(statistics.median(latencies) <= 40 * ctx.slow, f"ponderhit latencies {latencies}")
    engine.send("position " + position)
    sent = engine.send("go ponder wtime 3000 btime 3000 movestogo 1")
    check(not any(l.startswith("bestmove") for l in engine.quiet(1.8)), "bestmove while pondering")
    engine.send("ponderhit")
    when, lines = engine.until("bestmove", 5 * ctx.slow)
    check_answer(ctx, position, lines, lines[-1])
    print(f"ponderhit at 1.8 s, bestmove {(when - sent) * 1000:.0f} ms after the go")
    check(when - sent <= 2.376 + 0.25 * ctx.slow,
          f"bestmove {when - sent:.2f} s after the go: its budget started again at the ponderhit")
    engine.close()


def scored(line):
    """An info line's depth, multipv (1 without one), score and bound; None for other lines."""
    words = line.split()
    if words[:1] != ["info"] or "score" not in words or "depth" not in words:
        return None
    i = words.index("score")
    bound = next((w for w in words if w in ("lowerbound", "upperbound")), None)
    multipv = int(words[words.index("multipv") + 1]) if "multipv" in words else 1
    return int(words[words.index("depth") + 1]), multipv, words[i + 1] + " " + words[i + 2], bound


def case_stop_last_line(ctx):
    # A search stopped midway (by its node budget, deterministic, or by stop)
    # ends on a report of the line played: a depth and score that a line 1 of
    # that depth reported, or the stopped iteration's best so far with its bound.
    # A last line that would only say the line before it again is not sent: the
    # iteration's own line 1 (or a helper's deeper one) is then the last line,
    # the first exact one of its depth, after lines of no greater depth.
    engine, _ = start(ctx)
    positions = ORDINARY[1:3] + [CASTLING_GAME]
    odd = []
    searches = 0
    for multipv in (1, 3):
        engine.send(f"setoption name MultiPV value {multipv}")
        for position in positions:
            for go in [f"go nodes {n}" for n in (30000, 70000, 150000, 320000, 700000)] + \
                      ["stop after 0.3", "stop after 0.8"]:
                engine.send("ucinewgame")
                engine.send("position " + position)
                before = []
                if go.startswith("stop"):
                    engine.send("go infinite")
                    before = engine.quiet(float(go.split()[2]))
                    engine.send("stop")
                else:
                    engine.send(go)
                _, lines = engine.until("bestmove", 60 * ctx.slow)
                lines = before + lines
                check_answer(ctx, position, lines, lines[-1])
                last = lines[-2]
                final = scored(last)
                check(final is not None and final[1] == 1, f"last report: {last}")
                depth, _, score, bound = final
                earlier = list(filter(None, map(scored, lines[:-2])))
                said = {(d, s) for d, k, s, b in earlier if k == 1 and b is None}
                own = (not any(d == depth and k == 1 and b is None for d, k, _, b in earlier)
                       and bool(earlier) and earlier[-1][0] <= depth)
                searches += 1
                if bound is None and (depth, score) not in said and not own:
                    odd.append(f"MultiPV {multipv}, {position}, {go}: {last}")
    print(f"{searches} stopped searches, {len(odd)} last lines no line 1 of their depth said "
          f"({sum(o.startswith('MultiPV 3') for o in odd)} with MultiPV 3)")
    check(not odd, "; ".join(odd[:2] + [o for o in odd if o.startswith("MultiPV 3")][:2]))
    engine.close()


def search_faults(ctx, position, lines):
    """What the score checker of the games (tools/matches/scores.py) finds in one
    search's lines from position (the text after "position ")."""
    words = position.split()
    k = words.index("moves") if "moves" in words else len(words)
    start = None if words[0] == "startpos" else " ".join(words[1:k])
    played = words[k + 1:]

    def mated_after(pv):
        try:
            legal, _, in_check = ctx.referee.referee.examine(start, played + pv)
        except uci.PeerError as e:
            raise Failure(str(e))
        return not legal and in_check

    return scores.check_search(lines, mated_after, scores.REACH_SKARVOLIN)[0]


def case_scores(ctx):
    # The last line is not the line before it again, whatever ended the search.
    engine, _ = start(ctx)
    twice = []
    for position in ORDINARY + [f"fen {MATE_IN_THREE}", CASTLING_GAME]:
        for go in ("go depth 7", "go nodes 40000", "go movetime 150"):
            engine.send("position " + position)
            engine.send(go)
            _, lines = engine.until("bestmove", 30 * ctx.slow)
            check_answer(ctx, position, lines, lines[-1])
            twice += [f"{position}, {go}: {line}" for kind, line in
                      search_faults(ctx, position, lines) if kind == "last line twice"]
    check(not twice, f"{len(twice)} last lines sent twice: {twice[:2]}")
    # A root without a move says its score first: mated, or stalemate.
    for fen, said in ((MATED, "info depth 0 score mate 0"), (STALEMATE, "info depth 0 score cp 0")):
        for go in ("go depth 3", "go wtime 1000 btime 1000", "go infinite"):
            engine.send(f"position fen {fen}")
            engine.send(go)
            if go == "go infinite":
                engine.send("stop")
            _, lines = engine.until("bestmove", 10 * ctx.slow)
            check(lines == [said, "bestmove 0000"], f"{fen}, {go}: {lines}")
    engine.close()
    # Two sequences of one game each, fed line by line, every search waited for:
    # table mates read as exact by quiescence, made an exact mate of 13 with 8
    # plies of pv (false-mate.uci), and a null move's cut at a window above
    # every evaluation, a bound of "mate 213" (bound-mate.uci). No fault of the
    # score checker in any search (a last line that says the line before it
    # again with the nodes of a stopped iteration is the README's).
    for name in ("false-mate.uci", "bound-mate.uci"):
        engine, _ = start(ctx)
        faults = []
        position = None
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name)) as f:
            for line in f:
                line = line.strip()
                if not line or line in ("uci", "setoption name Threads value 1"):
                    continue
                engine.send(line)
                if line.startswith("position "):
                    position = line[len("position "):]
                elif line.startswith("go "):
                    _, lines = engine.until("bestmove", 60 * ctx.slow)
                    check_answer(ctx, position, lines, lines[-1])
                    faults += [f"{kind}: {l}" for kind, l in search_faults(ctx, position, lines)
                               if kind != "last line again, more nodes"]
        check(not faults, f"{name}: {len(faults)} faults: {faults[:3]}")
        engine.close()


def check_setoptions(ctx, engine, good, bad, refusal):
    """Each good setoption line is taken silently; each bad one gets the one
    info line that starts with refusal."""
    for line in good:
        engine.send(line)
        check(engine.sync(5 * ctx.slow) == [], f"{line}: output")
    for line in bad:
        engine.send(line)
        lines = engine.sync(5 * ctx.slow)
        check(len(lines) == 1 and lines[0].startswith(refusal), f"{line}: {lines}")


def case_options(ctx):
    engine, _ = start(ctx)
    good = ["setoption name Hash value 16", "setoption name Hash value 1000",
            "setoption name hash value 96",
            "setoption name Clear Hash", "setoption name Move Overhead value 50",
            "setoption name Ponder value true", "setoption name Ponder value false",
            "setoption name Threads value 3", "setoption name MultiPV value 2",
            "setoption name Threads value 1", "setoption name multipv value 1"]
    bad = ["setoption name Hash value 0", "setoption name Hash value 65537",
           "setoption name Hash value abc", "setoption name Hash", "setoption name Threads value 0",
           "setoption name Threads value 257", "setoption name MultiPV value 0",
           "setoption name Move Overhead value -5", "setoption name Ponder value maybe",
           "setoption Hash 16"]
    check_setoptions(ctx, engine, good, bad, "info string ")
    # A size the machine's memory cannot hold is refused, and the old table kept.
    with open("/proc/meminfo") as meminfo:
        total_kib = int(next(l for l in meminfo if l.startswith("MemTotal")).split()[1])
    if total_kib < 65536 * 1024:
        engine.send("setoption name Hash value 65536")
        lines = engine.sync(5 * ctx.slow)
        check(len(lines) == 1 and lines[0].startswith("info string Hash 65536 MiB cannot be")
              and lines[0].endswith("the table of 96 MiB is kept"), f"Hash 65536: {lines}")
        searched(ctx, engine, "startpos", "go depth 5", 30 * ctx.slow)
    # A small table still searches soundly; the overhead is taken off a movetime.
    engine.send("setoption name Hash value 1")
    searched(ctx, engine, "startpos", "go depth 6", 60 * ctx.slow)
    engine.send("setoption name Move Overhead value 300")
    _, _, seconds = searched(ctx, engine, "startpos", "go movetime 400", 5 * ctx.slow)
    check(seconds <= 0.4 - 0.3 + 0.1 * ctx.slow, f"movetime 400 less 300 overhead took {seconds:.2f} s")
    engine.close()


def case_levels(ctx):
    engine, _ = start(ctx)
    # The bounds: UCI_Elo 1000..2600, Skill Level 0..20, UCI_LimitStrength a check;
    # a UCI_Elo out of its bounds is brought to the nearer one, said once.
    good = ["setoption name UCI_Elo value 1000", "setoption name UCI_Elo value 2600",
            "setoption name Skill Level value 0", "setoption name Skill Level value 20",
            "setoption name UCI_LimitStrength value false"]
    bad = ["setoption name UCI_Elo value strong", "setoption name Skill Level value -1",
           "setoption name Skill Level value 21", "setoption name UCI_LimitStrength value 1"]
    check_setoptions(ctx, engine, good, bad, "info string bad value")
    for value, used in (("999", 1000), ("2601", 2600), ("40000", 2600)):
        check_setoptions(ctx, engine, [], [f"setoption name UCI_Elo value {value}"],
                         f"info string UCI_Elo {value} is out of 1000..2600: {used} is used")
    # Every limit answers a legal move at a low level, by UCI_Elo and by Skill Level.
    position = "startpos moves e2e4 c7c5 g1f3 d7d6"
    for way in (["setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1000"],
                ["setoption name UCI_LimitStrength value false", "setoption name Skill Level value 3"]):
        for line in way:
            engine.send(line)
        for go in ("go depth 3", "go nodes 400", "go movetime 50", "go wtime 3000 btime 3000 winc 30 binc 30",
                   "go wtime 40 btime 40", "go wtime 3000 btime 3000 movestogo 1"):
            _, _, seconds = searched(ctx, engine, position, go, 10 * ctx.slow)
            # A level takes a person's time on the clock, but never the whole clock.
            if "wtime" in go:
                clock = int(go.split()[2]) / 1000
                check(seconds < clock * ctx.slow, f"{go}: {seconds:.2f} s, past the clock")
        engine.send("position " + position)
        engine.send("go depth 6 searchmoves a2a3 h2h3")
        _, lines = engine.until("bestmove", 10 * ctx.slow)
        check_answer(ctx, position, lines, lines[-1], allowed={"a2a3", "h2h3"})
        move, _, _ = searched(ctx, engine, f"fen {MATE_IN_ONE}", "go depth 4", 10 * ctx.slow)
        check(move == "a1a8", f"a level missed the mate in one: {move}")
        move, _, _ = searched(ctx, engine, f"fen {MATED}", "go depth 3", 10 * ctx.slow)
        check(move == "0000", f"mated side answered {move}")
        # ponder, then ponderhit; infinite (which plays at full strength), then stop.
        engine.send("position " + position)
        engine.send("go ponder wtime 2000 btime 2000")
        check(not any(l.startswith("bestmove") for l in engine.quiet(0.3)), "bestmove while pondering")
        engine.send("ponderhit")
        _, lines = engine.until("bestmove", 5 * ctx.slow)
        check_answer(ctx, position, lines, lines[-1])
        engine.send("position " + position)
        engine.send("go infinite")
        check(not any(l.startswith("bestmove") for l in engine.quiet(0.3)), "bestmove during go infinite")
        engine.send("stop")
        _, lines = engine.until("bestmove", 3 * ctx.slow)
        check_answer(ctx, position, lines, lines[-1])
    # A game at the lowest level, every move legal, up to its end or 120 plies.
    engine.send("setoption name UCI_LimitStrength value true")
    engine.send("setoption name UCI_Elo value 1000")
    engine.send("ucinewgame")
    moves = []
    for _ in range(120):
        position = "startpos" + (" moves " + " ".join(moves) if moves else "")
        move, _, _ = searched(ctx, engine, position, "go wtime 2000 btime 2000 winc 20 binc 20", 5 * ctx.slow)
        if move == "0000":
            break
        moves.append(move)
    # Each ucinewgame draws a new seed: the same positions get other moves in some games.
    positions = ["startpos", "startpos moves e2e4", "startpos moves d2d4 d7d5",
                 "startpos moves e2e4 e7e5 g1f3 b8c6", "startpos moves c2c4 e7e5 b1c3"]
    games = set()
    for _ in range(8):
        engine.send("ucinewgame")
        games.add(tuple(searched(ctx, engine, p, "go nodes 3000", 10 * ctx.slow)[0] for p in positions))
    check(len(games) >= 2, f"eight new games, always the same moves: {games}")
    engine.close()


def case_human_time(ctx):
    # At a level on an hour's clock a person would think for minutes: with
    # Human-like Time (the default) the bestmove waits for stop, and comes at
    # once when it is sent; with it off, it comes by itself, as soon as the
    # level's search (80 nodes at 1000) is done.
    engine, _ = start(ctx)
    engine.send("setoption name UCI_LimitStrength value true")
    engine.send("setoption name UCI_Elo value 1000")
    position = "startpos moves e2e4 c7c5 g1f3 d7d6"
    go = "go wtime 3600000 btime 3600000 winc 10000 binc 10000"
    engine.send("position " + position)
    engine.send(go)
    early = engine.sync(5 * ctx.slow) + engine.quiet(0.5)
    check(not any(l.startswith("bestmove") for l in early), "a level on the clock did not wait")
    sent = engine.send("stop")
    when, lines = engine.until("bestmove", 5 * ctx.slow)
    check_answer(ctx, position, early + lines, lines[-1])
    print(f"stop to bestmove during a level's wait: {(when - sent) * 1000:.1f} ms")
    check(when - sent <= 0.25 * ctx.slow, f"stop took {(when - sent) * 1000:.0f} ms")
    engine.send("setoption name Human-like Time value false")
    searched(ctx, engine, position, go, 10 * ctx.slow)
    # A level's ponder search, its move known long before the hit, gives it at
    # the hit.
    engine.send("setoption name Human-like Time value true")
    engine.send("position " + position)
    engine.send("go ponder " + go[3:])
    check(not any(l.startswith("bestmove") for l in engine.quiet(0.3)), "bestmove while pondering")
    sent = engine.send("ponderhit")
    when, lines = engine.until("bestmove", 5 * ctx.slow)
    check_answer(ctx, position, lines, lines[-1])
    print(f"ponderhit to bestmove at a level: {(when - sent) * 1000:.1f} ms")
    check(when - sent <= 0.25 * ctx.slow, f"ponderhit took {(when - sent) * 1000:.0f} ms")
    engine.close()


def case_long_game(ctx):
    # 704 plies, a capture among the first, and a search at the end: the engine takes any length.
    engine, _ = start(ctx)
    moves = " ".join(["g1f3 g8f6 f3g1 f6g8"] * 175)
    position = "startpos moves e2e4 d7d5 e4d5 d8d5 " + moves
    engine.send("position " + position)
    check(engine.sync(10 * ctx.slow) == [], "output after a 704-ply game")
    searched(ctx, engine, position, "go depth 3", 30 * ctx.slow)
    engine.close()


def case_bench(ctx):
    # With Search Classic, iteration for iteration the same search as the default
    # mode: the bench's positions searched with "go depth 6" visit the bench's node count.
    out = subprocess.run([ctx.bench], capture_output=True, text=True, check=True).stdout
    expected = int(out.strip().splitlines()[-1].split()[1])
    positions = subprocess.run([ctx.bench, "positions"], capture_output=True, text=True,
                               check=True).stdout.splitlines()
    engine, _ = start(ctx)
    engine.send("setoption name Search value Classic")
    total = 0
    for line in positions:
        engine.send("ucinewgame")
        engine.send(line)
        engine.send("go depth 6")
        _, lines = engine.until("bestmove", 120 * ctx.slow)
        ends = [l for l in lines if " pv " in l or "bound " in l]
        total += int(ends[-1].split(" nodes ")[1].split()[0])
    print(f"nodes of the bench positions at depth 6: {total} (bench: {expected})")
    check(total == expected, f"full mode visited {total} nodes, the default mode {expected}")
    engine.close()


MATE_IN_THREE = "r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1"
CASTLING_GAME = "startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6 d2d4 e5d4 c3d4 c5b4"
ORDINARY = ["startpos", "startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",
            "fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8",
            "fen 2r2rk1/pp1bqppp/2n1pn2/3p4/3P4/P1NBPN2/1PQ2PPP/R4RK1 w - - 0 14"]


def pv_of(line):
    return line.split(" pv ")[1].split() if " pv " in line else []


def with_moves(position, moves):
    if not moves:
        return position
    return position + (" " if " moves " in position else " moves ") + " ".join(moves)


def check_pv_legal(ctx, position, line):
    """Every move of the line's pv is legal where it stands; answers the moves."""
    moves = pv_of(line)
    for k, move in enumerate(moves):
        check(move in ctx.referee.legal(with_moves(position, moves[:k])),
              f"pv move {k + 1} ({move}) is not legal: {line}")
    return moves


def check_last_report(ctx, position, lines):
    """The line before bestmove: depth, score, the search's nodes and a pv from the move played."""
    move, _ = bestmove(lines[-1])
    last = lines[-2]
    check(last.startswith("info depth ") and " score " in last, f"last report: {last}")
    check(pv_of(last)[:1] == [move], f"the last pv does not start with {move}: {last}")
    nodes = [int(l.split(" nodes ")[1].split()[0]) for l in lines if " nodes " in l]
    check(nodes[-1] == max(nodes), f"the last report's nodes are not the whole search's: {last}")
    for line in lines:
        if " pv " in line:
            check_pv_legal(ctx, position, line)
    return last


def case_modern(ctx):
    # The default search: the mate's pv reaches the mate; high fixed depths
    # answer; short clocks still search; the last report tells what was searched.
    engine, lines = start(ctx)
    check("option name Search type combo default Modern var Modern var Classic" in lines,
          "no Search option")
    position = f"fen {MATE_IN_THREE}"
    _, lines, _ = searched(ctx, engine, position, "go depth 9", 30 * ctx.slow)
    last = check_last_report(ctx, position, lines)
    check(" score mate 3 " in last, f"mate in 3: {last}")
    moves = pv_of(last)
    check(len(moves) == 5, f"the mate's pv stops short: {last}")
    check(not ctx.referee.legal(with_moves(position, moves)), f"the pv does not end in mate: {last}")
    for position in ORDINARY:
        engine.send("ucinewgame")
        _, lines, seconds = searched(ctx, engine, position, "go depth 12", 60 * ctx.slow)
        last = check_last_report(ctx, position, lines)
        check(last.startswith("info depth 12 "), f"depth 12 asked: {last}")
        print(f"go depth 12 answered in {seconds * 1000:.0f} ms: {position[:40]}")
    # A one-second clock, with and without movestogo: a search deeper than one
    # ply, and a move well inside the clock.
    for go in ("go wtime 1000 btime 1000", "go wtime 1000 btime 1000 movestogo 1",
               "go wtime 120 btime 120 winc 10 binc 10"):
        _, lines, seconds = searched(ctx, engine, ORDINARY[1], go, 10 * ctx.slow)
        last = check_last_report(ctx, ORDINARY[1], lines)
        depth = int(last.split()[2])
        clock = int(go.split()[2])
        print(f"{go}: depth {depth} in {seconds * 1000:.0f} ms")
        check(depth >= 2 or clock < 200, f"{go} searched one ply only: {last}")
        check(seconds * 1000 < clock, f"{go}: {seconds * 1000:.0f} ms")
    engine.close()

def score_and_wdl(line):
    """A score line's ((kind, value), (W, D, L) or None); wdl must follow the score
    and its bound."""
    words = line.split()
    at = words.index("score")
    after = at + 3 + (words[at + 3:at + 4] in (["lowerbound"], ["upperbound"]))
    if "wdl" not in words:
        return (words[at + 1], int(words[at + 2])), None
    check(words.index("wdl") == after, f"wdl not right after the score: {line}")
    return (words[at + 1], int(words[at + 2])), tuple(int(w) for w in words[after + 1:after + 4])


WINNING = "4k3/8/8/8/8/8/QQ6/4K3 w - - 0 1"  # two queens up
LOSING = "4k3/qq6/8/8/8/8/8/4K3 w - - 0 1"  # two queens down
MATED_IN_ONE = "7k/8/6K1/8/8/8/8/R7 b - - 0 1"  # Kg8 Ra8#


def case_wdl(ctx):
    # Off by default: no wdl. On: every score line of every kind of search (MultiPV
    # included) has its chances, the win chance never falling as the score of one
    # search rises, a positive score never less likely won than lost, and mates
    # certain. Off again: none.
    engine, lines = start(ctx)
    check("option name UCI_ShowWDL type check default false" in lines, "no UCI_ShowWDL option")
    table = [  # position, go, score sign of the last report: 1, -1, or 0 for either
        ("startpos", "go depth 8", 0),
        ("startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6", "go nodes 30000", 0),
        (f"fen {WINNING}", "go depth 6", 1),
        (f"fen {LOSING}", "go depth 6", -1),
        (f"fen {MATE_IN_ONE}", "go depth 4", 1),
        (f"fen {MATED_IN_ONE}", "go depth 4", -1),
        (f"fen {PROMOTION}", "go depth 16", 1),  # a depth: the same tree in every build
    ]
    _, lines, _ = searched(ctx, engine, "startpos", "go depth 6", 30 * ctx.slow)
    check(not any(" wdl " in l for l in lines), f"wdl without the option: {lines[-2]}")
    engine.send("setoption name UCI_ShowWDL value true")
    for multipv in (1, 3):
        engine.send(f"setoption name MultiPV value {multipv}")
        for position, go, sign in table:
            _, lines, _ = searched(ctx, engine, position, go, 30 * ctx.slow)
            scored = [score_and_wdl(l) for l in lines if " score " in l]
            check(scored and all(w is not None for _, w in scored), f"{position}: a score without wdl")
            for (kind, value), (w, d, l) in scored:
                if kind == "mate":
                    check((w, d, l) == ((1000, 0, 0) if value > 0 else (0, 0, 1000)),
                          f"{position}: mate {value} with wdl {w} {d} {l}")
                else:
                    check((value <= 0 or w >= l) and (value >= 0 or w <= l),
                          f"{position}: cp {value} with wdl {w} {d} {l}")
            chances = sorted((ordered(score), w) for score, (w, _, _) in scored)
            check(all(a[1] <= b[1] for a, b in zip(chances, chances[1:])),
                  f"{position}: the win chance falls as the score rises: {chances}")
            (kind, value), (w, d, l) = scored[-1]
            if sign > 0:
                check(w > 500 and l < 50, f"{position}: {kind} {value} wdl {w} {d} {l}")
            if sign < 0:
                check(l > 500 and w < 50, f"{position}: {kind} {value} wdl {w} {d} {l}")
    engine.send("setoption name UCI_ShowWDL value false")
    _, lines, _ = searched(ctx, engine, f"fen {WINNING}", "go depth 5", 30 * ctx.slow)
    check(not any(" wdl " in l for l in lines), f"wdl once the option is off: {lines[-2]}")
    engine.close()


SINGLE_MOVE = "k7/8/8/8/8/8/1q6/K7 w - - 0 1"  # Kxb2 only
FIVE_MOVES = "k7/8/8/8/8/8/7P/K7 w - - 0 1"


def ordered(score):
    """A score line's score as a number that sorts like the engine's scores."""
    kind, value = score
    return (100000 - value if value > 0 else -100000 - value) if kind == "mate" else value


def iteration_lines(lines):
    """The lines of a search before its last report: the last line, when it says
    again what a line 1 said (as it does after a MultiPV iteration's lines), is
    left out; a last line that an iteration wrote itself stays."""
    last = lines[-2]
    again = any(scored(l) == scored(last) and pv_of(l) == pv_of(last) for l in lines[:-2])
    return lines[:-2] if again else lines[:-1]


def multipv_groups(lines):
    """The exact lines of each iteration (a pv, no bound): [(depth, [(k, score, pv), ...])]."""
    groups = []
    for line in lines:
        if not line.startswith("info depth ") or " pv " not in line or "bound" in line:
            continue
        words = line.split()
        check(" multipv " in line, f"a line without its multipv index: {line}")
        k = int(words[words.index("multipv") + 1])
        at = words.index("score")
        score = (words[at + 1], int(words[at + 2]))
        depth = int(words[2])
        if k == 1 or not groups or groups[-1][0] != depth:
            groups.append((depth, []))
        groups[-1][1].append((k, score, pv_of(line), line))
    return groups


def case_multipv(ctx):
    # (position, MultiPV, go, lines expected, moves allowed or None, line 1's move or None)
    table = [
        (f"fen {MATE_IN_ONE}", 3, "go depth 6", 3, None, "a1a8"),
        (f"fen {SINGLE_MOVE}", 4, "go depth 6", 1, None, "a1b2"),
        (f"fen {FIVE_MOVES}", 8, "go depth 7", 5, None, None),
        ("startpos", 3, "go depth 7 searchmoves e2e4 d2d4 g1f3 c2c4", 3,
         {"e2e4", "d2d4", "g1f3", "c2c4"}, None),
        ("startpos moves e2e4 c7c5", 2, "go depth 5 searchmoves d2d4 b1c3", 2,
         {"d2d4", "b1c3"}, None),
        (ORDINARY[2], 4, "go depth 9", 4, None, None),
        (f"fen {MATE_IN_THREE}", 2, "go depth 9", 2, None, "f6a6"),
    ]
    engine, _ = start(ctx)
    for position, k, go, expected, allowed, first in table:
        engine.send(f"setoption name MultiPV value {k}")
        engine.send("ucinewgame")
        engine.send("position " + position)
        engine.send(go)
        _, lines = engine.until("bestmove", 60 * ctx.slow)
        move = check_answer(ctx, position, lines, lines[-1], allowed=allowed)
        last = check_last_report(ctx, position, lines)
        check(" multipv 1 " in last, f"the last report is not line 1: {last}")
        groups = multipv_groups(iteration_lines(lines))
        depth = int(go.split()[2])
        check(groups and groups[-1][0] == depth, f"{position}: no lines at depth {depth}")
        legal = ctx.referee.legal(position)
        for d, group in groups:
            check([g[0] for g in group] == list(range(1, expected + 1)),
                  f"{position} depth {d}: lines {[g[0] for g in group]}, {expected} expected")
            firsts = [g[2][0] for g in group]
            check(len(set(firsts)) == len(firsts), f"{position} depth {d}: a move twice {firsts}")
            check(all(m in (allowed or legal) for m in firsts), f"{position}: lines {firsts}")
            scores = [ordered(g[1]) for g in group]
            check(scores == sorted(scores, reverse=True), f"{position} depth {d}: not sorted {scores}")
        # Every line of the last iteration legal to its end; bestmove is line 1's move.
        for _, _, _, line in groups[-1][1]:
            check_pv_legal(ctx, position, line)
        check(groups[-1][1][0][2][0] == move, f"bestmove {move} is not line 1's: {groups[-1][1][0][3]}")
        if first is not None:
            check(move == first, f"{position}: {move} played, {first} expected")
        if position == f"fen {MATE_IN_ONE}":
            check(groups[-1][1][0][1] == ("mate", 1), f"mate in one: {groups[-1][1][0][3]}")
    # Stopped analysis with several lines; MultiPV 1 again writes no index.
    engine.send("setoption name MultiPV value 3")
    engine.send("position startpos")
    engine.send("go infinite")
    early = engine.quiet(0.5 * ctx.slow)
    engine.send("stop")
    _, lines = engine.until("bestmove", 5 * ctx.slow)
    check_answer(ctx, "startpos", early + lines, lines[-1])
    multipv_groups(early + lines[:-2])
    engine.send("setoption name MultiPV value 1")
    _, lines, _ = searched(ctx, engine, "startpos", "go depth 6", 30 * ctx.slow)
    check(not any(" multipv " in l for l in lines), f"MultiPV 1 with an index: {lines[-2]}")
    # Search Classic stays single-line, and says so.
    engine.send("setoption name Search value Classic")
    engine.send("setoption name MultiPV value 3")
    _, lines, _ = searched(ctx, engine, "startpos", "go depth 3", 30 * ctx.slow)
    said = [l for l in lines if l.startswith("info string ")]
    check(len(said) == 1 and "Search Classic" in said[0], f"Classic with MultiPV 3: {said}")
    check(not any(" multipv " in l for l in lines), "Search Classic wrote several lines")
    engine.close()


def case_threads(ctx):
    # Several threads: searches stopped at random moments, every limit, options
    # changed between searches; every answer legal, stop as quick as with one thread.
    engine, _ = start(ctx)
    rng = random.Random(20261225)
    positions = ["startpos", f"fen {CASTLING}", f"fen {EN_PASSANT}", ORDINARY[1], ORDINARY[3],
                 f"fen {PROMOTION}"]
    options = ["Threads value 2", "Threads value 4", "Threads value 7", "MultiPV value 2",
               "MultiPV value 1", "Hash value 8", "Hash value 32", "Clear Hash"]
    engine.send("setoption name Threads value 4")
    latencies = []
    for k in range(16):
        position = positions[k % len(positions)]
        engine.send("setoption name " + rng.choice(options))
        if k % 5 == 0:
            engine.send("ucinewgame")
        engine.send("position " + position)
        if k % 4 == 3:
            searched(ctx, engine, position, rng.choice(["go depth 9", "go movetime 150",
                                                        "go nodes 200000",
                                                        "go wtime 800 btime 800 winc 10 binc 10"]),
                     30 * ctx.slow)
            continue
        engine.send("go infinite" if k % 2 else "go wtime 60000 btime 60000")
        early = engine.quiet(rng.uniform(0.0, 0.4))
        check(not any(l.startswith("bestmove") for l in early), "bestmove before stop")
        sent = engine.send("stop")
        when, lines = engine.until("bestmove", 5 * ctx.slow)
        latencies.append((when - sent) * 1000)
        check_answer(ctx, position, early + lines, lines[-1])
    # A mate with threads; ponder and its hit; then many threads stopped.
    engine.send("setoption name MultiPV value 1")
    move, lines, _ = searched(ctx, engine, f"fen {MATE_IN_THREE}", "go depth 9", 30 * ctx.slow)
    check(move == "f6a6" and " score mate 3 " in lines[-2], f"mate in 3 with threads: {lines[-2]}")
    engine.send("position startpos moves e2e4 e7e5")
    engine.send("go ponder wtime 2000 btime 2000")
    engine.quiet(0.2)
    engine.send("ponderhit")
    _, lines = engine.until("bestmove", 5 * ctx.slow)
    check_answer(ctx, "startpos moves e2e4 e7e5", lines, lines[-1])
    many = []
    # The first search comes right after the option, with no isready between:
    # making that many threads must not hold the "go" and "stop" that follow.
    engine.send(f"setoption name Threads value {ctx.many}")
    for position in positions[:1] + positions[:3]:
        engine.send("position " + position)
        engine.send("go infinite")
        early = engine.quiet(0.3)
        sent = engine.send("stop")
        when, lines = engine.until("bestmove", 5 * ctx.slow)
        many.append((when - sent) * 1000)
        check_answer(ctx, position, early + lines, lines[-1])
    print(f"stop to bestmove with 2-7 threads (ms): median {statistics.median(latencies):.1f}, "
          f"max {max(latencies):.1f}; with {ctx.many} threads: first {many[0]:.1f}, then "
          + ", ".join(f"{t:.1f}" for t in many[1:]))
    check(statistics.median(latencies) <= 50 * ctx.slow, f"stop latencies {latencies}")
    check(max(latencies + many) <= 250 * ctx.slow, f"stop latencies {latencies} {many}")
    # quit during a threaded search ends the process at once.
    engine.send("go infinite")
    engine.quiet(0.2)
    engine.send("quit")
    try:
        code = engine.proc.wait(timeout=2 * ctx.slow)
    except subprocess.TimeoutExpired:
        engine.proc.kill()
        raise Failure("quit during a threaded search did not end the engine")
    time.sleep(0.2)  # what the engine said on standard error
    said = b"".join(engine.stderr).decode("utf-8", "replace")
    check(code == 0 and not said, f"exit code {code} after quit; standard error: {said[-3000:]}")


CHESS960 = "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9"
CASTLING = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"


def refusal(engine, ctx, position):
    """The one line answering a refused position (an isready after it)."""
    engine.send("position " + position)
    engine.send("isready")
    _, lines = engine.until("readyok", 10 * ctx.slow)
    check(len(lines) == 2 and lines[0].startswith("info string position refused, "),
          f"{position}: {lines}")
    return lines[0]


def case_chess960(ctx):
    # UCI_Chess960 off: castling is e1g1, a Chess960 FEN is refused as before.
    # On: both notations of the castling field read, castling is the king taking
    # its rook in position moves, searchmoves, pv and bestmove; refused fields are
    # named and the position before kept; Search Classic is refused.
    engine, lines = start(ctx)
    check("option name UCI_Chess960 type check default false" in lines, "no UCI_Chess960 option")
    line = refusal(engine, ctx, f"fen {CHESS960}")
    check("castling rights are KQkq or -" in line, line)
    best, _, _ = searched(ctx, engine, f"fen {CASTLING}", "go depth 3 searchmoves e1g1", 30 * ctx.slow)
    check(best == "e1g1", f"bestmove {best} for searchmoves e1g1")

    engine.send("setoption name UCI_Chess960 value true")
    ctx960 = argparse.Namespace(**vars(ctx))
    ctx960.referee = Referee(ctx.referee_path, chess960=True)
    try:
        table = [  # position, go, the only bestmove allowed (None: any legal one)
            (f"fen {CASTLING}", "go depth 3 searchmoves e1h1", "e1h1"),
            (f"fen {CASTLING.replace('KQkq', 'HAha')}", "go depth 3 searchmoves e1a1", "e1a1"),
            ("fen r5kr/8/8/8/8/8/8/R5KR w KQkq - 0 1", "go depth 3 searchmoves g1h1", "g1h1"),
            ("fen r5kr/8/8/8/8/8/8/R5KR w HAha - 0 1", "go depth 3 searchmoves g1a1", "g1a1"),
            ("fen r5kr/8/8/8/8/8/8/R5KR w HAha - 0 1 moves g1h1 g8h8", "go depth 5", None),
            ("fen 4k3/8/8/8/8/8/8/RR2K3 w B - 0 1 moves e1b1 e8e7", "go depth 5", None),
            (f"fen {CHESS960}", "go depth 8", None),
            (f"fen {CHESS960.replace('HFhf', 'KQkq')} moves c2c3 e6e5", "go depth 8", None),
            ("startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1h1", "go depth 6", None),
        ]
        for multipv in (1, 3):
            engine.send(f"setoption name MultiPV value {multipv}")
            for position, go, only in table:
                best, lines, _ = searched(ctx960, engine, position, go, 30 * ctx.slow)
                check(not any("position refused" in l for l in lines), f"{position}: {lines[0]}")
                check(only is None or best == only, f"{position}, {go}: bestmove {best}")
                for line in lines:
                    if " pv " in line:
                        check_pv_legal(ctx960, position, line)
        engine.send("setoption name MultiPV value 1")
        # The other notation's castling is no move in this one.
        engine.send(f"position fen {CASTLING}")
        engine.send("go depth 2 searchmoves e1g1 a1b1")
        _, lines = engine.until("bestmove", 30 * ctx.slow)
        check("info string searchmoves: 'e1g1' is not a legal move, skipped" in lines, lines[:2])
        line = refusal(engine, ctx, f"fen {CASTLING} moves e1g1")
        check("illegal move: 'e1g1'" in line, line)
        # Refused castling fields: one line naming the fault, the position kept.
        for fen, fault in [
            ("4k3/8/8/8/8/8/8/R3K3 w G - 0 1", "no rook on its file"),
            ("4k3/8/8/8/8/8/4K3/R6R w H - 0 1", "no king on the first rank between the rooks"),
            ("4k3/8/8/8/8/8/8/RR2K2R w BHA - 0 1", "more than two castling rights for a side"),
            ("4k3/8/8/8/8/8/8/RR2K2R w X - 0 1", "unknown letter in the castling rights"),
        ]:
            engine.send("position fen r5kr/8/8/8/8/8/8/R5KR w HAha - 0 1")
            line = refusal(engine, ctx, f"fen {fen}")
            check(fault in line and "the previous position is kept" in line, line)
            engine.send("go depth 1 searchmoves g1h1")
            _, lines = engine.until("bestmove", 30 * ctx.slow)
            check(lines[-1].split()[1] == "g1h1", f"after {fen}: {lines[-1]}")
        engine.send("setoption name Search value Classic")
        engine.send("isready")
        _, lines = engine.until("readyok", 10 * ctx.slow)
        check(lines[0].startswith("info string Search Classic does not play Chess960"), lines)
    finally:
        ctx960.referee.close()
    engine.close()


CASES = {name[5:]: f for name, f in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", default=os.path.join(REPO, "build", "skarvolin"),
                        help="the engine's command (split like a shell line)")
    parser.add_argument("--referee", default="/usr/games/stockfish")
    parser.add_argument("--bench", default=os.path.join(REPO, "build", "skarvolin-bench"))
    parser.add_argument("--slow", type=float, default=1.0,
                        help="factor on every time bound (emulators, sanitizers)")
    parser.add_argument("--many", type=int, default=64,
                        help="threads of the threads case's last stops")
    parser.add_argument("--threads", type=int, default=1,
                        help="Threads set after the handshake of every case")
    parser.add_argument("cases", nargs="*", metavar="CASE", help=", ".join(sorted(CASES)))
    args = parser.parse_args()
    unknown = [c for c in args.cases if c not in CASES]
    if unknown:
        parser.error(f"unknown cases {unknown}; the cases are {sorted(CASES)}")
    args.engine = shlex.split(args.engine)
    if not os.path.exists(args.referee):
        print(f"the referee {args.referee} is missing (apt-get install stockfish)")
        return 1
    args.referee_path = args.referee
    args.referee = Referee(args.referee)
    failed = 0
    try:
        for name in args.cases or sorted(CASES):
            began = time.monotonic()
            try:
                CASES[name](args)
                print(f"ok   {name} ({time.monotonic() - began:.1f} s)")
            except Failure as e:
                failed += 1
                print(f"FAIL {name}: {e}")
    finally:
        args.referee.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
