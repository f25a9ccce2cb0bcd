#!/usr/bin/env bash
# Builds the libFuzzer targets with clang. Run one with: build/fuzz/fuzz/<name> [corpus folder]
set -euo pipefail
cd "$(dirname "$0")/.."
ZTE_FUZZ=ON bash tools/setup.sh
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DZTE_FUZZ=ON -DZTE_TESTS=OFF
cmake --build build/fuzz -j "$(nproc)"
