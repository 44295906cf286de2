#!/usr/bin/env python3
"""The network's data files and their manifests (tools/nnue/README.md).

Each records file of skarvolin-parties --bin 1 (32-byte records,
tools/nnue/donnees.h) has a manifest beside it, FILE.json, which the run writes
and keeps up to date: the modern bench of the engine that played, the network's
SHA-256, the settings, the seeds and games, the records, the commit and the
command. The files live in the data folder, $SKARVOLIN_DATA (by default
~/.local/share/skarvolin/data), never in the repo; the manifests of the files a
network is trained on are copied into tools/nnue/manifestes/ and committed.

  donnees.py list [DIR]
      The data files of DIR (default the data folder) by their manifests.
  donnees.py check FILE [FILE ...]
      Each file against its manifest: whole records, as many as the manifest
      says, game numbers in order within its games, the last record's game the
      manifest's. Exits 1 when one of them does not match.
  donnees.py manifest FILE --command "CMD" [--commit C] [--bench N] [--network NNUE]
                      [--games G]
      Writes FILE.json for a file that a build without manifests made, from the
      command that made it (relative paths in it are read from FILE's folder):
      the whole games in FILE now (the last game, which a running job may still
      be writing, is left out unless --games says how many games the file holds
      whole). The bench is build/skarvolin-bench --modern's unless given; the
      embedded network is src/eval/nnue/skarvolin.nnue unless --network says
      which file was embedded.
  donnees.py merge OUT FILE [FILE ...]
      One file of several runs of the same making (the same engine, network and
      settings: games from several machines, each with its own range of seeds),
      in the order of their seeds; refuses files whose seeds overlap.
  donnees.py train OUT.nnue MANIFEST [MANIFEST ...] [--threads N] [--dry-run]
      Trains a network from scratch on the data files the manifests name (found
      in the data folder, each checked first), in a fixed order (by seed), with
      the settings of every network kept (tools/nnue/refaire.sh).

Python 3 standard library only.
"""

import argparse
import array
import hashlib
import json
import os
import shlex
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RECORD = 32
FORMAT = "skarvolin-data 1"
# skarvolin-parties' defaults, for the "making" line of a command that leaves them out.
DEFAULTS = {"--modern": "0", "--depth": "5", "--nodes": "300000", "--win-score": "1000",
            "--win-plies": "8", "--draw-score": "0", "--draw-plies": "0", "--draw-after": "0"}
TRAINING = ["--epochs", "15", "--batch", "4096", "--lr", "0.001", "--lambda", "0.75",
            "--scale", "170", "--seed", "1", "--holdout", "20"]
# A network started from another's weights (--init): two epochs at a small step.
FINE_TUNING = ["--epochs", "2", "--batch", "4096", "--lr", "0.0003", "--lambda", "0.75",
               "--scale", "170", "--seed", "1", "--holdout", "20"]


def data_dir():
    """The folder outside the repo that keeps what lasts while the machine does."""
    return os.environ.get("SKARVOLIN_DATA") or os.path.join(
        os.path.expanduser("~"), ".local", "share", "skarvolin", "data")


