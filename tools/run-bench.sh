#!/usr/bin/env bash
# Builds the optimised benchmarks and runs them (or only those named on the command line).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZTE_TESTS=OFF -DZTE_BENCH=ON
cmake --build "$build" -j "$(nproc)"
shopt -s nullglob
for b in "$build"/bench/*/*_bench; do
  name=$(basename "$b")
  if [ "$#" -eq 0 ] || printf '%s\n' "$@" | grep -qx "$name"; then
    echo "== $name"
    "$b"
  fi
done
