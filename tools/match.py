#!/usr/bin/env python3
"""Plays whole games between Skarvolin and a UCI peer (Debian's Stockfish by default).

Both programs are driven over pipes the way a chess interface drives them: "uci",
"isready", "ucinewgame", then for every turn "position startpos moves <whole game>"
and "go wtime .. btime .. winc .. binc ..". The driver keeps real clocks: a side's
thinking time runs from the moment "go" is written to the moment its "bestmove"
line arrives, and the increment is added after the move.

A third process, a Stockfish of its own, is the rules referee: its "go perft 1"
list says which moves are legal, its "d" display gives the position (FEN) and the
checkers. Games end by mate, stalemate, threefold repetition, the fifty-move rule,
dead material (bare kings, or a single minor piece) or the move cap.

Skarvolin is held to the protocol strictly. A game fails on an illegal or malformed
bestmove, a time loss, a crash, a missing bestmove, any line after "go" that is not
an "info" line before the one "bestmove", any text in answer to "position" (checked
with "isready": only "readyok" may come back), any output on standard error, a
non-zero exit code after "quit", and any difference between the engine's "bd"
drawing and the referee's board. The exit code is 1 when any game failed.

Python 3 standard library only.
"""

import argparse
import collections
import concurrent.futures
import os
import queue
import re
import subprocess
import sys
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_ENGINE = os.path.join(REPO, "build", "skarvolin")
DEFAULT_PEER = "/usr/games/stockfish"

# Short openings from common theory; each is played once with each colour.
OPENINGS = [
    "e2e4 e7e5 g1f3 b8c6",
    "d2d4 d7d5 c2c4 e7e6",
    "e2e4 c7c5 g1f3 d7d6",
    "e2e4 e7e6 d2d4 d7d5",
    "e2e4 c7c6 d2d4 d7d5",
    "d2d4 g8f6 c2c4 g7g6",
    "c2c4 e7e5 b1c3 g8f6",
    "g1f3 d7d5 g2g3 g8f6",
    "e2e4 d7d5 e4d5 d8d5",
    "d2d4 g8f6 c2c4 e7e6",
    "e2e4 e7e5 f1c4 g8f6",
    "e2e4 g7g6 d2d4 f8g7",
    "d2d4 f7f5 g2g3 g8f6",
    "c2c4 c7c5 g1f3 b8c6",
    "e2e4 b8c6 d2d4 d7d5",
    "b2b3 e7e5 c1b2 b8c6",
    "e2e4 e7e5 g1f3 g8f6",
    "d2d4 d7d5 g1f3 g8f6",
    "e2e4 c7c5 b1c3 b8c6",
    "f2f4 d7d5 g1f3 g8f6",
]

MOVE = re.compile(r"[a-h][1-8][a-h][1-8][nbrq]?")
ENGINE_BESTMOVE = re.compile(r"bestmove ([a-h][1-8][a-h][1-8][nbrq]?)")
PEER_BESTMOVE = re.compile(r"bestmove (\S+)(?: ponder \S+)?")
PERFT_LINE = re.compile(r"([a-h][1-8][a-h][1-8][nbrq]?): 1")
DEPTH = re.compile(r"^info depth (\d+) ")

GRACE_HANG = 10.0  # seconds past a side's clock before its bestmove counts as missing
GRACE_REPLY = 10.0  # seconds allowed for a reply that needs no thinking
GRACE_QUIT = 5.0  # seconds allowed for a process to end after "quit"

# Kinds of failure, in the order the summary lists them.
FAILURES = [
    ("illegal", "illegal moves"),
    ("time", "time losses"),
    ("crash", "crashes"),
    ("nobestmove", "missing bestmoves"),
    ("protocol", "protocol errors"),
    ("drift", "board drifts"),
]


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
        """Next line as (arrival time, text without its LF); raises on EOF or deadline."""
        if self.ended:
            raise Failure("crash", f"{self.name} ended its output while {waiting_for}")
        try:
            arrival, raw = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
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


def handshake(process, options=()):
    """uci / uciok, the options, isready / readyok. Lines before uciok are not judged."""
    process.send("uci")
    deadline = time.monotonic() + GRACE_REPLY
    while process.read(deadline, "waiting for uciok")[1] != "uciok":
        pass
    for name, value in options:
        process.send(f"setoption name {name} value {value}")
    sync(process, "waiting for readyok after the handshake")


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


def position_command(moves):
    return "position startpos moves " + " ".join(moves) if moves else "position startpos"


class Referee:
    """A Stockfish that only answers questions about positions."""

    def __init__(self, path):
        self.process = UciProcess([path], "referee")
        try:
            handshake(self.process)
        except Failure as failure:
            raise PeerError(f"referee: {failure}")

    def examine(self, moves):
        """(legal moves, FEN, whether the side to move is in check) after moves."""
        try:
            self.process.send(position_command(moves))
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


