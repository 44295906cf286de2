#!/usr/bin/env python3
"""The network's tools end to end, on a tiny fixture: self-play records, a run
cut short and resumed (the same bytes as one whole run), the manifests beside
them (counts that match the files, a resumed run's updated, a run of other
settings refused, a merge of overlapping seeds refused and one of adjacent
seeds made), a network trained in seconds whose loss falls and whose integer
export stays near its float weights, and the engine playing with it through
EvalFile: one of the second format's layout, and one of the third (king
buckets with the mirror, 512 wide)."""
import argparse
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile

DONNEES = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(
    __file__)))), "tools", "nnue", "donnees.py")


def manifest(path):
    with open(path + ".json") as f:
        return json.load(f)


def tool(*args):
    return subprocess.run([sys.executable, DONNEES] + list(args), capture_output=True, text=True)


def self_play(a, games, path, options, check=True):
    """skarvolin-parties GAMES PATH OPTIONS, run to its end; one that fails stops
    the test, unless check is False (a run meant to be refused)."""
    return subprocess.run([a.parties, str(games), path] + options, check=check,
                          capture_output=True, text=True)


def contents(path):
    with open(path, "rb") as f:
        return f.read()


def check_manifests(a, d, common, entier, repris, cut_manifest):
    """The manifests of the whole and the resumed runs, and the tools that read them."""
    data = contents(entier)
    games = [int.from_bytes(data[k + 28:k + 32], "little") for k in range(0, len(data), 32)]
    m = manifest(entier)
    seen = (m["records"], m["first_game"], m["games"], m["seeds"], m["last_record_game"],
            m["network"], m["network_sha256"])
    if seen != (len(games), 0, 16, [[3, 18]], games[-1], "tapered", None):
        sys.exit(f"the whole run's manifest does not match its file: {seen}")
    if m["bench_modern"] <= 0 or "nodes 1000" not in m["making"]:
        sys.exit(f"the manifest lacks the bench or the settings: {m}")
    # The 9-game run's manifest, then the same file resumed to 16 games: the
    # counts of the whole run's.
    if (cut_manifest["games"], cut_manifest["planned_games"]) != (9, 9):
        sys.exit(f"the short run's manifest: {cut_manifest}")
    r = manifest(repris)
    keys = ("records", "first_game", "games", "seeds", "last_record_game", "making",
            "bench_modern", "planned_games")
    if [r[k] for k in keys] != [m[k] for k in keys]:
        sys.exit(f"the resumed run's manifest differs from the whole run's: {r} {m}")
    for f in (entier, repris):
        c = tool("check", f)
        if c.returncode != 0 or ": ok" not in c.stdout:
            sys.exit(f"check refuses {f}: {c.stdout}{c.stderr}")

    # A file cut mid-record, and one with records its manifest does not count.
    coupe = os.path.join(d, "coupe.bin")
    with open(coupe, "wb") as f:
        f.write(data[:-40])
    with open(coupe + ".json", "w") as f:
        json.dump(dict(m, file="coupe.bin"), f)
    c = tool("check", coupe)
    if c.returncode != 1 or "24 bytes after the last whole record" not in c.stdout \
            or "short of the manifest" not in c.stdout:
        sys.exit(f"check misses a cut file: {c.stdout}{c.stderr}")

    # Runs that would mix makings into one file are refused, the file untouched.
    for other, why in ((["--seed", "4"], "another --seed"), (["--nodes", "900"], "other settings"),
                       (["--nnue", "<embedded>"], "another network")):
        changed = [x for x in common]
        for k in range(0, len(other), 2):
            if other[k] in changed:
                changed[changed.index(other[k]) + 1] = other[k + 1]
            else:
                changed += other[k:k + 2]
        p = self_play(a, 20, repris, ["--resume", "1"] + changed, check=False)
        if p.returncode != 2 or why not in p.stderr:
            sys.exit(f"a resume with {other} was not refused: {p.returncode} {p.stderr}")
    p = self_play(a, 4, entier, ["--first", "20"] + common, check=False)
    if p.returncode != 2 or "--first" not in p.stderr:
        sys.exit(f"an append leaving a gap was not refused: {p.stderr}")
    if contents(repris) != data or manifest(repris)["games"] != 16:
        sys.exit("a refused run changed the file or its manifest")

    # The games after them, on another machine say: a merge in seed order;
    # two files of the same seeds are refused, and a merged file is not resumed.
    suite = os.path.join(d, "suite.bin")
    self_play(a, 4, suite, ["--first", "16"] + common)
    s = manifest(suite)
    if (s["first_game"], s["games"], s["seeds"]) != (16, 4, [[19, 22]]):
        sys.exit(f"the manifest of games from 16: {s}")
    # And games of another seed, numbered from 0 again.
    autre = os.path.join(d, "autre.bin")
    seed50 = [x if x != "3" else "50" for x in common]
    self_play(a, 2, autre, seed50)
    fusion = os.path.join(d, "fusion.bin")
    c = tool("merge", fusion, autre, suite, entier)
    attendu = data + contents(suite) + contents(autre)
    if c.returncode != 0 or contents(fusion) != attendu:
        sys.exit(f"the merge is not the files in seed order: {c.stdout}{c.stderr}")
    fm = manifest(fusion)
    if (fm["games"], fm["seeds"], fm["records"]) != (22, [[3, 18], [19, 22], [50, 51]],
                                                     len(attendu) // 32):
        sys.exit(f"the merged manifest: {fm}")
    c = tool("check", fusion)
    if c.returncode != 0:
        sys.exit(f"check refuses the merged file: {c.stdout}")
    p = self_play(a, 30, fusion, ["--resume", "1"] + common, check=False)
    if p.returncode != 2 or "merge" not in p.stderr:
        sys.exit(f"a merged file was resumed: {p.stderr}")
    c = tool("merge", os.path.join(d, "double.bin"), entier, repris)
    if c.returncode == 0 or "overlap" not in c.stderr or os.path.exists(
            os.path.join(d, "double.bin")):
        sys.exit(f"a merge of overlapping seeds was not refused: {c.stdout}{c.stderr}")

    # A file an older build left without a manifest, cut mid-game: its manifest
    # written from its command, then the run resumed by it, to the whole run's
    # bytes.
    ancien = os.path.join(d, "ancien.bin")
    with open(ancien, "wb") as f:
        f.write(data[:len(data) // 2 + 40])
    c = tool("manifest", ancien, "--commit", "0000000", "--bench", str(m["bench_modern"]),
             "--command", " ".join(["skarvolin-parties", "16", "ancien.bin"] + common))
    am = manifest(ancien)
    if c.returncode != 0 or am["making"] != m["making"] or am["games"] != games[len(data) // 64]:
        sys.exit(f"the manifest of a file made without one: {c.stderr} {am}")
    self_play(a, 16, ancien, ["--resume", "1"] + common)
    if contents(ancien) != data or manifest(ancien)["games"] != 16:
        sys.exit("a file resumed from a manifest written for it differs from a whole run")

    # One-game runs whose manifests read back: the network's name is its
    # SHA-256, as sha256sum gives it; a file's name with a quote, a backslash and
    # a tab, which a JSON string escapes, is its name, in the command too.
    embarque = hashlib.sha256(contents(a.network)).hexdigest()
    for nom, options, reseau in (("nnue.bin", ["--nnue", "<embedded>"], embarque),
                                 ('guillemet"oblique\\tab\t.bin', [], None)):
        chemin = os.path.join(d, nom)
        self_play(a, 1, chemin, options + common)
        lu = manifest(chemin)
        attendu = (nom, " ".join(["skarvolin-parties", "1", chemin] + options + common), reseau)
        if (lu["file"], lu["command"], lu["network_sha256"]) != attendu:
            sys.exit(f"the manifest of {nom!r} does not read back {attendu}: {lu}")
    # Training from the manifests: in seed order, each file as far as its
    # manifest counts.
    c = tool("train", os.path.join(d, "x.nnue"), entier + ".json", suite + ".json", "--data", d,
             "--dry-run")
    if f"entier.bin:{m['records']} " not in c.stdout or c.stdout.find("entier.bin") > \
            c.stdout.find("suite.bin"):
        sys.exit(f"the training command: {c.stdout}{c.stderr}")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--parties", required=True)
    p.add_argument("--entraineur", required=True)
    p.add_argument("--engine", required=True)
    p.add_argument("--openings", required=True)
    p.add_argument("--network", required=True, help="the embedded network's file")
    a = p.parse_args()
    d = tempfile.mkdtemp()
    common = ["--modern", "1", "--bin", "1", "--depth", "30", "--nodes", "1000", "--threads", "2",
              "--openings", a.openings, "--seed", "3"]
    entier, repris = os.path.join(d, "entier.bin"), os.path.join(d, "repris.bin")
    self_play(a, 16, entier, common)
    self_play(a, 9, repris, common)
    cut_manifest = manifest(repris)
    with open(repris, "r+b") as f:  # an interrupted run: its last game cut mid-record
        f.truncate(os.path.getsize(repris) - 45)
    self_play(a, 16, repris, ["--resume", "1"] + common)
    b1, b2 = contents(entier), contents(repris)
    if len(b1) < 32 * 500 or len(b1) % 32 != 0:
        sys.exit(f"too few records: {len(b1)} bytes")
    if b1 != b2:
        sys.exit("a resumed run differs from a whole one")
    check_manifests(a, d, common, entier, repris, cut_manifest)

    # FILE:N trains on the first N records alone.
    r = subprocess.run([a.entraineur, os.path.join(d, "n.nnue"), entier + ":100", "--epochs", "1",
                        "--threads", "1", "--holdout", "4"], capture_output=True, text=True,
                       timeout=60)
    lus = re.search(r"(\d+) training positions, (\d+) held out", r.stderr)
    if r.returncode != 0 or not lus or int(lus.group(1)) + int(lus.group(2)) != 100:
        sys.exit(f"the trainer did not read 100 records: {r.stderr}")

    resultats = []
    # The network of the second format, then one of the third (king buckets
    # with the mirror, 512 wide): each trained, exported and played.
    for nom, forme, entete in (("petit.nnue", [], b"SKVNNUE2"),
                               ("large.nnue", ["--hidden", "512", "--king-buckets", "4",
                                               "--king-mirror", "1"], b"SKVNNUE3")):
        resultats.append(entrainer_et_jouer(a, os.path.join(d, nom), entier, forme, entete))
    print(f"{len(b1) // 32} records; " + "; ".join(resultats))


def entrainer_et_jouer(a, net, donnees, forme, entete):
    r = subprocess.run([a.entraineur, net, donnees, "--epochs", "4", "--threads", "2",
                        "--batch", "256", "--lr", "0.002", "--holdout", "4"] + forme,
                       capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        sys.exit(f"trainer failed: {r.stderr}")
    with open(net, "rb") as f:
        if f.read(8) != entete:
            sys.exit(f"{net}: not written with the header {entete}")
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
    return f"{os.path.basename(net)}: losses {pertes}, {ecart.group(0)}, {lignes[-1]}"


if __name__ == "__main__":
    main()
