#!/usr/bin/env bash
# Builds Skarvolin and runs every test: the native suite (unit tests, perft,
# transcripts through real pipes, refereed games against Stockfish, and the web
# application's server and browser tests, label web), the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows build under wine,
# and a bounded fuzzing run. Installs what it needs with apt-get, and the page's
# packages with npm ci from web/package-lock.json.
set -euo pipefail
cd "$(dirname "$0")"

paquets=(cmake g++ make python3 libgtest-dev stockfish clang libclang-rt-14-dev
  pkg-config libcpp-httplib-dev nlohmann-json3-dev chromium)
# Node and npm from Debian, unless the machine has them already (another
# packaging of node brings its own npm, which Debian's npm would conflict with).
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  paquets+=(nodejs npm)
fi
manquants=()
for p in "${paquets[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || manquants+=("$p")
done
if ((${#manquants[@]})); then
  echo "== installing ${manquants[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${manquants[@]}" >/dev/null
fi

echo "== npm ci in web/"
(cd web && npm ci --no-audit --no-fund --loglevel=error)

jobs=$(nproc)
echo "== native build and test-suite"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSKARVOLIN_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 1500

for suite in sanitizers windows fuzz; do
  if [ -f "tests/ci/$suite.sh" ]; then
    echo "== $suite"
    bash "tests/ci/$suite.sh"
  fi
done
echo "== all tests passed"
