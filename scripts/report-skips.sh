#!/usr/bin/env bash
# report-skips.sh BUILD_DIR STAGE: lists the tests of the last ctest run in BUILD_DIR that skipped,
# each with its reason (the message after GoogleTest's "Skipped"), under a loud heading, and
# prints the count of those skipped for want of the shared sample files (../shared/fixtures) as its
# last line, "fixture-skips N", for the test command to add up.
set -euo pipefail
build=$1
stage=$2
log=$build/Testing/Temporary/LastTest.log
[ -f "$log" ] || { echo "fixture-skips 0"; exit 0; }

# Each test's block in the log starts with "N/M Test: NAME"; GoogleTest writes "FILE:LINE: Skipped"
# and the reason on the next line.
awk -v stage="$stage" '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); next }
  /: Skipped$/ { want = 1; next }
  want { reasons[name] = $0; want = 0; next }
  END {
    n = 0; fixtures = 0
    for (t in reasons) n++
    if (n > 0) {
      printf "\n!!!!! %d TEST(S) SKIPPED in the %s run: they passed nothing !!!!!\n", n, stage
      for (t in reasons) {
        printf "  %s: %s\n", t, reasons[t]
        if (reasons[t] ~ /shared (fixtures )?folder|sample files/) fixtures++
      }
      if (fixtures > 0) {
        printf "  %d of them need the real files of other tools in ../shared/fixtures beside this clone (see the README).\n", fixtures
      }
    }
    printf "fixture-skips %d\n", fixtures
  }' "$log"
