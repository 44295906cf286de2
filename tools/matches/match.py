#!/usr/bin/env python3
"""Plays whole games between Skarvolin and a UCI peer (Debian's Stockfish by default).

Both programs are driven over pipes the way a chess interface drives them: "uci",
"isready", "ucinewgame", then for every turn "position startpos moves <whole game>"
(or "position fen <FEN> moves ..." from an opening file) and "go wtime .. btime ..
winc .. binc .." or "go movetime ..". The driver keeps real clocks: a side's
thinking time runs from the moment "go" is written to the moment its "bestmove"
line arrives, and the increment is added after the move. With a fixed time per
move, a reply later than that time plus a tolerance is a time loss.

Two modes: "default" drives the engine's fixed UCI subset (games from the start
position only, its "bd" board compared with the referee's); "full" starts it with
--full-uci, where it has no board of its own, and checks every "info" line instead
(whole numbers where the protocol has numbers, the first pv move and every currmove
legal) and the ponder move after "bestmove" (legal after the best move).

A third process, a Stockfish of its own, is the rules referee: its "go perft 1"
list says which moves are legal, its "d" display gives the position (FEN) and the
checkers. Games end by mate, stalemate, threefold repetition, the fifty-move rule,
dead material (bare kings, or a single minor piece) or the move cap; from a FEN the
half-move clock starts at the FEN's own.

Skarvolin is held to the protocol strictly. A game fails on an illegal or malformed
bestmove, a time loss, a crash, a missing bestmove, any line after "go" that is not
an "info" line before the one "bestmove", any text in answer to "position" (checked
with "isready": only "readyok" may come back), any output on standard error, a
non-zero exit code after "quit", any difference between the engine's "bd" drawing
and the referee's board (default mode), and any malformed "info" line or illegal
pv, currmove or ponder move (full mode). The exit code is 1 when any game failed, 2
for bad arguments or a bad opening file.

Python 3 standard library only.
"""

import argparse
import collections
import concurrent.futures
import os
import queue
import random
import re
import subprocess
import sys
import threading
import time

from uci import (FULL_BESTMOVE, GRACE_REPLY, MOVE, WHOLE, Failure, PeerError, Referee,
                 UciProcess, adjudicate, check_info, dead_material, go_clock, handshake,
                 position_command, sync, think)

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools", "counts"))
import chess960  # noqa: E402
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

ENGINE_BESTMOVE = re.compile(r"bestmove ([a-h][1-8][a-h][1-8][nbrq]?)")
PEER_BESTMOVE = re.compile(r"bestmove (\S+)(?: ponder \S+)?")
DEPTH = re.compile(r"^info depth (\d+) ")
MOVETIME_TOLERANCE = 100  # ms a reply to "go movetime" may come late, unless told otherwise

# A time control: base and increment in ms, or movetime in ms (then base is None).
Control = collections.namedtuple("Control", "base inc movetime")

# Kinds of failure, in the order the summary lists them.
FAILURES = [
    ("illegal", "illegal moves"),
    ("time", "time losses"),
    ("crash", "crashes"),
    ("nobestmove", "missing bestmoves"),
    ("protocol", "protocol errors"),
    ("drift", "board drifts"),
]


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


def fen_problem(fen):
    """What makes a FEN unfit to start a game, or None. The referee judges checks."""
    fields = fen.split()
    if len(fields) != 6:
        return "neither 4 EPD fields nor 6 FEN fields"
    board, side, castling, passant, halfmoves, number = fields
    ranks = board.split("/")
    if len(ranks) != 8:
        return "not 8 ranks"
    squares = {}
    for row, rank in enumerate(ranks):
        column = 0
        for c in rank:
            if c in "12345678":
                column += int(c)
            elif c in "pnbrqkPNBRQK":
                if column < 8:
                    squares["abcdefgh"[column] + str(8 - row)] = c
                column += 1
            else:
                return f"bad character {c!r} in the board"
        if column != 8:
            return f"rank {8 - row} does not hold 8 squares"
    pieces = list(squares.values())
    if pieces.count("K") != 1 or pieces.count("k") != 1:
        return "not one king of each colour"
    if pieces.count("P") > 8 or pieces.count("p") > 8:
        return "more than 8 pawns of a colour"
    if any(p in "pP" and square[1] in "18" for square, p in squares.items()):
        return "a pawn on rank 1 or 8"
    if side not in ("w", "b"):
        return f"side to move {side!r}"
    if not re.fullmatch(r"-|K?Q?k?q?", castling):
        return f"castling field {castling!r}"
    # A right needs its king and rook at home (Stockfish looks for the rook blindly).
    homes = {"K": ("e1K", "h1R"), "Q": ("e1K", "a1R"), "k": ("e8k", "h8r"), "q": ("e8k", "a8r")}
    for right in castling.replace("-", ""):
        if any(squares.get(home[:2]) != home[2] for home in homes[right]):
            return f"castling right {right} without its king and rook at home"
    if passant != "-":
        # The pawn that just stepped two squares stands in front of the empty square.
        rank, stepped, behind, pawn = ("6", "5", "7", "p") if side == "w" else ("3", "4", "2", "P")
        if (not re.fullmatch(r"[a-h]" + rank, passant) or squares.get(passant[0] + stepped) != pawn
                or passant in squares or passant[0] + behind in squares):
            return f"en passant square {passant!r} without the pawn that stepped"
    if not WHOLE.fullmatch(halfmoves) or not WHOLE.fullmatch(number) or int(number) < 1:
        return "bad move counters"
    return None