def engine_drawing(fen):
    """The 17 lines "bd" must write for the board part of a FEN: white lower case."""
    border = "+-+-+-+-+-+-+-+-+"
    lines = []
    for rank in fen.split()[0].split("/"):
        cells = []
        for c in rank:
            if c.isdigit():
                cells.extend(" " * int(c))
            else:
                cells.append(c.swapcase())
        lines += [border, "|" + "|".join(cells) + "|"]
    return lines + [border]


def dead_material(fen):
    """Bare kings, or kings and one knight or bishop: no mate can follow."""
    others = [c for c in fen.split()[0] if c.isalpha() and c not in "kK"]
    return not others or (len(others) == 1 and others[0] in "nNbB")


def parse_control(text):
    """"4+0.05" -> (4000, 50) in milliseconds."""
    base, _, inc = text.partition("+")
    try:
        base_ms = round(float(base) * 1000)
        inc_ms = round(float(inc or "0") * 1000)
    except ValueError:
        raise argparse.ArgumentTypeError(f"time control {text!r} is not BASE+INC in seconds")
    if base_ms <= 0 or inc_ms < 0:
        raise argparse.ArgumentTypeError(f"time control {text!r} needs a positive base")
    return base_ms, inc_ms


def format_control(control):
    return f"{control[0] / 1000:g}+{control[1] / 1000:g}"


