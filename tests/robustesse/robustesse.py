#!/usr/bin/env python3
"""Sessions that push the engine to its limits, through a real pipe.

  python3 robustesse.py ENGINE [unittest arguments, e.g. PartieLongue]

- PartieLongue: a game of 700 legal plies (knights going back and forth) is played
  up to the capacity and refused beyond it; "go", "bd", "lc", "reprendre" and a
  second, resynchronising "position" still behave at the edge of the arrays.
- EntreeHostile: end of input in the middle of a line, lines of a megabyte, lines of
  NUL bytes, bytes 0x80-0xFF: the engine answers as it should, keeps its position
  and ends with exit code 0.
- Reproductibilite: two fresh processes fed the same long session of "position" and
  "go" turns with a budget of 0 (one iteration each) write the same bytes, but for
  the time and nps fields of the info lines.
"""

import re
import subprocess
import sys
import unittest

ENGINE = None
TIMEOUT = 120

BANNER = "Skarvolin v0.1.3b2 "
BORDER = "+-+-+-+-+-+-+-+-+"
# The knights' round trip: four plies that bring back the starting position.
SHUFFLE = ["g1f3", "g8f6", "f3g1", "f6g8"]
CAPACITY = 589  # moves accepted from a new game: none at ply 590 or later
E_AIGU = b"\xc3\xa9"  # the e-acute of the engine under test (--e-aigu 82 for Windows)


def run(data, timeout=TIMEOUT):
    """Feeds the bytes, closes the input and returns (exit code, output lines)."""
    result = subprocess.run([ENGINE], input=data, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=timeout)
    if result.stderr:
        raise AssertionError("the engine wrote to standard error:\n"
                             + result.stderr.decode("utf-8", errors="replace")[:4000])
    # The engine writes its e-acute in the console's encoding: one byte 0x82 on
    # Windows. It is read back as UTF-8 like everything else.
    text = result.stdout.replace(E_AIGU, "\u00e9".encode()).decode("utf-8", errors="strict")
    if text and not text.endswith("\n"):
        raise AssertionError(f"the output does not end with a line end: {text[-200:]!r}")
    return result.returncode, text.split("\n")[:-1]


def session(*lines):
    return "".join(line + "\n" for line in lines).encode()


class Board:
    """A board to draw expected "bd" output: enough for plain moves."""

    START = ["RNBQKBNR", "PPPPPPPP", "........", "........",
             "........", "........", "pppppppp", "rnbqkbnr"]  # rank 8 first, white lower case

    def __init__(self):
        self.rows = [list(r) for r in self.START]

    def square(self, name):
        return 8 - int(name[1]), ord(name[0]) - ord("a")

    def play(self, move):
        (r1, c1), (r2, c2) = self.square(move[:2]), self.square(move[2:4])
        assert self.rows[r1][c1] != ".", f"no piece for {move}"
        self.rows[r2][c2], self.rows[r1][c1] = self.rows[r1][c1], "."

    def drawing(self):
        lines = []
        for row in self.rows:
            lines += [BORDER, "|" + "|".join(" " if c == "." else c for c in row) + "|"]
        return lines + [BORDER]


def board_after(moves):
    board = Board()
    for move in moves:
        board.play(move)
    return board.drawing()


def opening_moves(white):
    """The 20 first moves of a side in the starting set-up, in coordinate text."""
    pawn, step, double, knight, jump = ("2", "3", "4", "1", "3") if white else ("7", "6", "5", "8", "6")
    moves = set()
    for f in "abcdefgh":
        moves |= {f + pawn + f + step, f + pawn + f + double}
    for start, targets in (("b", "ac"), ("g", "fh")):
        moves |= {start + knight + t + jump for t in targets}
    return moves


def opening_listing(white):
    """The same moves as "lc" writes them: piece letter or blank, from, "-", to."""
    return {("N" if m[0] in "bg" and m[1] in "18" else " ") + m[:2] + "-" + m[2:]
            for m in opening_moves(white)}


def take_drawing(lines, at):
    drawing = lines[at:at + 17]
    return drawing, at + 17