def read_openings(path):
    """The FENs of an EPD/FEN file; raises ValueError naming the line at fault."""
    fens = []
    with open(path, encoding="utf-8") as lines:
        for line_number, line in enumerate(lines, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split()
            if len(fields) >= 6 and WHOLE.fullmatch(fields[4]) and WHOLE.fullmatch(fields[5]):
                fen = " ".join(fields[:6]) if len(fields) == 6 else line
            else:
                # EPD: the counters come from its hmvc and fmvn operations, if any.
                operations = " ".join(fields[4:])
                halfmoves = re.search(r"\bhmvc (\d+);", operations)
                moves = re.search(r"\bfmvn (\d+);", operations)
                fen = " ".join(fields[:4] + [halfmoves.group(1) if halfmoves else "0",
                                             moves.group(1) if moves else "1"])
            problem = fen_problem(fen)
            if problem:
                raise ValueError(f"{path}:{line_number}: {problem}: {line}")
            fens.append(fen)
    if not fens:
        raise ValueError(f"{path} holds no position")
    return fens


def check_openings(path, fens):
    """The referee's word on each opening: the side not to move is not in check, and
    the game is not over already. Returns what is wrong, or None."""
    referee = Referee(path)
    try:
        for fen in fens:
            fields = fen.split()
            other_side = " ".join([fields[0], "b" if fields[1] == "w" else "w", "-", "-", "0", "1"])
            if referee.examine(other_side, [])[2]:
                return f"the side not to move is in check: {fen}"
            legal = referee.examine(fen, [])[0]
            if not legal:
                return f"no legal move (mate or stalemate): {fen}"
            if int(fields[4]) >= 100 or dead_material(fen):
                return f"drawn already (fifty-move rule or dead material): {fen}"
    finally:
        referee.quit()
    return None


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
    return Control(base_ms, inc_ms, None)


def parse_movetime(text):
    if not WHOLE.fullmatch(text) or int(text) < 1:
        raise argparse.ArgumentTypeError(f"movetime {text!r} is not a positive number of ms")
    return Control(None, 0, int(text))


def format_control(control):
    if control.movetime is not None:
        return f"{control.movetime}ms/move"
    return f"{control.base / 1000:g}+{control.inc / 1000:g}"


class Game:
    """One game; run() fills result, reason, failure and the statistics."""

    def __init__(self, number, opening, engine_white, control, args):
        self.number = number
        self.start, self.opening = opening  # FEN or None, moves played from it first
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
            referee = Referee(self.args.referee, chess960=bool(self.args.chess960))
            full = self.args.mode == "full" and not self.args.other_engine
            engine = UciProcess([self.args.engine] + (["--full-uci"] if full else []),
                                "Skarvolin")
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
        if self.args.chess960:
            options.append(("UCI_Chess960", "true"))
        if self.args.peer_elo:
            options += [("UCI_LimitStrength", "true"), ("UCI_Elo", self.args.peer_elo)]
        else:
            options.append(("Skill Level", self.args.peer_skill))
        return options

    def _play(self, engine, peer, referee):
        engine_options = list(self.args.engine_option)
        if self.args.chess960:
            engine_options.insert(0, ("UCI_Chess960", "true"))
        handshake(engine, engine_options, strict=bool(engine_options))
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

        clocks = [self.control.base, self.control.base]  # white, black, in ms
        increment = self.control.inc
        seen = collections.Counter()
        ponder = None  # the engine's ponder move, judged once its best move is on the board
        while True:
            legal, fen, in_check = referee.examine(self.start, self.moves)
            if ponder is not None and ponder not in legal:
                raise Failure("protocol", f"Skarvolin's ponder move {ponder} is not legal "
                              f"after: {position_command(self.start, self.moves)}")
            ponder = None
            white_to_move = fen.split()[1] == "w"
            if self._finished(legal, fen, in_check, white_to_move, seen):
                break
            if len(self.moves) < len(self.opening):
                move = self.opening[len(self.moves)]
                if move not in legal:
                    raise PeerError(f"opening move {move} is not legal")
                self.moves.append(move)
                continue
            side = 0 if white_to_move else 1
            allowed = self._allowed(clocks[side])
            if white_to_move == self.engine_white:
                move, ponder, elapsed = self._engine_turn(engine, fen, legal, side, clocks,
                                                         increment)
                if move not in legal:
                    raise Failure("illegal", f"Skarvolin played {move}, which is not legal "
                                  f"after: {position_command(self.start, self.moves)}")
                if elapsed > allowed:
                    raise Failure("time", f"Skarvolin used {elapsed} ms " + self._limit_text(
                        clocks[side]))
                self.engine_times.append(elapsed)
            else:
                move, elapsed = self._peer_turn(peer, side, clocks, increment)
                if move not in legal:
                    raise PeerError(f"peer played {move}, which is not legal")
                if elapsed > allowed:
                    self.peer_time_loss = True
                    self._end("1-0" if self.engine_white else "0-1",
                              f"Stockfish lost on time ({elapsed} ms "
                              + self._limit_text(clocks[side]) + ")")
                    break
            if self.control.movetime is None:
                clocks[side] += increment - elapsed
            self.moves.append(move)
        # The engine's board must match the final position too.
        self._check_board(engine, fen)

    def _finished(self, legal, fen, in_check, white_to_move, seen):
        end = adjudicate(legal, fen, in_check, seen, len(self.moves), self.args.max_plies)
        if end is not None:
            self._end(*end)
        return self.result is not None

    def _end(self, result, reason):
        self.result = result
        self.reason = reason

    def _allowed(self, clock):
        """The ms a side may think before it loses on time."""
        if self.control.movetime is not None:
            return self.control.movetime + self.args.movetime_tolerance
        return clock

    def _limit_text(self, clock):
        if self.control.movetime is not None:
            return (f"for go movetime {self.control.movetime} (tolerance "
                    f"{self.args.movetime_tolerance} ms)")
        return f"with {clock} ms on its clock"

    def _go_command(self, clocks, increment):
        if self.control.movetime is not None:
            return f"go movetime {self.control.movetime}"
        return go_clock(clocks, increment)

    def _check_board(self, engine, fen):
        """Sends the game, then "isready": only "readyok" may answer; then compares "bd"."""
        engine.send(position_command(self.start, self.moves))
        sync(engine, "answering position", strict=True)
        if self.args.other_engine or self.args.mode == "full":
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
                          + position_command(self.start, self.moves) + "\nengine:\n"
                          + "\n".join(drawing)
                          + "\nreferee (" + fen + "):\n" + "\n".join(expected))

    def _engine_turn(self, engine, fen, legal, side, clocks, increment):
        """(best move, ponder move or None, ms used); the ponder move is judged later."""
        full = self.args.mode == "full"
        self._check_board(engine, fen)
        depth = 0

        def info(line):
            nonlocal depth
            if not line.startswith("info "):
                raise Failure("protocol", f"Skarvolin wrote {line!r} after go")
            if full:
                depth = check_info(line, legal) or depth
            else:
                found = DEPTH.match(line)
                if found:
                    depth = int(found.group(1))

        line, elapsed = think(engine, self._go_command(clocks, increment),
                              self._allowed(clocks[side]), info)
        if full or self.args.other_engine:
            found = FULL_BESTMOVE.fullmatch(line)
            ponder = found and found.group(2)
        else:
            found = ENGINE_BESTMOVE.fullmatch(line)
            ponder = None
        if (not found or not MOVE.fullmatch(found.group(1))
                or (ponder is not None and not MOVE.fullmatch(ponder))):
            raise Failure("illegal", f"malformed bestmove line {line!r}")
        self.engine_depths.append(depth)
        return found.group(1), ponder, elapsed

    def _peer_turn(self, peer, side, clocks, increment):
        try:
            peer.send(position_command(self.start, self.moves))
            line, elapsed = think(peer, self._go_command(clocks, increment),
                                  self._allowed(clocks[side]))
        except Failure as failure:
            raise PeerError(f"peer: {failure}")
        found = PEER_BESTMOVE.fullmatch(line)
        if not found or not MOVE.fullmatch(found.group(1)):
            raise PeerError(f"peer wrote {line!r}")
        return found.group(1), elapsed

    def describe(self):
        colour = "white" if self.engine_white else "black"
        opening = " ".join(self.opening) if self.start is None else "fen " + self.start
        head = (f"game {self.number:3d}  {format_control(self.control):>9}  Skarvolin {colour:5}"
                f"  {opening:20}  ")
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
                f"engine {average_time:.0f} ms/move (longest {max(self.engine_times, default=0)})"
                f" depth {average_depth:.1f}")


