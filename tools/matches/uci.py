"""The project's one UCI client, which every Python tool speaks to an engine
with: a child process spoken to line by line (each output line stamped with its
arrival time), the handshake, an engine asked questions without a clock
(Engine), the rules referee (a Stockfish asked "go perft 1" and "d"), the checks
of "info" lines, and the end of a game by the rules.

Used by the match and SPRT drivers (match.py, sprt.py), the SPSA tuner
(tools/tuning/spsa.py), the mates' collector (mats.py), the speed measures
(tools/speed/vitesse.py, fils.py) and the full-UCI sessions
(tests/uci_complet/uci_complet.py). A tool elsewhere in tools/ imports it with
tools/matches on its path. Python 3 standard library only.
"""

import collections
import os
import queue
import re
import subprocess
import threading
import time

MOVE = re.compile(r"[a-h][1-8][a-h][1-8][nbrq]?")
FULL_BESTMOVE = re.compile(r"bestmove (\S+)(?: ponder (\S+))?")
WHOLE = re.compile(r"\d+")
SIGNED = re.compile(r"-?\d+")
# "info" fields whose value is one whole number; hashfull and cpuload are per mille.
INFO_NUMBERS = {"depth", "seldepth", "time", "nodes", "multipv", "currmovenumber", "hashfull",
                "nps", "tbhits", "sbhits", "cpuload"}
INFO_MOVES = {"pv", "refutation", "currline"}
PERFT_LINE = re.compile(r"([a-h][1-8][a-h][1-8][nbrq]?): 1")

GRACE_HANG = 10.0  # seconds past a side's clock before its bestmove counts as missing
GRACE_REPLY = 10.0  # seconds allowed for a reply that needs no thinking
GRACE_QUIT = 5.0  # seconds allowed for a process to end after "quit"


class Failure(Exception):
    """Something the engine under test did wrong; ends the game."""

    def __init__(self, kind, message):
        super().__init__(message)
        self.kind = kind


class PeerError(Exception):
    """The peer or the referee misbehaved: the run proves nothing."""


