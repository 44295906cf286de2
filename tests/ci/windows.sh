#!/bin/sh
# Cross-builds skarvolin.exe and skarvolin-web.exe with mingw-w64 in build-win
# and runs their test-suite under wine (skarvolin-web's: its unit tests, and the
# node server tests against skarvolin-web.exe). Installs what it needs (never
# removes a package); the wine server of the build's own prefix is ended on the
# way out, however the run ends.
#
#   tests/ci/windows.sh            (from anywhere; works on the checkout it lives in)
#   JOBS=8 tests/ci/windows.sh
set -eu

racine=$(cd "$(dirname "$0")/../.." && pwd)
construction="$racine/build-win"
export WINEPREFIX="$construction/wine-prefix"
export WINEDEBUG=-all

manquants=
paquets="g++-mingw-w64-x86-64-posix wine wine64 libgtest-dev cmake python3 stockfish
    libboost-dev nlohmann-json3-dev"
# Node and npm from Debian, unless the machine has them already.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    paquets="$paquets nodejs npm"
fi
for paquet in $paquets; do
    dpkg-query -W -f='${Status}' "$paquet" 2>/dev/null | grep -q 'install ok installed' ||
        manquants="$manquants $paquet"
done
if [ -n "$manquants" ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || true
    apt-get install -y $manquants
fi

arreter_wine() {
    if [ -d "$WINEPREFIX" ]; then
        wineserver -k </dev/null >/dev/null 2>&1 || true
        wineserver -w </dev/null >/dev/null 2>&1 || true
    fi
}
trap arreter_wine EXIT
trap 'exit 130' INT TERM HUP

jobs=${JOBS:-$(nproc)}
cd "$racine"
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DSKARVOLIN_WERROR=ON
# The build lists the unit tests by running them under wine: a server of the
# build's prefix, started first, makes each listing quick.
mkdir -p "$WINEPREFIX"
(exec </dev/null >/dev/null 2>&1; wineserver -p; WINEDLLOVERRIDES=winedbg.exe=d wine wineboot) || true
cmake --build build-win -j "$jobs"
# Under wine a test process now and then dies at start-up, before it has run a
# line of the engine (seen once in a two-processor run: no output, 0.01 s).
# Only such deaths are run once more; any other failure fails the run.
rapport="$construction/ctest-junit.xml"
rm -f "$rapport"
if ctest --test-dir build-win --output-on-failure -j "$jobs" --output-junit "$rapport"; then
    exit 0
fi
relance=$(python3 "$racine/tests/ci/morts_wine.py" "$rapport") || exit 1
echo "== wine start-up deaths, run once more: $relance"
ctest --test-dir build-win --output-on-failure -R "$relance"