class Game:
    """One game; run() fills result, reason, failure and the statistics."""

    def __init__(self, number, opening, engine_white, control, args):
        self.number = number
        self.opening = opening.split()
        self.engine_white = engine_white
        self.control = control
        self.args = args
        self.moves = []
        self.result = None  # "1-0", "1/2-1/2", "0-1" or "*" when it failed
        self.reason = ""
        self.failure = None  # (kind, message) for a failure of the engine
        self.peer_error = None
        self.peer_time_loss = False
        self.engine_times = []
        self.engine_depths = []
        self.history = []

    # Score of the engine: 1, 0.5 or 0.
    def score(self):
        if self.result == "1/2-1/2":
            return 0.5
        won_white = self.result == "1-0"
        return 1.0 if won_white == self.engine_white else 0.0

    def run(self):
        engine = peer = referee = None
        try:
            referee = Referee(self.args.referee)
            engine = UciProcess([self.args.engine], "Skarvolin")
            peer = UciProcess([self.args.peer], "Stockfish")
            self._play(engine, peer, referee)
        except Failure as failure:
            self.result = "*"
            self.failure = (failure.kind, str(failure))
        except PeerError as error:
            self.result = "*"
            self.peer_error = str(error)
        finally:
            if engine is not None:
                self._close_engine(engine)
            for other in (peer, referee):
                if other is not None:
                    other.kill() if self.failure or self.peer_error else other.quit()
        return self

    def _close_engine(self, engine):
        if self.failure is not None:
            self.history = list(engine.history)
            engine.kill()
            return
        code = engine.quit()
        if code != 0:
            self.result = "*"
            self.failure = ("crash", f"Skarvolin ended with exit code {code} after quit")
        elif engine.stderr:
            self.result = "*"
            self.failure = ("crash", "Skarvolin wrote to standard error: "
                            + engine.stderr[:2000].decode("utf-8", errors="replace"))
        if self.failure is not None:
            self.history = list(engine.history)

    def _peer_options(self):
        options = [("Threads", 1), ("Hash", 16), ("Move Overhead", self.args.peer_overhead)]
        if self.args.peer_elo:
            options += [("UCI_LimitStrength", "true"), ("UCI_Elo", self.args.peer_elo)]
        else:
            options.append(("Skill Level", self.args.peer_skill))
        return options

    def _play(self, engine, peer, referee):
        handshake(engine)
        try:
            handshake(peer, self._peer_options())
        except Failure as failure:
            raise PeerError(f"peer: {failure}")
        engine.send("ucinewgame")
        sync(engine, "answering ucinewgame", strict=True)
        peer.send("ucinewgame")
        try:
            sync(peer, "answering ucinewgame")
        except Failure as failure:
            raise PeerError(f"peer: {failure}")

        clocks = [self.control[0], self.control[0]]  # white, black, in ms
        increment = self.control[1]
        seen = collections.Counter()
        while True:
            legal, fen, in_check = referee.examine(self.moves)
            white_to_move = len(self.moves) % 2 == 0
            if self._finished(legal, fen, in_check, white_to_move, seen):
                break
            if len(self.moves) < len(self.opening):
                move = self.opening[len(self.moves)]
                if move not in legal:
                    raise PeerError(f"opening move {move} is not legal")
                self.moves.append(move)
                continue
            side = 0 if white_to_move else 1
            if white_to_move == self.engine_white:
                move, elapsed = self._engine_turn(engine, fen, clocks, increment)
                if move not in legal:
                    raise Failure("illegal", f"Skarvolin played {move}, which is not legal "
                                  f"after: {position_command(self.moves)}")
                if elapsed > clocks[side]:
                    raise Failure("time", f"Skarvolin used {elapsed} ms with {clocks[side]} "
                                  "ms on its clock")
                self.engine_times.append(elapsed)
            else:
                move, elapsed = self._peer_turn(peer, clocks, increment)
                if move not in legal:
                    raise PeerError(f"peer played {move}, which is not legal")
                if elapsed > clocks[side]:
                    self.peer_time_loss = True
                    self._end("1-0" if self.engine_white else "0-1",
                              f"Stockfish lost on time ({elapsed} ms for {clocks[side]} ms)")
                    break
            clocks[side] += increment - elapsed
            self.moves.append(move)
        # The engine's board must match the final position too.
        self._check_board(engine, fen)

    def _finished(self, legal, fen, in_check, white_to_move, seen):
        fields = fen.split()
        seen[" ".join(fields[:4])] += 1
        if not legal:
            if in_check:
                self._end("0-1" if white_to_move else "1-0", "checkmate")
            else:
                self._end("1/2-1/2", "stalemate")
        elif seen[" ".join(fields[:4])] >= 3:
            self._end("1/2-1/2", "threefold repetition")
        elif int(fields[4]) >= 100:
            self._end("1/2-1/2", "fifty-move rule")
        elif dead_material(fen):
            self._end("1/2-1/2", "dead position")
        elif len(self.moves) >= self.args.max_plies:
            self._end("1/2-1/2", f"move cap of {self.args.max_plies} plies")
        return self.result is not None

    def _end(self, result, reason):
        self.result = result
        self.reason = reason

    def _go_command(self, clocks, increment):
        return (f"go wtime {clocks[0]} btime {clocks[1]} winc {increment} binc {increment}")

    def _check_board(self, engine, fen):
        """Sends the game, then "isready": only "readyok" may answer; then compares "bd"."""
        engine.send(position_command(self.moves))
        sync(engine, "answering position", strict=True)
        if self.args.other_engine:
            return
        engine.send("bd")
        engine.send("isready")
        deadline = time.monotonic() + GRACE_REPLY
        drawing = []
        while True:
            line = engine.read(deadline, "drawing the board")[1]
            if line == "readyok":
                break
            drawing.append(line)
        expected = engine_drawing(fen)
        if drawing != expected:
            raise Failure("drift", "the engine's board differs from the referee's after: "
                          + position_command(self.moves) + "\nengine:\n" + "\n".join(drawing)
                          + "\nreferee (" + fen + "):\n" + "\n".join(expected))

    def _engine_turn(self, engine, fen, clocks, increment):
        self._check_board(engine, fen)
        side = 0 if len(self.moves) % 2 == 0 else 1
        engine.send(self._go_command(clocks, increment))
        start = time.monotonic()
        deadline = start + clocks[side] / 1000 + GRACE_HANG
        depth = 0
        while True:
            arrival, line = engine.read(deadline, "thinking")
            if line.startswith("bestmove"):
                break
            if not line.startswith("info "):
                raise Failure("protocol", f"Skarvolin wrote {line!r} after go")
            found = DEPTH.match(line)
            if found:
                depth = int(found.group(1))
        found = (PEER_BESTMOVE if self.args.other_engine else ENGINE_BESTMOVE).fullmatch(line)
        if not found or not MOVE.fullmatch(found.group(1)):
            raise Failure("illegal", f"malformed bestmove line {line!r}")
        self.engine_depths.append(depth)
        return found.group(1), int((arrival - start) * 1000)

    def _peer_turn(self, peer, clocks, increment):
        side = 0 if len(self.moves) % 2 == 0 else 1
        try:
            peer.send(position_command(self.moves))
            peer.send(self._go_command(clocks, increment))
            start = time.monotonic()
            deadline = start + clocks[side] / 1000 + GRACE_HANG
            while True:
                arrival, line = peer.read(deadline, "thinking")
                if line.startswith("bestmove"):
                    break
        except Failure as failure:
            raise PeerError(f"peer: {failure}")
        found = PEER_BESTMOVE.fullmatch(line)
        if not found or not MOVE.fullmatch(found.group(1)):
            raise PeerError(f"peer wrote {line!r}")
        return found.group(1), int((arrival - start) * 1000)

    def describe(self):
        colour = "white" if self.engine_white else "black"
        head = (f"game {self.number:3d}  {format_control(self.control):>9}  Skarvolin {colour:5}"
                f"  {' '.join(self.opening):20}  ")
        if self.peer_error:
            return head + f"ABORTED (peer): {self.peer_error}"
        if self.failure:
            kind, message = self.failure
            text = head + f"FAILED ({kind}) after {len(self.moves)} plies: {message}"
            text += "\n    moves: " + " ".join(self.moves)
            if self.history:
                text += "\n    last exchanges with the engine:\n      " + "\n      ".join(
                    self.history[-25:])
            return text
        average_time = sum(self.engine_times) / max(1, len(self.engine_times))
        average_depth = sum(self.engine_depths) / max(1, len(self.engine_depths))
        return (head + f"{self.result:7}  {self.reason}, {len(self.moves)} plies, "
                f"engine {average_time:.0f} ms/move depth {average_depth:.1f}")


