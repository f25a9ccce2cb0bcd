#!/usr/bin/env bash
# Set-up, the sanitizer build and every test. This is what CI runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=${ZTE_JOBS:-$(nproc)}
build=build/test
# The window-manager scenario is required here: a missing tool fails the configuration.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZTE_SANITIZE=ON -DZTE_TESTS=ON -DZTE_REQUIRE_SCENARIO=ON
cmake --build "$build" -j "$jobs"

# The slowest tests start first: ctest orders by its timing data, which a new
# build has not got yet, so it starts from the figures kept in the tree.
costs="$build/Testing/Temporary/CTestCostData.txt"
if [ ! -f "$costs" ] && [ -f tools/ctest-costs.txt ]; then
  mkdir -p "$(dirname "$costs")"
  grep -v '^#' tools/ctest-costs.txt > "$costs"
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The unit tests run in an order of their own each time, and twice in one process, as each
# holds on its own: what a test leaves behind in the process (a singleton, a library's
# configuration, a logger) fails CI where it makes a later test of the same piece, or the
# test's own second run, fail; the programs registered case by case put no two cases
# together (docs/design.md says what else catches leftovers). A failing piece prints the seed ("Randomizing tests' orders with a seed of N"); ZTE_TEST_SEED=N replays
# the order. The process and window-manager scenarios run once (app/tests/CMakeLists.txt).
seed=${ZTE_TEST_SEED:-$((RANDOM % 99999 + 1))}
echo "Unit tests shuffled with the seed $seed, and repeated"
export GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$seed GTEST_REPEAT=2

# The threads once more under ThreadSanitizer: only three small programs and the
# libraries they link are built (the previews' stress, the model's stress and
# start, the picture read ahead). The build starts now, beside the ctest run and
# the install check, at the lowest priority, so that it takes only the processor
# time they leave (the tests keep about nine tenths of two cores busy, the install
# check runs one program at a time) and slows neither. Once they are done, what
# is left of it is built at the ordinary priority (below). It runs in a session
# of its own, which ends with this script however the script ends.
tsan=build/tsan
tsan_targets=(audio_tsan_tests editor_domain_tsan_tests ul_tsan_tests)
mkdir -p build
setsid nice -n 19 bash -c '
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZTE_TSAN=ON -DZTE_TESTS=ON > /dev/null &&
  cmake --build "$1" -j "$2" --target "${@:3}"
' tsan-build "$tsan" "$jobs" "${tsan_targets[@]}" > build/tsan-early.log 2>&1 &
tsan_early=$!
trap 'kill -- -"$tsan_early" 2> /dev/null || true' EXIT

ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600

# The programs installed as a user installs them, from this build (not built again): into a
# DESTDIR, checked there with the build folder moved out of the way.
bash tools/check-install.sh "$build"

# The rest of the ThreadSanitizer build at the ordinary priority: the early build
# stops (an unfinished compile is done again), the configuration is done if it
# was not, and ninja goes on from what is built. Then its programs run.
kill -TERM -- -"$tsan_early" 2> /dev/null || true
wait "$tsan_early" 2> /dev/null || true
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZTE_TSAN=ON -DZTE_TESTS=ON > /dev/null
cmake --build "$tsan" -j "$jobs" --target "${tsan_targets[@]}"
TSAN_OPTIONS="halt_on_error=1" "$tsan/audio/tests/audio_tsan_tests"
TSAN_OPTIONS="halt_on_error=1" "$tsan/Editor/domain/tests/editor_domain_tsan_tests"
TSAN_OPTIONS="halt_on_error=1" "$tsan/foundation/ul/tests/ul_tsan_tests"
