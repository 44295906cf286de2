#!/usr/bin/env bash
# Builds Skarvolin and runs every test: the native suite (unit tests, perft,
# transcripts through real pipes, refereed games against Stockfish, and the web
# application's server and browser tests, label web), the tuning build's checks
# (tests/ci/reglage.sh: its bench, its options, a tuner's iteration), the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows build under wine,
# and a bounded fuzzing run. Installs what it needs with apt-get, and the page's
# packages with npm ci from web/package-lock.json.
set -euo pipefail
cd "$(dirname "$0")"

paquets=(cmake g++ make python3 libgtest-dev stockfish clang libclang-rt-14-dev
  libboost-dev nlohmann-json3-dev chromium)
# Node and npm from Debian, unless the machine has them already (another
# packaging of node brings its own npm, which Debian's npm would conflict with).
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  paquets+=(nodejs npm)
fi
. tools/setup/paquets.sh
installer_paquets "${paquets[@]}"

echo "== npm ci in web/"
(cd web && npm ci --no-audit --no-fund --loglevel=error)

jobs=$(nproc)
echo "== native build and test-suite"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSKARVOLIN_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 1500

# ---- Debug build: assertions, and the position checked from scratch after
# every make and take-back; the unit and perft tests and a bench run under it.
echo "== debug build with the position consistency check"
cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug -DSKARVOLIN_WERROR=ON
cmake --build build-debug -j"$jobs" --target skarvolin-tests skarvolin-bench skarvolin
build-debug/tests/skarvolin-tests --gtest_brief=1
# FEN set-ups, long games played on from a FEN, and searches of the full mode.
python3 tests/uci_complet/uci_complet.py --engine build-debug/skarvolin --slow 5 \
  positions long_game limits options
build-debug/skarvolin-bench 5 | tail -n 1 | grep '^nodes 5175631 ' ||
  { echo "debug build: the bench signature differs"; exit 1; }
# ---- end of the debug build

for suite in reglage sanitizers tsan windows fuzz; do
  if [ -f "tests/ci/$suite.sh" ]; then
    echo "== $suite"
    bash "tests/ci/$suite.sh"
  fi
done
echo "== all tests passed"