def default_concurrency():
    # Half the processors this process may use, so that every engine and peer
    # thinking at once still has a processor: at most 6 games at a time.
    try:
        cores = len(os.sched_getaffinity(0))
    except AttributeError:
        cores = os.cpu_count() or 2
    return max(1, min(6, cores // 2))


def main():
    parser = argparse.ArgumentParser(
        description="Plays refereed games between Skarvolin and Stockfish over pipes.")
    parser.add_argument("--engine", default=DEFAULT_ENGINE,
                        help="engine under test (default: build/skarvolin)")
    parser.add_argument("--peer", default=DEFAULT_PEER, help="the opponent (default: %(default)s)")
    parser.add_argument("--referee", default=None,
                        help="the Stockfish that judges the rules (default: the peer's path)")
    parser.add_argument("--games", type=int, default=12,
                        help="games per time control, colours alternating (default: 12)")
    parser.add_argument("--tc", type=parse_control, action="append", metavar="BASE+INC",
                        help="time control in seconds, e.g. 4+0.05; may be repeated "
                        "(default: 4+0.05)")
    parser.add_argument("--concurrency", "-j", type=int, default=default_concurrency(),
                        help="games played at the same time (each uses three processes)")
    parser.add_argument("--peer-skill", type=int, default=0,
                        help="Stockfish's Skill Level, 0..20 (default: %(default)s)")
    parser.add_argument("--peer-elo", type=int, default=0,
                        help="limit Stockfish with UCI_Elo (1350..2850) instead of Skill Level")
    parser.add_argument("--peer-overhead", type=int, default=100,
                        help="Stockfish's Move Overhead in ms, so that it keeps its time "
                        "(default: %(default)s)")
    parser.add_argument("--max-plies", type=int, default=400,
                        help="adjudicate a draw after this many plies (default: %(default)s)")
    parser.add_argument("--other-engine", action="store_true",
                        help="the engine under test is another UCI engine: no \"bd\" comparison, "
                        "and a ponder move may follow its bestmove")
    args = parser.parse_args()
    args.referee = args.referee or args.peer
    controls = args.tc or [(4000, 50)]
    for path in (args.engine, args.peer, args.referee):
        if not os.access(path, os.X_OK):
            parser.error(f"{path} is not an executable program")
    if args.games < 1 or args.concurrency < 1 or args.max_plies < 1:
        parser.error("--games, --concurrency and --max-plies must be positive")

    games = []
    for control in controls:
        for k in range(args.games):
            opening = OPENINGS[(k // 2) % len(OPENINGS)]
            games.append(Game(len(games) + 1, opening, k % 2 == 0, control, args))

    print(f"{len(games)} games, {args.concurrency} at a time, engine {args.engine}, peer "
          f"{args.peer} ("
          + (f"UCI_Elo {args.peer_elo}" if args.peer_elo else f"Skill Level {args.peer_skill}")
          + ")", flush=True)
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.concurrency) as pool:
        for game in concurrent.futures.as_completed([pool.submit(g.run) for g in games]):
            print(game.result().describe(), flush=True)

    print(f"\nsummary after {time.monotonic() - started:.0f} s", flush=True)
    failed = False
    for control in controls + ([None] if len(controls) > 1 else []):
        chosen = [g for g in games if control is None or g.control == control]
        played = [g for g in chosen if not g.failure and not g.peer_error]
        wins = sum(1 for g in played if g.score() == 1.0)
        draws = sum(1 for g in played if g.score() == 0.5)
        losses = len(played) - wins - draws
        counts = collections.Counter(g.failure[0] for g in chosen if g.failure)
        aborted = sum(1 for g in chosen if g.peer_error)
        peer_flags = sum(1 for g in chosen if g.peer_time_loss)
        label = "all" if control is None else format_control(control)
        print(f"{label:>9}: games {len(chosen)}, score {wins + draws / 2:g}/{len(played)} "
              f"(+{wins} ={draws} -{losses}), "
              + ", ".join(f"{title} {counts[kind]}" for kind, title in FAILURES)
              + f", aborted by the peer {aborted}, peer time losses {peer_flags}")
        failed = failed or bool(counts) or aborted > 0
    print("RESULT: " + ("FAILED" if failed else "passed"), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
