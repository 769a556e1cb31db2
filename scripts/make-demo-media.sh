#!/usr/bin/env bash
# make-demo-media.sh TQ MKDEMOSAVES OUT: the demo media, made with the project's own tools.
#   OUT/saves/ps2/*.psu, OUT/saves/ps1/*.ps1   the demo saves
#   OUT/cards/ps2.img       an 8 MB PS2 card holding every PS2 demo save (two pages of the saver list)
#   OUT/cards/ps1.img       a PS1 card holding saves of one and of three blocks
#   OUT/cards/smartmedia.img  a 16 MB SmartMedia card with a PS2 file system and three saves
#   OUT/adapter/            a virtual adapter folder: the PS2 card in the card port, the SmartMedia card
# A virtual adapter has one card port; putting cards/ps1.img in as adapter/card-port.img swaps cards.
set -euo pipefail
tq=$1
mksaves=$2
out=$3

rm -rf "$out"
mkdir -p "$out/cards" "$out/adapter"
"$mksaves" "$out/saves"
work="$out/.work"
ps2="$out/.ps2-adapter"
ps1="$out/.ps1-adapter"
mkdir -p "$work" "$ps2" "$ps1"

quiet() { "$@" >/dev/null; }

quiet "$tq" --yes mkcard ps2 "$ps2/card-port.img" --size 8M
quiet "$tq" --yes mkcard sm "$ps2/smartmedia.img" --size 16M
quiet "$tq" --adapter "virtual:$ps2" --workdir "$work" --medium sm --yes format
n=0
for save in "$out"/saves/ps2/*.psu; do
  quiet "$tq" --adapter "virtual:$ps2" --workdir "$work" --medium ps2 --yes restore "$save"
  # Every third save goes onto the SmartMedia card as well.
  if [ $((n % 3)) -eq 0 ]; then
    quiet "$tq" --adapter "virtual:$ps2" --workdir "$work" --medium sm --yes restore "$save"
  fi
  n=$((n + 1))
done

quiet "$tq" --yes mkcard ps1 "$ps1/card-port.img"
for save in "$out"/saves/ps1/*.ps1; do
  quiet "$tq" --adapter "virtual:$ps1" --workdir "$work" --medium ps1 --yes restore "$save"
done

cp "$ps2/card-port.img" "$out/cards/ps2.img"
cp "$ps2/smartmedia.img" "$out/cards/smartmedia.img"
cp "$ps1/card-port.img" "$out/cards/ps1.img"
cp "$out/cards/ps2.img" "$out/adapter/card-port.img"
cp "$out/cards/smartmedia.img" "$out/adapter/smartmedia.img"
rm -rf "$work" "$ps2" "$ps1"
