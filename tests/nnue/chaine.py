#!/usr/bin/env python3
"""The network's tools end to end, on a tiny fixture: self-play records, a run
cut short and resumed (the same bytes as one whole run), a network trained in
seconds whose loss falls and whose integer export stays near its float
weights, and the engine playing with it through EvalFile."""
import argparse
import os
import re
import subprocess
import sys
import tempfile


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--parties", required=True)
    p.add_argument("--entraineur", required=True)
    p.add_argument("--engine", required=True)
    p.add_argument("--openings", required=True)
    a = p.parse_args()
    d = tempfile.mkdtemp()
    common = ["--modern", "1", "--bin", "1", "--depth", "30", "--nodes", "1000", "--threads", "2",
              "--openings", a.openings, "--seed", "3"]
    entier, repris = os.path.join(d, "entier.bin"), os.path.join(d, "repris.bin")
    subprocess.run([a.parties, "16", entier] + common, check=True, capture_output=True)
    subprocess.run([a.parties, "9", repris] + common, check=True, capture_output=True)
    with open(repris, "r+b") as f:  # an interrupted run: its last game cut mid-record
        f.truncate(os.path.getsize(repris) - 45)
    subprocess.run([a.parties, "16", repris, "--resume", "1"] + common, check=True,
                   capture_output=True)
    with open(entier, "rb") as f1, open(repris, "rb") as f2:
        b1, b2 = f1.read(), f2.read()
    if len(b1) < 32 * 500 or len(b1) % 32 != 0:
        sys.exit(f"too few records: {len(b1)} bytes")
    if b1 != b2:
        sys.exit("a resumed run differs from a whole one")

    net = os.path.join(d, "petit.nnue")
    r = subprocess.run([a.entraineur, net, entier, "--epochs", "4", "--threads", "2",
                        "--batch", "256", "--lr", "0.002", "--holdout", "4"],
                       capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        sys.exit(f"trainer failed: {r.stderr}")
    pertes = [float(x) for x in re.findall(r"training loss ([0-9.]+)", r.stderr)]
    if len(pertes) != 4 or not pertes[-1] < pertes[0]:
        sys.exit(f"the training loss does not fall: {pertes}\n{r.stderr}")
    # The integer network read back as the engine reads it, against the float
    # one on the held-out positions: within 10 cp on average, 100 at most.
    ecart = re.search(r"mean gap ([0-9.]+) cp, largest ([0-9]+) cp, ([0-9]+) held-out", r.stderr)
    if not ecart or int(ecart.group(3)) == 0:
        sys.exit(f"no comparison of the exported network: {r.stderr}")
    if float(ecart.group(1)) > 10 or int(ecart.group(2)) > 100:
        sys.exit(f"the exported network strays from the float one: {ecart.group(0)}")

    session = (f"uci\nsetoption name Use NNUE value true\nsetoption name EvalFile value {net}\n"
               "isready\nposition startpos moves e2e4\ngo depth 6\n")
    e = subprocess.Popen([a.engine, "--full-uci"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         text=True)
    e.stdin.write(session)
    e.stdin.flush()
    lignes = []
    for ligne in e.stdout:
        lignes.append(ligne.strip())
        if ligne.startswith("bestmove"):
            break
    e.stdin.write("quit\n")
    e.stdin.close()
    e.wait(timeout=10)
    if any(l.startswith("info string") for l in lignes):
        sys.exit(f"the engine refused the network: {lignes}")
    if not lignes or not lignes[-1].startswith("bestmove"):
        sys.exit(f"no bestmove: {lignes}")
    print(f"{len(b1) // 32} records, losses {pertes}, {ecart.group(0)}, {lignes[-1]}")


if __name__ == "__main__":
    main()