def chess960_starts(count, seed=None):
    """(count distinct Chess960 start FENs drawn at random, the seed used)."""
    if not 1 <= count <= 960:
        raise SystemExit("--chess960 takes 1 to 960 start positions")
    seed = random.randrange(1 << 32) if seed is None else seed
    numbers = random.Random(seed).sample(range(960), count)
    return [chess960.start_fen(n) for n in numbers], seed


def parse_option(text):
    name, equals, value = text.partition("=")
    if not equals or not name.strip():
        raise argparse.ArgumentTypeError(f"{text!r} is not NAME=VALUE")
    return name.strip(), value.strip()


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
    parser.add_argument("--mode", choices=("default", "full"), default="default",
                        help="default: the engine's fixed UCI subset, games from the start "
                        "position, its \"bd\" board compared; full: the engine started with "
                        "--full-uci, \"position fen\" allowed, info lines and the ponder move "
                        "checked (default: %(default)s)")
    parser.add_argument("--openings", metavar="FILE",
                        help="EPD or FEN file, one position a line (4 EPD fields or 6 FEN "
                        "fields; blank lines and lines starting with # are skipped); games start "
                        "from them, each played with both colours (full mode only; default: "
                        "short openings from the start position)")
    parser.add_argument("--tc", type=parse_control, action="append", metavar="BASE+INC",
                        help="time control in seconds, e.g. 4+0.05; may be repeated "
                        "(default: 4+0.05)")
    parser.add_argument("--movetime", type=parse_movetime, action="append", metavar="MS",
                        help="a fixed time per move instead of clocks: every go is \"go movetime "
                        "MS\", for the peer too, and a reply later than MS plus "
                        "--movetime-tolerance is a time loss; may be repeated and mixed with "
                        "--tc, each one played --games times")
    parser.add_argument("--movetime-tolerance", type=int, default=MOVETIME_TOLERANCE,
                        metavar="MS", help="how late a reply to go movetime may come "
                        "(default: %(default)s ms)")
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
    parser.add_argument("--engine-option", type=parse_option, action="append", default=[],
                        metavar="NAME=VALUE", help="an option set on the engine after its "
                        "handshake (full mode only), e.g. Threads=4; may be repeated")
    parser.add_argument("--other-engine", action="store_true",
                        help="the engine under test is another UCI engine: no \"bd\" comparison, "
                        "and a ponder move may follow its bestmove (it must be legal)")
    parser.add_argument("--chess960", type=int, default=0, metavar="N",
                        help="Chess960 games from N start positions drawn at random (full "
                        "mode only), each played with both colours; UCI_Chess960 is set on "
                        "the engine, the peer and the referee")
    parser.add_argument("--seed", type=int, default=None,
                        help="seed of the --chess960 draw (default: a new one, printed)")
    args = parser.parse_args()
    args.referee = args.referee or args.peer
    controls = (args.tc or []) + (args.movetime or []) or [Control(4000, 50, None)]
    for path in (args.engine, args.peer, args.referee):
        if not os.access(path, os.X_OK):
            parser.error(f"{path} is not an executable program")
    if args.games < 1 or args.concurrency < 1 or args.max_plies < 1:
        parser.error("--games, --concurrency and --max-plies must be positive")
    if args.movetime_tolerance < 0:
        parser.error("--movetime-tolerance must not be negative")
    if args.engine_option and args.mode == "default":
        parser.error("--engine-option needs --mode full: the default mode has no options")
    if args.openings and args.mode == "default":
        parser.error("--openings needs --mode full: in the default mode the engine always "
                     "plays from the start position")
    openings = [(None, line.split()) for line in OPENINGS]
    if args.chess960:
        if args.mode == "default" or args.openings:
            parser.error("--chess960 needs --mode full and no --openings")
        fens, args.seed = chess960_starts(args.chess960, args.seed)
        openings = [(fen, []) for fen in fens]
    elif args.openings:
        try:
            fens = read_openings(args.openings)
            problem = check_openings(args.referee, fens)
        except (OSError, ValueError) as error:
            parser.error(str(error))
        except (PeerError, Failure) as error:
            parser.error(f"the referee could not judge the openings: {error}")
        if problem:
            parser.error(f"{args.openings}: {problem}")
        openings = [(fen, []) for fen in fens]

    games = []
    for control in controls:
        for k in range(args.games):
            opening = openings[(k // 2) % len(openings)]
            games.append(Game(len(games) + 1, opening, k % 2 == 0, control, args))

    if args.chess960:
        print(f"Chess960: {len(openings)} start positions, seed {args.seed}", flush=True)
    print(f"{len(games)} games, {args.concurrency} at a time, {args.mode} mode, engine "
          f"{args.engine}, peer {args.peer} ("
          + (f"UCI_Elo {args.peer_elo}" if args.peer_elo else f"Skill Level {args.peer_skill}")
          + ")" + "".join(f", engine {n} {v}" for n, v in args.engine_option), flush=True)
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
