#!/usr/bin/env bash
# What the desktop program costs while it shows a still page: the CPU time (user + system) of the
# process over SECONDS and its resident memory, with the first page of the demo PS2 card (six
# icons) on screen and the window active, on a virtual display with Mesa's software OpenGL. Each run
# starts the program on fresh copies of the demo media, clicks SCAN and presses Enter as a user
# would (xdotool), lets the page settle, then measures. The programs named are run in turn, round
# after round, so each shares the machine's ups and downs with the others; the table shows each
# one's median and its range.
#
# Usage: scripts/measure-still-page.sh [--build DIR] [--seconds S] [--rounds R] [--shot FOLDER] NAME=PROGRAM...
#   e.g. scripts/measure-still-page.sh before=/tmp/tessa-quillon-before after=build/app/tessa-quillon
# DIR (default build) gives the pictures (DIR/workdir/bin) and the demo media (DIR/demo/cards).
# --shot saves a picture of the display at the end of each run, to see that it showed the page (needs
# xwd from x11-apps and netpbm's xwdtopnm and pnmtopng).
set -euo pipefail
self=$(realpath "$0")

if [ "${1:-}" = "--one-run" ]; then
  # Runs inside xvfb-run: one program, one measure. Prints "CPU_PERCENT RSS_KB".
  program=$2 folder=$3 seconds=$4 shot=$5
  cd "$folder/work"
  TQ_ADAPTER="virtual:$folder/adapter" "$program" >"$folder/out.log" 2>&1 &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true' EXIT
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name "TESSA QUILLON" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "the program's window did not appear" >&2; exit 1; }
  sleep 2                                           # the scan panel slides in
  xdotool mousemove --window "$window" 52 381 click 1   # SCAN
  sleep 3                                           # the media fly in
  xdotool windowfocus --sync "$window" key Return   # open the PS2 card
  sleep 5                                           # the card is catalogued, the page flies in
  ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
  start_ticks=$(ticks)
  start=$(date +%s.%N)
  sleep "$seconds"
  end_ticks=$(ticks)
  end=$(date +%s.%N)
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  if [ -n "$shot" ]; then
    { xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shot"; } || echo "no picture taken (xwd, xwdtopnm, pnmtopng)" >&2
  fi
  awk -v t="$((end_ticks - start_ticks))" -v hz="$(getconf CLK_TCK)" -v s="$start" -v e="$end" -v rss="$rss" \
    'BEGIN { printf "%.1f %d\n", t / hz / (e - s) * 100, rss }'
  exit 0
fi

cd "$(dirname "$0")/.."
build=build seconds=30 rounds=3 shots=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --shot) shots=$2; shift 2 ;;
    *=*) break ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "name at least one program: NAME=PROGRAM" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "xdotool is needed to press the buttons (apt-get install xdotool)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is needed (apt-get install xvfb)" >&2; exit 1; }
build=$(realpath "$build")
for needed in "$build/workdir/bin" "$build/demo/cards/ps2.img"; do
  [ -e "$needed" ] || { echo "missing $needed: build the bin_pictures and demo_media targets first" >&2; exit 1; }
done
[ -n "$shots" ] && mkdir -p "$shots"

declare -A results
names=()
for pair in "$@"; do
  name=${pair%%=*}
  program=$(realpath "${pair#*=}")
  [ -x "$program" ] || { echo "$program is not a program" >&2; exit 1; }
  names+=("$name")
  results[$name]=""
  declare "program_$name=$program"
done

echo "still page, $seconds s a run, $rounds rounds; $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg) at the start"
for round in $(seq "$rounds"); do
  for name in "${names[@]}"; do
    program_var="program_$name"
    folder=$(mktemp -d)
    mkdir -p "$folder/adapter" "$folder/work"
    cp "$build/demo/cards/ps2.img" "$folder/adapter/card-port.img"
    cp "$build/demo/cards/smartmedia.img" "$folder/adapter/smartmedia.img"
    cp -r "$build/workdir/bin" "$folder/work/bin"
    shot=""
    [ -n "$shots" ] && shot="$(realpath "$shots")/$name-$round.png"
    line=$(xvfb-run -a -s "-screen 0 1280x1024x24" "$self" --one-run "${!program_var}" "$folder" "$seconds" "$shot")
    rm -rf "$folder"
    echo "  round $round, $name: CPU ${line%% *} % of one core, ${line##* } kB resident"
    results[$name]="${results[$name]} $line"
  done
done

# The median and range of a column of numbers, one to a line.
summary() {
  sort -n | awk '{ v[NR] = $1 } END { printf "%.1f (%.1f..%.1f)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}
printf '%-12s %-26s %s\n' program "CPU, % of one core" "resident memory, MB"
for name in "${names[@]}"; do
  # shellcheck disable=SC2086
  pairs=$(echo ${results[$name]} | xargs -n 2)
  cpu=$(echo "$pairs" | awk '{print $1}' | summary)
  rss=$(echo "$pairs" | awk '{print $2 / 1024}' | summary)
  printf '%-12s %-26s %s\n' "$name" "$cpu" "$rss"
done