class PartieLongue(unittest.TestCase):
    def test_700_plies_up_to_the_capacity(self):
        game = [SHUFFLE[k % 4] for k in range(700)]
        position = "position startpos moves " + " ".join(game)
        played = game[:CAPACITY]
        memory = "".join(m + " " for m in played)
        refused = [
            f"Erreur : partie trop longue! : {game[CAPACITY]}",
            f"ChaineMouvements : {' '.join(game)}, Depart : {game[CAPACITY][:2]}, "
            f"Arrivee : {game[CAPACITY][2:4]}",
            f"DerniereChaineMouvement : {memory}",
        ]
        code, out = run(session(
            "ucinewgame", position, "isready",
            "go", "bd", "lc", "coup e7e5", "isready",
            "reprendre", "bd", "lc", "isready",
            "go wtime 1000 btime 1000 winc 0 binc 0", "bd", "isready",
            position, "bd", "isready",
            "reprendre", "reprendre", "reprendre", "bd", "go", "isready"))
        self.assertEqual(code, 0)
        self.assertTrue(out[0].startswith(BANNER), out[0])
        self.assertEqual(out[1:5], refused + ["readyok"])

        # At the capacity "go" plays nothing; the board shows the 589 moves.
        self.assertEqual(out[5], "bestmove 0000")
        drawing, at = take_drawing(out, 6)
        self.assertEqual(drawing, board_after(played))
        listing = out[at:at + 20]
        self.assertEqual(set(listing), opening_listing(white=False))
        self.assertEqual(out[at + 20:at + 22],
                         ["Erreur : partie trop longue! : e7e5", "readyok"])
        at += 22

        # One move back: white to move in the starting set-up, at ply 589.
        drawing, at = take_drawing(out, at)
        self.assertEqual(drawing, board_after(played[:-1]))
        self.assertEqual(set(out[at:at + 20]), opening_listing(white=True))
        self.assertEqual(out[at + 20], "readyok")
        at += 21

        # There is room for one more search and one more move.
        reports = []
        while not out[at].startswith("bestmove"):
            reports.append(out[at])
            at += 1
        self.assertTrue(reports and all(r.startswith("info depth 1 ") for r in reports), reports)
        reply = out[at][len("bestmove "):]
        self.assertIn(reply, opening_moves(white=True))
        drawing, at = take_drawing(out, at + 1)
        self.assertEqual(drawing, board_after(played[:-1] + [reply]))
        self.assertEqual(out[at], "readyok")
        at += 1

        # The engine's move broke the remembered list: the game is set up again
        # from the start and refused at the same place, with the same three lines.
        self.assertEqual(out[at:at + 3], refused)
        drawing, at = take_drawing(out, at + 3)
        self.assertEqual(drawing, board_after(played))
        self.assertEqual(out[at], "readyok")
        at += 1

        # Three moves back, deep in the journal, and a search from there.
        drawing, at = take_drawing(out, at)
        self.assertEqual(drawing, board_after(played[:-3]))
        while out[at].startswith("info "):
            at += 1
        self.assertRegex(out[at], r"^bestmove [a-h][1-8][a-h][1-8]$")
        self.assertEqual(out[at + 1:], ["readyok"])


