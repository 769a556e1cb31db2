#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 10), or only the targets named.
#   scripts/fuzz.sh 600                 every target for ten minutes
#   scripts/fuzz.sh 30 fuzz_icon_model  one target
# A crash, hang or sanitizer report stops the run with the reproducer in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
shift || true

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_FUZZ=ON -DTQ_BUILD_TESTS=OFF -DTQ_WERROR=ON >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(sed -n 's/^tq_fuzz_target(\(fuzz_[a-z0-9_]*\).*/\1/p' fuzz/CMakeLists.txt)
fi
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

fixtures=../shared/fixtures
if [ ! -d "$fixtures" ]; then
  echo "!!!!! NOTE: $fixtures is absent: the fuzz targets start from the project's own seeds only, without" \
       "the real files of other tools !!!!!" >&2
  if [ "${TQ_REQUIRE_FIXTURES:-0}" = 1 ]; then
    echo "FAILED: this run requires $fixtures." >&2
    exit 1
  fi
fi
mkdir -p build-fuzz/findings
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  # Seeds: the project's own, and real files made by other tools where they are at hand.
  [ -d "fuzz/seeds/$target" ] && cp -n fuzz/seeds/"$target"/* "$corpus"/ 2>/dev/null || true
  if [ -d "$fixtures" ]; then
    case $target in
      fuzz_icon_model) cp -n "$fixtures"/*/*.icn "$fixtures"/*/*.ico "$corpus"/ 2>/dev/null || true ;;
      fuzz_icon_ps1|fuzz_ps1_*) cp -n "$fixtures"/ps1/* "$corpus"/ 2>/dev/null || true ;;
      fuzz_icon_sys) cp -n "$fixtures"/*/*.sys "$corpus"/ 2>/dev/null || true ;;
      fuzz_format_*) cp -n "$fixtures"/formats/* "$fixtures"/ps1/*.mcs "$corpus"/ 2>/dev/null || true ;;
    esac
  fi
  if [ -x "fuzz/seed-$target.sh" ]; then "fuzz/seed-$target.sh" "$corpus" build; fi
  # Card targets take whole pages or frames; the rest stay small.
  case $target in
    fuzz_ps2_card|fuzz_psu_import) max_len=65536 ;;
    fuzz_ps1_card|fuzz_ps1_image|fuzz_format_card_images|fuzz_card_file_kind) max_len=135000 ;;
    fuzz_format_*) max_len=20000 ;;
    *) max_len=8192 ;;
  esac
  echo "== $target: ${seconds}s"
  log=build-fuzz/findings/$target.log
  # The card targets keep their card images in a temporary folder: one of the run's own, removed
  # after it whatever way the run ends.
  scratch=build-fuzz/tmp/$target
  rm -rf "$scratch" && mkdir -p "$scratch"
  if ! TMPDIR="$PWD/$scratch" ./build-fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$max_len" -artifact_prefix=build-fuzz/findings/"$target"- -print_final_stats=1 "$corpus" >"$log" 2>&1; then
    rm -rf "$scratch"
    tail -n 60 "$log"
    echo "== $target found a problem; reproducer in build-fuzz/findings/" >&2
    exit 1
  fi
  rm -rf "$scratch"
  grep -E '^(#[0-9]+\s+DONE|stat::number_of_executed_units)' "$log" | tail -n 1
done
