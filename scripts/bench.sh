#!/usr/bin/env bash
# Runs the benchmarks of the released build (built by scripts/test.sh) and prints their table, with
# the machine they ran on. Extra arguments go to the benchmark program (e.g. --benchmark_filter=Icon).
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/bench/tq_bench
if [ ! -x "$program" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target tq_bench
fi
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg)"
"$program" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@"
