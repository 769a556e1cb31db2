#!/usr/bin/env bash
# Builds the program and starts the desktop program tessa-quillon: on the USB adapter when one answers,
# else on the virtual adapter with the demo media (a PS2 card with nine saves in the card port, a
# SmartMedia card in its slot, and a PS1 card to swap in). Without a display it says so and runs
# `tq --stats scan` instead. Run as root (or through sudo) on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup-packages.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_BUILD_TESTS=OFF
cmake --build build-run -j "$(nproc)" --target tq tessa-quillon sm_templates bin_pictures demo_media

tq="$PWD/build-run/cli/tq"
desktop="$PWD/build-run/app/tessa-quillon"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tessa-quillon"
mkdir -p "$cache"
# The programs find the build's pictures and templates beside themselves; copies in the working
# folder keep a working folder from before that (one holding RO2D.cfg, read as it always was) current.
cp -f build-run/workdir/pcf*.bin "$cache"/
mkdir -p "$cache/bin"
cp -f build-run/workdir/bin/* "$cache/bin/"

if [ -z "${TQ_ADAPTER:-}" ] && ! "$tq" --adapter usb identify >/dev/null 2>&1; then
  demo="$cache/demo-media"
  if [ ! -d "$demo" ]; then
    mkdir -p "$demo" "$cache/demo-cards"
    cp build-run/demo/adapter/* "$demo"/
    cp build-run/demo/cards/* "$cache/demo-cards"/
  fi
  echo "No USB card adapter answered: using the virtual adapter on $demo"
  echo "(to swap the PS1 card in: cp $cache/demo-cards/ps1.img $demo/card-port.img, then SCAN)"
  export TQ_ADAPTER="virtual:$demo"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to open the desktop program on: running tq instead."
  exec "$tq" --workdir "$cache" --stats scan
fi

# Started here the desktop program works here: this is both its current folder and its XDG
# working folder (its settings go to the XDG config folder unless RO2D.cfg is already here).
cd "$cache"
exec "$desktop" "$@"
