#!/usr/bin/env bash
# Builds the libFuzzer targets with clang. Run one from its seeds, new inputs going
# to a scratch folder (libFuzzer writes into the first folder it is given), with the
# system libraries' own leaks set aside as the tests set them aside:
#   LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp \
#     build/fuzz/fuzz/<area>/<target> NEW_FOLDER fuzz/corpus/<target>
# The test build runs the same targets over fuzz/corpus as fuzz_corpus/<target>.
# Only the targets and the libraries they link are built, not the program's tools.
set -euo pipefail
cd "$(dirname "$0")/.."
ZTE_FUZZ=ON bash tools/setup.sh

jobs=${ZTE_JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DZTE_FUZZ=ON -DZTE_TESTS=OFF
cmake --build build/fuzz -j "$jobs" --target zte_fuzzers
