#!/usr/bin/env bash
# The layer check itself: on a small tree of its own, each case adds one include or one link and
# expects the check to pass or to name the rule the edge breaks.
set -uo pipefail
source_dir=$1
checker="$source_dir/scripts/check-layers.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tq-layers-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
# case: NAME, "include FILE HEADER" or "link FROMFOLDER LIBRARY", expected exit, expected text
run_case() {
  local name=$1 edge=$2 expected_exit=$3 expected_text=$4
  local tree="$scratch/$name"
  mkdir -p "$tree/docs"
  cp "$source_dir/docs/layers.txt" "$tree/docs/"
  : >"$tree/links.txt"
  read -r kind a b <<<"$edge"
  if [ "$kind" = include ]; then
    mkdir -p "$tree/$(dirname "$a")"
    printf '#include "%s"\n' "$b" >"$tree/$a"
  else
    printf 'target from_target %s\nlink from_target %s\n' "$a" "$b" >"$tree/links.txt"
    # A library of the project is named by its target, with its folder.
    case "$b" in tq_*) local folder=${b#tq_} && printf 'target %s %s\n' "$b" "${folder/_//}" >>"$tree/links.txt" ;; esac
  fi
  local output exit_code
  output=$("$checker" "$tree" "$tree/links.txt" 2>&1)
  exit_code=$?
  if [ "$exit_code" != "$expected_exit" ] || ! grep -qF -- "$expected_text" <<<"$output"; then
    echo "FAIL $name: exit $exit_code (expected $expected_exit), output:"
    echo "$output" | sed 's/^/  /'
    failures=$((failures + 1))
  fi
}

run_case format-includes-filesystem "include core/formats/psu.cpp core/ps2fs/fat_table.h" 1 "core/formats must never use core/ps2fs"
run_case cli-includes-window "include cli/cmd_ls.cpp app/main_window.h" 1 "cli must never use app"
run_case app-includes-usb "include app/main_window.cpp usb/usb_transport.h" 1 "app uses usb, which docs/layers.txt does not allow"
run_case adapter-includes-filesystem "include vadapter/flash_image.cpp core/ps2fs/directory.h" 1 "vadapter must never use core/ps2fs"
run_case filesystem-includes-link "include core/ps2fs/directory.cpp core/link/card_access.h" 0 "Every include and link keeps"
run_case widget-library-is-app "include app/render/frame_renderer.cpp core/scene/frame_description.h" 0 "Every include and link keeps"
run_case core-links-qt "link core/scene Qt6::Widgets" 1 "core/scene must never use Qt6::Widgets"
run_case bench-links-gtest "link bench GTest::gtest" 1 "bench must never use GTest::gtest"
run_case saves-links-filesystem "link core/saves tq_core_ps2fs" 0 "Every include and link keeps"
run_case ps1-links-saves "link core/ps1 tq_core_saves" 1 "core/ps1 must never use core/saves"

if ((failures > 0)); then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every case as expected"
