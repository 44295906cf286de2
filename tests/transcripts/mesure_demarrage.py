#!/usr/bin/env python3
"""Start-up figures of UCI engines: time from process start to "uciok", and peak
resident size, over several runs. Prints figures; it is not a test.

Usage: mesure_demarrage.py [--runs N] ENGINE [ENGINE...]
Example: mesure_demarrage.py build/skarvolin /usr/games/stockfish
"""

import argparse
import os
import subprocess
import time


def one_run(engine):
    """Milliseconds from the start of the process to the "uciok" line, and the
    peak resident size in KiB."""
    start = time.monotonic()
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    proc.stdin.write(b"uci\n")
    proc.stdin.flush()
    seen = b""
    while b"uciok\n" not in seen:
        chunk = os.read(proc.stdout.fileno(), 65536)
        if not chunk:
            raise RuntimeError(f"{engine} ended before uciok")
        seen += chunk
    elapsed = (time.monotonic() - start) * 1000.0
    proc.stdin.write(b"quit\n")
    proc.stdin.close()
    _, _, usage = os.wait4(proc.pid, 0)
    proc.returncode = 0
    proc.stdout.close()
    return elapsed, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser(description="time to uciok and peak resident size")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("engines", nargs="+")
    args = parser.parse_args()
    for engine in args.engines:
        runs = [one_run(engine) for _ in range(args.runs)]
        times = sorted(t for t, _ in runs)
        peak = max(r for _, r in runs)
        pick = lambda q: times[min(len(times) - 1, int(q * len(times)))]
        print(f"{engine}: uciok after {pick(0.5):.1f} ms (median of {args.runs}; "
              f"min {times[0]:.1f}, p90 {pick(0.9):.1f}, max {times[-1]:.1f}), "
              f"peak resident {peak / 1024.0:.1f} MiB")


if __name__ == "__main__":
    main()