class UciProcess:
    """A child process spoken to line by line; its output lines carry arrival times."""

    def __init__(self, argv, name):
        self.name = name
        self.proc = subprocess.Popen(
            argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            bufsize=0)
        self.lines = queue.Queue()
        self.stderr = bytearray()
        self.history = collections.deque(maxlen=60)
        self.ended = False
        threading.Thread(target=self._read_stdout, daemon=True).start()
        self._stderr_thread = threading.Thread(target=self._read_stderr, daemon=True)
        self._stderr_thread.start()

    def _read_stdout(self):
        # Large reads, cut into lines here: each line is stamped when its bytes arrive.
        fd = self.proc.stdout.fileno()
        pending = b""
        while True:
            chunk = os.read(fd, 1 << 16)
            arrival = time.monotonic()
            if not chunk:
                break
            pending += chunk
            *complete, pending = pending.split(b"\n")
            for raw in complete:
                self.lines.put((arrival, raw + b"\n"))
        if pending:
            self.lines.put((time.monotonic(), pending))
        self.lines.put((time.monotonic(), None))

    def _read_stderr(self):
        fd = self.proc.stderr.fileno()
        while True:
            chunk = os.read(fd, 1 << 16)
            if not chunk:
                break
            self.stderr += chunk

    def send(self, text):
        self.history.append("> " + text[:200])
        try:
            self.proc.stdin.write((text + "\n").encode())
        except (BrokenPipeError, OSError):
            raise Failure("crash", f"{self.name} no longer reads its input (exit code "
                          f"{self.proc.poll()})")

    def read(self, deadline, waiting_for):
        """Next line as (arrival time, text without its LF); raises on EOF or deadline
        (None: no deadline)."""
        if self.ended:
            raise Failure("crash", f"{self.name} ended its output while {waiting_for}")
        wait = None if deadline is None else max(0.0, deadline - time.monotonic())
        try:
            arrival, raw = self.lines.get(timeout=wait)
        except queue.Empty:
            raise Failure("nobestmove" if waiting_for == "thinking" else "protocol",
                          f"{self.name} gave no answer in time while {waiting_for}")
        if raw is None:
            self.ended = True
            try:
                code = self.proc.wait(timeout=GRACE_QUIT)
            except subprocess.TimeoutExpired:
                code = None
            raise Failure("crash", f"{self.name} ended its output while {waiting_for} "
                          f"(exit code {code})")
        text = raw.decode("utf-8", errors="replace")
        if text.endswith("\n"):
            text = text[:-1]
        self.history.append("< " + text[:200])
        return arrival, text

    def quit(self):
        """Sends "quit" and returns the exit code (None when it had to be killed)."""
        try:
            self.proc.stdin.write(b"quit\n")
            self.proc.stdin.close()
        except (BrokenPipeError, OSError):
            pass
        try:
            code = self.proc.wait(timeout=GRACE_QUIT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            code = None
        self._stderr_thread.join(timeout=GRACE_QUIT)
        return code

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()


def handshake(process, options=(), strict=False):
    """uci / uciok, the options, isready / readyok. Lines before uciok are not judged;
    with strict, any line after it (an option refused) is a failure."""
    process.send("uci")
    deadline = time.monotonic() + GRACE_REPLY
    while process.read(deadline, "waiting for uciok")[1] != "uciok":
        pass
    for name, value in options:
        process.send(f"setoption name {name} value {value}")
    sync(process, "waiting for readyok after the handshake", strict)


def sync(process, waiting_for, strict=False):
    """isready / readyok; with strict, any other line before readyok is a failure."""
    process.send("isready")
    deadline = time.monotonic() + GRACE_REPLY
    while True:
        line = process.read(deadline, waiting_for)[1]
        if line == "readyok":
            return
        if strict:
            raise Failure("protocol", f"{process.name} wrote {line!r} while {waiting_for}")


class Engine(UciProcess):
    """An engine asked questions without a clock: after the handshake (with its
    options), commands and the lines up to an answer. A search waits as long as it
    takes unless seconds is given."""

    def __init__(self, argv, name=None, options=()):
        super().__init__(argv, name or os.path.basename(argv[0]))
        try:
            handshake(self, options)
        except Failure:
            self.kill()
            raise

    def until(self, prefix, seconds=None):
        """The lines (stripped) up to the first that starts with prefix, that one
        included."""
        deadline = None if seconds is None else time.monotonic() + seconds
        lines = []
        while True:
            line = self.read(deadline, f"waiting for {prefix!r}")[1].strip()
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def ready(self):
        sync(self, "waiting for readyok")


def position_command(start, moves):
    """start is None for the initial position, else a FEN."""
    head = "position startpos" if start is None else "position fen " + start
    return head + " moves " + " ".join(moves) if moves else head


class Referee:
    """A Stockfish that only answers questions about positions; with chess960, of
    Chess960 (its FENs in Shredder-FEN, castling as the king taking its rook)."""

    def __init__(self, path, chess960=False):
        self.process = UciProcess([path], "referee")
        try:
            handshake(self.process, [("UCI_Chess960", "true")] if chess960 else ())
        except Failure as failure:
            raise PeerError(f"referee: {failure}")

    def examine(self, start, moves):
        """(legal moves, FEN, whether the side to move is in check) after moves."""
        try:
            self.process.send(position_command(start, moves))
            self.process.send("go perft 1")
            legal = set()
            deadline = time.monotonic() + GRACE_REPLY
            while True:
                line = self.process.read(deadline, "listing moves")[1]
                found = PERFT_LINE.fullmatch(line)
                if found:
                    legal.add(found.group(1))
                elif line.startswith("Nodes searched:"):
                    break
            if int(line.split(":")[1]) != len(legal):
                raise PeerError(f"referee listed {len(legal)} moves but counted {line}")
            # The display is asked for only once the perft is over: Stockfish runs
            # "go" in a thread of its own, so the two answers could interleave.
            self.process.send("d")
            fen = None
            while True:
                line = self.process.read(deadline, "drawing the board")[1]
                if line.startswith("Fen: "):
                    fen = line[5:]
                elif line.startswith("Checkers:"):
                    break
            in_check = bool(line[len("Checkers:"):].strip())
        except Failure as failure:
            raise PeerError(f"referee: {failure}")
        if fen is None:
            raise PeerError("referee gave no FEN")
        return legal, fen, in_check

    def quit(self):
        self.process.quit()

    def kill(self):
        self.process.kill()


def dead_material(fen):
    """Bare kings, or kings and one knight or bishop: no mate can follow."""
    others = [c for c in fen.split()[0] if c.isalpha() and c not in "kK"]
    return not others or (len(others) == 1 and others[0] in "nNbB")


def check_info(line, legal):
    """Checks one "info" line of the full protocol; returns its depth, or None.

    Each field must be a known one with a well-formed value; the first pv move and
    the currmove must be legal in the searched position (not checked when legal is
    None). Text after "string" is free.
    """
    words = line.split()
    if len(words) < 2:
        raise Failure("protocol", f"empty info line {line!r}")
    depth = None
    k = 1
    while k < len(words):
        field = words[k]
        value = words[k + 1] if k + 1 < len(words) else ""
        if field == "string":
            break
        if field in INFO_NUMBERS:
            if not WHOLE.fullmatch(value):
                raise Failure("protocol", f"{field} {value!r} is not a whole number in {line!r}")
            if field in ("hashfull", "cpuload") and int(value) > 1000:
                raise Failure("protocol", f"{field} {value} is above 1000 in {line!r}")
            if field == "depth":
                depth = int(value)
            k += 2
        elif field == "score":
            number = words[k + 2] if k + 2 < len(words) else ""
            if value not in ("cp", "mate") or not SIGNED.fullmatch(number):
                raise Failure("protocol", f"malformed score in {line!r}")
            k += 3
            if k < len(words) and words[k] in ("lowerbound", "upperbound"):
                k += 1
        elif field == "wdl":
            chances = words[k + 1:k + 4]
            if (len(chances) != 3 or not all(WHOLE.fullmatch(c) for c in chances)
                    or sum(map(int, chances)) != 1000):
                raise Failure("protocol", f"wdl is not three per mille summing to 1000 in {line!r}")
            k += 4
        elif field == "currmove":
            if legal is not None and value not in legal:
                raise Failure("protocol", f"currmove {value!r} is not a legal move in {line!r}")
            k += 2
        elif field in INFO_MOVES:
            k += 1
            if field == "currline" and k < len(words) and WHOLE.fullmatch(words[k]):
                k += 1  # the cpu number
            first = k
            while k < len(words) and MOVE.fullmatch(words[k]):
                k += 1
            if k == first:
                raise Failure("protocol", f"{field} without moves in {line!r}")
            if field == "pv" and legal is not None and words[first] not in legal:
                raise Failure("protocol", f"pv move {words[first]} is not legal in {line!r}")
        else:
            raise Failure("protocol", f"unknown info field {field!r} in {line!r}")
    return depth


def adjudicate(legal, fen, in_check, seen, plies, max_plies):
    """The end of a game by the rules, or None: (result for white "1-0", "1/2-1/2"
    or "0-1", reason). seen counts the positions met so far (a Counter kept by the
    caller, this one added); plies is the number of moves played."""
    fields = fen.split()
    key = " ".join(fields[:4])
    seen[key] += 1
    white_to_move = fields[1] == "w"
    if not legal:
        if in_check:
            return ("0-1" if white_to_move else "1-0"), "checkmate"
        return "1/2-1/2", "stalemate"
    if seen[key] >= 3:
        return "1/2-1/2", "threefold repetition"
    if int(fields[4]) >= 100:
        return "1/2-1/2", "fifty-move rule"
    if dead_material(fen):
        return "1/2-1/2", "dead position"
    if plies >= max_plies:
        return "1/2-1/2", f"move cap of {max_plies} plies"
    return None


def go_clock(clocks, increment, movestogo=None):
    """The "go" line of a real clock: clocks are white's and black's ms."""
    line = f"go wtime {clocks[0]} btime {clocks[1]} winc {increment} binc {increment}"
    return line + f" movestogo {movestogo}" if movestogo else line


def think(process, go, allowed, on_line=None):
    """One turn: writes the "go" line and reads until "bestmove"; every other line
    goes to on_line, when given. The clock starts before the write (a reply may be
    stamped before send returns); the reply may come up to GRACE_HANG seconds
    past the allowed ms before it counts as missing. Returns (the bestmove line,
    the ms it took)."""
    start = time.monotonic()
    process.send(go)
    deadline = start + allowed / 1000 + GRACE_HANG
    while True:
        arrival, line = process.read(deadline, "thinking")
        if line.startswith("bestmove"):
            return line, int((arrival - start) * 1000)
        if on_line is not None:
            on_line(line)

