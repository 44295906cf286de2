#!/usr/bin/env bash
# Installs what skarvolin-web needs (Debian packages; the build installs the
# page's packages from web/package-lock.json), builds it with the engine, and
# starts it:
# open the address it prints in a browser. Arguments go to skarvolin-web
# (--port N, --engine PATH).
set -euo pipefail
cd "$(dirname "$0")"

paquets=(cmake g++ make libboost-dev nlohmann-json3-dev)
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  paquets+=(nodejs npm)
fi
. tools/setup/paquets.sh
installer_paquets "${paquets[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSKARVOLIN_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target skarvolin skarvolin-web >/dev/null
exec ./build/skarvolin-web "$@"
