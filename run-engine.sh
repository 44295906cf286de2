#!/usr/bin/env bash
# Builds Skarvolin (Release) and starts it: type "uci", "bd", "help" or "quit".
set -euo pipefail
cd "$(dirname "$0")"
if ! command -v cmake >/dev/null || ! command -v g++ >/dev/null; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq cmake g++ make >/dev/null
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSKARVOLIN_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target skarvolin >/dev/null
exec ./build/skarvolin
