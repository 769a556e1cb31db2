#!/usr/bin/env bash
# Builds everything and runs every test: once as released, once under AddressSanitizer and
# UndefinedBehaviorSanitizer (any report fails the run). Run as root (or through sudo) on a fresh
# Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup-packages.sh

jobs=$(nproc)

# The desktop program's tests need a display: without one (as in CI) every ctest run gets a virtual one.
run_tests() {
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest "$@"
  else
    ctest "$@"
  fi
}

# A skipped test passes nothing: each run's skips are listed loudly at the end, and where the shared
# sample files must be present (CI sets TQ_REQUIRE_FIXTURES=1) a test skipped for want of them fails
# the command.
fixture_skips=0
skip_report=""
note_skips() {
  local report
  report=$(./scripts/report-skips.sh "$1" "$2")
  skip_report+="$(printf '%s\n' "$report" | sed '$d')"$'\n'
  fixture_skips=$((fixture_skips + $(printf '%s\n' "$report" | tail -n 1 | cut -d' ' -f2)))
}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_WERROR=ON
cmake --build build -j "$jobs"
run_tests --test-dir build --output-on-failure -j "$jobs" --timeout 600
note_skips build "released"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTQ_SANITIZE=ON -DTQ_WERROR=ON
cmake --build build-sanitize -j "$jobs"
run_tests --test-dir build-sanitize --output-on-failure -j "$jobs" --timeout 900
note_skips build-sanitize "sanitizer"

# A short fuzzing smoke run of every target (longer runs: scripts/fuzz.sh SECONDS).
./scripts/fuzz.sh 5

if [[ "$skip_report" =~ [^[:space:]] ]]; then
  printf '%s\n' "$skip_report"
else
  echo "No test skipped."
fi
if [ "${TQ_REQUIRE_FIXTURES:-0}" = 1 ] && ((fixture_skips > 0)); then
  echo "FAILED: $fixture_skips test(s) skipped for want of ../shared/fixtures, which this run requires." >&2
  exit 1
fi
