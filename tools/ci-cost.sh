#!/usr/bin/env bash
# Where a finished build's time went: compile and link time per target, the ten
# slowest files and, when ctest has run, the ten slowest tests.
#
#   tools/ci-cost.sh [build-dir ...]        (default: build/test and build/tsan)
#   tools/ci-cost.sh --write-costs [build-dir]
#       keeps the slowest tests of that build's ctest run (default build/test)
#       in tools/ctest-costs.txt, which tools/run-tests.sh hands to ctest in a
#       new build so that the slowest tests start first there too.
#
# Figures come from ninja's log (each edge's wall time: with no more jobs than
# idle cores that is its CPU time, on a loaded machine it is far more) or,
# where the build ran under tools/cpu-time-launcher.sh, from the CPU times it
# wrote to .cpu_log; and from ctest's timing data. Only the newest entry of
# each output counts, so a build that was finished in several goes reads like
# one. With ccache, a cache hit counts as the few milliseconds it took:
# measure with CCACHE_DISABLE=1 for compile figures.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--write-costs" ]; then
  data="${2:-build/test}/Testing/Temporary/CTestCostData.txt"
  if [ ! -f "$data" ]; then
    echo "ci-cost: no ctest timing data in $data" >&2
    exit 1
  fi
  { echo "# The slowest tests, as ctest's cost data: name, runs, seconds. Written by"
    echo "# tools/ci-cost.sh --write-costs from a finished run; tools/run-tests.sh starts them first."
    sed '/^---/,$d' "$data" | awk 'NF == 3' | sort -k3,3 -g -r | head -n 60
  } > tools/ctest-costs.txt
  echo "ci-cost: wrote tools/ctest-costs.txt ($(grep -vc '^#' tools/ctest-costs.txt) tests)"
  exit 0
fi

dirs=("$@")
if [ "${#dirs[@]}" -eq 0 ]; then
  for d in build/test build/tsan; do
    { [ -f "$d/.ninja_log" ] || [ -f "$d/.cpu_log" ]; } && dirs+=("$d")
  done
fi
if [ "${#dirs[@]}" -eq 0 ]; then
  echo "ci-cost: no finished build (no .ninja_log in build/test or build/tsan)" >&2
  exit 1
fi

for d in "${dirs[@]}"; do
  if [ ! -f "$d/.ninja_log" ]; then
    echo "ci-cost: $d has no .ninja_log" >&2
    exit 1
  fi
  python3 - "$d" <<'EOF'
import os, re, sys

build = sys.argv[1]
entries = {}
cpu_log = os.path.join(build, ".cpu_log")
if os.path.isfile(cpu_log):
    kind = "CPU time from .cpu_log"
    with open(cpu_log, encoding="utf-8", errors="replace") as log:
        for line in log:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 2:
                try:
                    entries[parts[1]] = float(parts[0])  # the newest entry of an output wins
                except ValueError:
                    pass
else:
    kind = "wall time per edge from .ninja_log"
    with open(os.path.join(build, ".ninja_log"), encoding="utf-8", errors="replace") as log:
        for line in log:
            if line.startswith("#"):
                continue
            parts = line.rstrip("\n").split("\t")
            if len(parts) < 4:
                continue
            start, end, output = int(parts[0]), int(parts[1]), parts[3]
            entries[output] = (end - start) / 1000.0

object_re = re.compile(r"(?:^|/)CMakeFiles/([^/]+)\.dir/(.+)\.o$")
targets = {}   # target -> [compile seconds, link seconds, files]
files = []
other = 0.0
for output, seconds in entries.items():
    match = object_re.search(output)
    if match:
        target = match.group(1)
        folder = output.split("/CMakeFiles/")[0] if "/CMakeFiles/" in output else ""
        name = match.group(2)
        files.append((seconds, os.path.join(folder, name) if folder else name, target))
        row = targets.setdefault(target, [0.0, 0.0, 0])
        row[0] += seconds
        row[2] += 1
        continue
    base = os.path.basename(output)
    linked = re.fullmatch(r"lib(.+)\.a", base)
    name = linked.group(1) if linked else base
    if linked or (os.sep in output and "." not in base and not output.endswith("timestamp")):
        targets.setdefault(name, [0.0, 0.0, 0])[1] += seconds
    else:
        other += seconds

compile_total = sum(r[0] for r in targets.values())
link_total = sum(r[1] for r in targets.values())
print(f"== {build}: {len(entries)} outputs, compile {compile_total / 60:.1f} min, "
      f"link and archive {link_total / 60:.1f} min, other {other / 60:.1f} min "
      f"(total {(compile_total + link_total + other) / 60:.1f} min; {kind})")
print(f"{'target':<34}{'files':>6}{'compile s':>11}{'link s':>9}")
for name, (c, l, n) in sorted(targets.items(), key=lambda t: -(t[1][0] + t[1][1])):
    if c + l >= 0.05:
        print(f"{name:<34}{n:>6}{c:>11.1f}{l:>9.1f}")
def describe(name, target):
    # A batch of files compiled as one unit (the unity build) is named by its files.
    batch = re.fullmatch(r"(.*?)/?Unity/unity_(\d+)_cxx\.cxx", name)
    if not batch:
        return name
    unit = os.path.join(build, batch.group(1), "CMakeFiles", target + ".dir", "Unity",
                        f"unity_{batch.group(2)}_cxx.cxx")
    try:
        with open(unit, encoding="utf-8", errors="replace") as source:
            members = [os.path.basename(m) for m in re.findall(r'#include "([^"]+)"', source.read())]
    except OSError:
        members = []
    text = f"{target} batch {batch.group(2)}: " + " ".join(members)
    return text if len(text) <= 110 else text[:107] + "..."

print("-- ten slowest files (a batch: its files)")
for seconds, name, target in sorted(files, reverse=True)[:10]:
    print(f"{seconds:>8.1f} s  {describe(name, target)}")

cost = os.path.join(build, "Testing", "Temporary", "CTestCostData.txt")
if os.path.isfile(cost):
    tests = []
    with open(cost, encoding="utf-8", errors="replace") as data:
        for line in data:
            if line.startswith("---"):
                break
            parts = line.split()
            if len(parts) == 3:
                try:
                    tests.append((float(parts[2]), parts[0]))
                except ValueError:
                    pass
    print(f"-- ten slowest tests ({len(tests)} tests, {sum(t for t, _ in tests) / 60:.1f} min in all, mean of their runs)")
    for seconds, name in sorted(tests, reverse=True)[:10]:
        print(f"{seconds:>8.1f} s  {name}")
else:
    print("-- no ctest timing data (run ctest in this build first)")
EOF
done
