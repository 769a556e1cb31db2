#!/usr/bin/env bash
# Builds the program and starts it: on the USB adapter when one answers, else on the virtual adapter
# with demo cards. Run as root (or through sudo) on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup-packages.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_BUILD_TESTS=OFF
cmake --build build-run -j "$(nproc)" --target tq sm_templates

tq=build-run/cli/tq
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tessa-quillon"
mkdir -p "$cache"
# The SmartMedia templates belong in the working folder.
cp -f build-run/workdir/pcf*.bin "$cache"/

if [ -z "${TQ_ADAPTER:-}" ] && ! "$tq" --adapter usb identify >/dev/null 2>&1; then
  demo="$cache/demo-adapter"
  if [ ! -d "$demo" ]; then
    mkdir -p "$demo"
    "$tq" --yes mkcard ps2 "$demo/card-port.img" --size 8M \
      || "$tq" --yes mkcard ps2 "$demo/card-port.img" --size 8M --unformatted
    "$tq" --yes mkcard sm "$demo/smartmedia.img" --size 16M
  fi
  echo "No USB card adapter answered: using the virtual adapter on $demo"
  export TQ_ADAPTER="virtual:$demo"
fi

exec "$tq" --stats scan