def sha256_file(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def save(path, manifest):
    """One field a line, as skarvolin-parties writes it (it reads its fields back
    that way), written whole or not at all."""
    lines = [f" {json.dumps(k)}: {json.dumps(v)}" for k, v in manifest.items()]
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("{\n" + ",\n".join(lines) + "\n}\n")
    os.replace(tmp, path)


def games_of(path):
    """The game number of every record of a file (an array of uint32), and the
    bytes left after the last whole record."""
    with open(path, "rb") as f:
        data = f.read()
    whole = len(data) - len(data) % RECORD
    words = array.array("I")
    words.frombytes(data[:whole])
    if sys.byteorder != "little":
        words.byteswap()
    return words[7::8], len(data) % RECORD


def check(path, manifest=None):
    """The faults of a file against its manifest (an empty list when it holds)."""
    manifest = manifest or load(path + ".json")
    games, rest = games_of(path)
    faults = []
    if rest:
        faults.append(f"{rest} bytes after the last whole record (a run cut: resume it)")
    if len(games) != manifest["records"]:
        what = "past" if len(games) > manifest["records"] else "short of"
        faults.append(f"{len(games)} records, {abs(len(games) - manifest['records'])} {what} "
                      f"the manifest's {manifest['records']}"
                      + (" (a run in progress or cut: resume it)" if what == "past" else ""))
    first, count = manifest["first_game"], manifest["games"]
    n = min(len(games), manifest["records"])
    # A merge is its parts one after the other, each with its own game numbers.
    parts = manifest.get("parts") or [[manifest["file"], manifest["records"]]]
    start = 0
    for name, records in parts:
        end = min(start + records, n)
        if any(games[k] > games[k + 1] for k in range(start, end - 1)):
            faults.append(f"game numbers out of order in {name}'s records")
        start += records
    if n:
        if "parts" not in manifest and (games[0] < first or games[n - 1] >= first + count):
            faults.append(f"games {games[0]}..{games[n - 1]} outside the manifest's "
                          f"{first}..{first + count - 1}")
        if games[n - 1] != manifest["last_record_game"]:
            faults.append(f"the last whole game's records are game {games[n - 1]}'s, the "
                          f"manifest says {manifest['last_record_game']}")
    return faults


def describe(args):
    """A manifest for a file made without one, from its command."""
    words = shlex.split(args.command)
    options = {words[i]: words[i + 1] for i in range(2, len(words) - 1) if words[i].startswith("--")}
    if options.get("--bin") != "1":
        raise SystemExit("the command does not write records (--bin 1)")
    here = os.path.dirname(os.path.abspath(args.file))
    value = {k: options.get(k, v) for k, v in DEFAULTS.items()}
    openings = options.get("--openings")
    making = (f"modern {value['--modern']} depth {value['--depth']} nodes {value['--nodes']} "
              f"openings {sha256_file(os.path.join(here, openings)) if openings else 'none'}")
    for key in ("--win-score", "--win-plies"):
        if value[key] != DEFAULTS[key]:
            making += f" {key[2:]} {value[key]}"
    if value["--draw-plies"] != "0":
        making += (f" draw-score {value['--draw-score']} draw-plies {value['--draw-plies']} "
                   f"draw-after {value['--draw-after']}")
    network = options.get("--nnue")
    if value["--modern"] != "1" or network is None:
        name, digest = "tapered", None
    elif network == "<embedded>":
        name = network
        digest = sha256_file(args.network or os.path.join(REPO, "src", "eval", "nnue",
                                                          "skarvolin.nnue"))
    else:
        name, digest = os.path.basename(network), sha256_file(os.path.join(here, network))
    bench = args.bench
    if bench is None:
        out = subprocess.run([os.path.join(REPO, "build", "skarvolin-bench"), "--modern"],
                             capture_output=True, text=True, check=True).stdout
        bench = int(out.split("nodes ")[-1].split()[0])
    games, rest = games_of(args.file)
    seed, first = int(options.get("--seed", "1")), int(options.get("--first", "0"))
    records = len(games)
    if args.games is None and records:
        # The last game may still be being written: only the games before it.
        while records and games[records - 1] == games[len(games) - 1]:
            records -= 1
        count = games[len(games) - 1] - first
    else:
        count = args.games or 0
    manifest = {
        "format": FORMAT, "file": os.path.basename(args.file), "records": records,
        "record_bytes": RECORD, "first_game": first, "games": count,
        "planned_games": int(words[1]),
        "last_record_game": games[records - 1] if records else -1, "seed": seed,
        "seeds": [[seed + first, seed + first + count - 1]] if count else [],
        "bench_modern": bench, "network": name, "network_sha256": digest, "making": making,
        "commit": args.commit, "command": args.command,
        "last_run": None, "updated": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime()),
    }
    save(args.file + ".json", manifest)
    print(f"{args.file}.json: games {first}..{first + count - 1}, {records} records"
          + (f" ({len(games) - records} more of game {games[-1]} left out)"
             if records < len(games) else ""))


def list_files(args):
    folder = args.dir or data_dir()
    names = sorted(n for n in os.listdir(folder) if n.endswith(".json"))
    print(f"{folder}:")
    for name in names:
        path = os.path.join(folder, name)
        try:
            m = load(path)
        except (OSError, ValueError):
            continue
        if m.get("format") != FORMAT:
            continue
        data = path[:-len(".json")]
        size = os.path.getsize(data) // RECORD if os.path.exists(data) else None
        state = ("missing" if size is None else "ok" if size == m["records"]
                 else f"{size - m['records']:+d} records")
        seeds = ", ".join(f"{a}..{b}" for a, b in m["seeds"])
        net = (m["network_sha256"] or "")[:8] or m["network"]
        print(f"  {m['file']:16} {m['games']:8} games {m['records']:10} records  seeds {seeds}  "
              f"network {net}  bench {m['bench_modern']}  commit {m['commit']}  [{state}]")


def check_files(args):
    bad = 0
    for path in args.files:
        faults = check(path)
        m = load(path + ".json")
        print(f"{path}: {'; '.join(faults) if faults else 'ok'} ({m['games']} games, "
              f"{m['records']} records)")
        bad += bool(faults)
    return 1 if bad else 0


