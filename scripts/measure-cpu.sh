#!/usr/bin/env bash
# The CPU time (user + system) of whole tq processes next to /bin/true and `tq --help`, on an 8 MB PS2
# card with four saves in the virtual adapter: the commands run in turn, round after round, and the
# table shows each one's median. The delete and the restore after it leave the card as they found it.
# Usage: scripts/measure-cpu.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
rounds=${2:-41}
tq=$build/cli/tq
runs=$build/bench/tq-cpu-runs
for program in "$tq" "$runs"; do
  [ -x "$program" ] || { echo "missing $program: build first (cmake --build $build)" >&2; exit 1; }
done

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/adapter" "$folder/work"
options="--adapter virtual:$folder/adapter --workdir $folder/work --yes"
"$tq" mkcard ps2 "$folder/adapter/card-port.img" >/dev/null
made=0
for psu in "$build"/demo/saves/ps2/*.psu; do
  [ -f "$psu" ] || continue
  # shellcheck disable=SC2086
  "$tq" $options restore "$psu" >/dev/null 2>&1
  made=$((made + 1))
  [ "$made" -eq 4 ] && break
done
[ "$made" -eq 4 ] || { echo "the demo saves are missing: build the demo_media target first" >&2; exit 1; }
# shellcheck disable=SC2086
"$tq" $options backup 4 "$folder/last.psu" >/dev/null 2>&1
# shellcheck disable=SC2086
last=$("$tq" $options ls | awk '$1 == "4" {print $2; exit}')

echo "CPU time per process (user + system), median of $rounds alternating rounds;" \
     "$(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg) at the start"
"$runs" "$rounds" \
  /bin/true "/bin/true" \
  "tq --help" "$tq --help" \
  "tq ls" "$tq $options ls" \
  "tq backup" "$tq $options backup 1 $folder/backup.psu" \
  "tq delete" "$tq $options delete $last" \
  "tq restore" "$tq $options restore $folder/last.psu"