class EntreeHostile(unittest.TestCase):
    def test_end_of_input_in_the_middle_of_a_line(self):
        code, out = run(b"ucinewgame\nposition startpos moves e2e4 e7e5\nbd")
        self.assertEqual(code, 0)
        self.assertEqual(out[1:], board_after(["e2e4", "e7e5"]))

    def test_end_of_input_in_the_middle_of_a_move_list(self):
        code, out = run(b"ucinewgame\nbd\nposition startpos moves e2e4 e7")
        self.assertEqual(code, 0)
        self.assertEqual(out[1:], board_after([]))

    def test_lines_of_a_megabyte(self):
        code, out = run(
            b"ucinewgame\nposition startpos moves e2e4\n"
            # Longer than 1 MiB: dropped without a reply.
            + b"coup " + b"x" * (1 << 20) + b"\n"
            # A megabyte of moves that are not moves: applying stops at the first.
            + b"position startpos moves e2e4 " + b"zz " * 333333 + b"\n"
            # A megabyte of blanks after a move: read whole, trimmed, played.
            + b"coup e7e5" + b" " * 1000000 + b"\n"
            + b"bd\nisready\n")
        self.assertEqual(code, 0)
        self.assertEqual(out[1:], board_after(["e2e4", "e7e5"]) + ["readyok"])

    def test_lines_of_nul_bytes(self):
        code, out = run(
            b"ucinewgame\nposition startpos moves d2d4\n"
            + b"\x00" * 100000 + b"\n"
            + b"\x00position startpos moves d2d4 d7d5\n"
            + b"bd\x00coup d7d5\n"
            + b"isready\n")
        self.assertEqual(code, 0)
        self.assertEqual(out[1:], board_after(["d2d4"]) + ["readyok"])

    def test_bytes_0x80_to_0xff(self):
        code, out = run(
            b"ucinewgame\nposition startpos moves e2e4 e7e5\n"
            + bytes(range(0x80, 0x100)) + b"\n"
            + b"coup \xe9\xe8\xff\xfe\n"
            + b"roiechec \xc3\xa9\n"
            + b"dep \xff\xff 7\n"
            + b"position startpos moves e2e4 e7e5 \xff\xff\xff\xff\n"
            + b"\xff\xfeucinewgame\n"
            + b"bd\nisready\n")
        self.assertEqual(code, 0)
        self.assertEqual(out[1:4], ["erreur : coup mal form\u00e9", "Erreur : case non valide!",
                                    "Erreur : case non valide!"])
        self.assertEqual(out[4:], board_after(["e2e4", "e7e5"]) + ["readyok"])

    def test_mixed_line_ends_keep_the_position(self):
        code, out = run(b"ucinewgame\r\nposition startpos moves c2c4\r\r\n\n\rbd\r\n"
                        b"position startpos moves c2c4 c7c5\rbd")
        self.assertEqual(code, 0)
        self.assertEqual(out[1:], board_after(["c2c4"]) + board_after(["c2c4", "c7c5"]))


def masked(lines):
    """The output with the time and nps fields of the info lines taken out."""
    result = []
    for line in lines:
        if line.startswith("info "):
            line = re.sub(r" nps \S+", "", re.sub(r" time \d+", " time", line))
        result.append(line)
    return result


class Reproductibilite(unittest.TestCase):
    GO = "go wtime 1000 btime 1000 winc 0 binc 0"  # budget 0: one iteration

    def play_session(self):
        """Plays the engine against itself, turn by turn; returns (input, output)."""
        process = subprocess.Popen([ENGINE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True, bufsize=1)
        sent, received = [], [process.stdout.readline().rstrip("\n")]

        def send(line):
            sent.append(line)
            process.stdin.write(line + "\n")
            process.stdin.flush()

        def read_until(prefix):
            while True:
                line = process.stdout.readline()
                self.assertTrue(line, "the engine ended its output")
                received.append(line.rstrip("\n"))
                if line.startswith(prefix):
                    return line.rstrip("\n")

        send("uci")
        read_until("uciok")
        for opening, plies in (([], 160), (["e2e4", "c7c5", "g1f3", "d7d6"], 120)):
            send("ucinewgame")
            moves = list(opening)
            while len(moves) < plies:
                send("position startpos moves " + " ".join(moves) if moves else "position startpos")
                send(self.GO)
                move = read_until("bestmove ")[len("bestmove "):]
                if move == "0000":
                    break
                moves.append(move)
            send("bd")
            send("isready")
            read_until("readyok")
        process.stdin.close()
        rest = process.stdout.read()
        errors = process.stderr.read()
        process.stdout.close()
        process.stderr.close()
        self.assertEqual(process.wait(timeout=TIMEOUT), 0)
        self.assertEqual(errors, "")
        received += rest.split("\n")[:-1]
        return session(*sent), received

    def test_two_fresh_processes_write_the_same(self):
        data, first = self.play_session()
        code, second = run(data)
        self.assertEqual(code, 0)
        bestmoves = [line for line in first if line.startswith("bestmove ")]
        self.assertGreater(len(bestmoves), 100)
        depths = {line.split()[2] for line in first if line.startswith("info depth ")}
        self.assertEqual(depths, {"1"})
        self.assertEqual(len(first), len(second))
        for k, (a, b) in enumerate(zip(masked(first), masked(second))):
            self.assertEqual(a, b, f"line {k + 1} differs:\n{first[k]}\n{second[k]}")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if sys.argv[1] == "--e-aigu" and len(sys.argv) > 3:
        E_AIGU = bytes.fromhex(sys.argv[2])
        del sys.argv[1:3]
    ENGINE = sys.argv.pop(1)
    unittest.main(verbosity=2)
