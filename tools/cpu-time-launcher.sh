#!/usr/bin/env bash
# Compiler and linker launcher that writes each command's CPU time (user +
# system, in seconds) and output to .cpu_log in the build folder, for
# tools/ci-cost.sh. On a shared machine a build's wall times say more about the
# load than about the build; CPU times do not. Use it with an empty cache:
#   CCACHE_DISABLE=1 cmake -S . -B build/test ... \
#     -DCMAKE_CXX_COMPILER_LAUNCHER=$PWD/tools/cpu-time-launcher.sh \
#     -DCMAKE_CXX_LINKER_LAUNCHER=$PWD/tools/cpu-time-launcher.sh
output=unknown
previous=
for argument in "$@"; do
  [ "$previous" = "-o" ] && output=$argument
  previous=$argument
done
status=0
"$@" || status=$?
# The children's times: the second line of the times builtin, which must run
# in this shell (a subshell has no children of its own yet).
record=$(mktemp)
times > "$record"
{ read -r _; read -r user system; } < "$record"
rm -f "$record"
seconds() { local t=${1%s}; echo "${t%%m*} * 60 + ${t#*m}"; }
cpu=$(awk "BEGIN { printf \"%.3f\", $(seconds "$user") + $(seconds "$system") }")
printf '%s\t%s\n' "$cpu" "$output" >> .cpu_log
exit "$status"