def merge(args):
    manifests = [load(p + ".json") for p in args.files]
    for p, m in zip(args.files, manifests):
        if check(p, m):
            raise SystemExit(f"{p} does not match its manifest: {'; '.join(check(p, m))}")
    for key in ("making", "bench_modern", "network_sha256"):
        if len({json.dumps(m[key]) for m in manifests}) > 1:
            raise SystemExit(f"the files differ in {key}: they are not one run's making")
    ranges = sorted((a, b, p) for p, m in zip(args.files, manifests) for a, b in m["seeds"])
    for (a1, b1, p1), (a2, b2, p2) in zip(ranges, ranges[1:]):
        if a2 <= b1:
            raise SystemExit(f"{p1} and {p2} overlap: seeds {a1}..{b1} and {a2}..{b2}")
    order = sorted(zip(args.files, manifests), key=lambda x: x[1]["seeds"][0][0] if x[1]["seeds"]
                   else -1)
    with open(args.out + ".tmp", "wb") as out:
        for path, m in order:
            with open(path, "rb") as f:
                out.write(f.read(m["records"] * RECORD))
    os.replace(args.out + ".tmp", args.out)
    first = order[0][1]
    merged = dict(first)
    merged.update({
        "file": os.path.basename(args.out), "records": sum(m["records"] for _, m in order),
        "games": sum(m["games"] for _, m in order),
        "planned_games": sum(m["games"] for _, m in order),
        "first_game": min(m["first_game"] for _, m in order),
        "last_record_game": next((m["last_record_game"] for _, m in reversed(order)
                                  if m["records"]), -1),
        "seeds": [[a, b] for a, b, _ in ranges], "resumable": False,
        "parts": [[m["file"], m["records"]] for _, m in order],
        "commit": sorted({m["commit"] for _, m in order}),
        "command": [m["command"] for _, m in order], "last_run": None,
        "updated": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime()),
    })
    save(args.out + ".json", merged)
    print(f"{args.out}: {merged['games']} games, {merged['records']} records from "
          f"{', '.join(name for name, _ in merged['parts'])}")


def train(args):
    entries = []
    for path in args.manifests:
        m = load(path)
        data = os.path.join(args.data or data_dir(), m["file"])
        if not os.path.exists(data):
            raise SystemExit(f"{path}: no {data}")
        faults = check(data, m)
        # A file that a run went on with since its manifest was copied trains on
        # its first records, those the manifest counts.
        faults = [f for f in faults if "past the manifest" not in f]
        if faults:
            raise SystemExit(f"{data}: {'; '.join(faults)}")
        entries.append((m["seeds"][0][0] if m["seeds"] else -1, data, m))
    entries.sort(key=lambda e: (e[0], e[1]))
    # Each file read as far as its manifest counts (FILE:N).
    files = [f"{d}:{m['records']}" for _, d, m in entries]
    settings = FINE_TUNING + ["--init", args.init] if args.init else TRAINING
    command = [os.path.join(args.build, "skarvolin-entraineur"), args.out] + files + \
        ["--threads", str(args.threads)] + settings
    print(" ".join(shlex.quote(c) for c in command), flush=True)
    if not args.dry_run:
        subprocess.run(command, check=True)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="step", required=True)
    p = sub.add_parser("list")
    p.add_argument("dir", nargs="?")
    p = sub.add_parser("check")
    p.add_argument("files", nargs="+")
    p = sub.add_parser("manifest")
    p.add_argument("file")
    p.add_argument("--command", required=True)
    p.add_argument("--commit", default="unknown")
    p.add_argument("--bench", type=int)
    p.add_argument("--network")
    p.add_argument("--games", type=int)
    p = sub.add_parser("merge")
    p.add_argument("out")
    p.add_argument("files", nargs="+")
    p = sub.add_parser("train")
    p.add_argument("out")
    p.add_argument("manifests", nargs="+")
    p.add_argument("--data", help="the folder of the data files (default the data folder)")
    p.add_argument("--build", default=os.path.join(REPO, "build"))
    p.add_argument("--threads", type=int, default=6)
    p.add_argument("--init", metavar="NETWORK",
                   help="fine-tune this network's weights instead of training from nothing")
    p.add_argument("--dry-run", action="store_true")
    args = parser.parse_args(argv)
    return {"list": list_files, "check": check_files, "manifest": describe, "merge": merge,
            "train": train}[args.step](args) or 0


if __name__ == "__main__":
    sys.exit(main())
