#!/usr/bin/env bash
# What each card operation costs on the adapter's link: runs it with tq --stats on cards in the virtual
# adapter and prints the transfers, the card work and the modelled USB time (see README, --stats).
# Usage: scripts/link-costs.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
tq=$build/cli/tq
[ -x "$tq" ] || { echo "missing $tq: build first" >&2; exit 1; }

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/adapter" "$folder/ps1" "$folder/work"

# A ".psu" of one 1 MB file: the directory's header, "." and "..", the file's header, its data.
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16)); }
header() {  # mode length name
  { le16 "$1"; printf '\0\0'; le32 "$2"; head -c 56 /dev/zero; printf '%s' "$3"; head -c $((448 - ${#3})) /dev/zero; }
}
psu=$folder/BASLUS-20001MEGA.psu
{ header $((0x8427)) 3 BASLUS-20001MEGA; header $((0x8427)) 0 .; header $((0x8427)) 0 ..
  header $((0x8497)) 1048576 DATA; head -c 1048576 /dev/urandom; } > "$psu"

ps2() { "$tq" --adapter "virtual:$folder/adapter" --workdir "$folder/work" --yes --stats "$@" 2>&1; }
ps1() { "$tq" --adapter "virtual:$folder/ps1" --workdir "$folder/work" --yes --stats "$@" 2>&1; }
"$tq" mkcard ps2 "$folder/adapter/card-port.img" >/dev/null
"$tq" mkcard sm "$folder/adapter/smartmedia.img" --size 16M >/dev/null
"$tq" mkcard ps1 "$folder/ps1/card-port.img" >/dev/null
for save in "$build"/demo/saves/ps2/*.psu; do ps2 --medium ps2 restore "$save" >/dev/null; done

row() {  # name output
  local link card time
  link=$(grep '^link: ' <<<"$2" | tail -1)
  card=$(grep '^card: ' <<<"$2" | tail -1)
  time=$(grep '^modelled time on a full-speed USB link: ' <<<"$2" | tail -1)
  local packets reads writes
  packets=$(awk '{print $2}' <<<"$link"); reads=$(awk '{print $4}' <<<"$link"); writes=$(awk '{print $8}' <<<"$link")
  printf '| %s | %s | %s | %s |\n' "$1" "$((packets + reads + writes))" "${card#card: }" "${time#modelled time on a full-speed USB link: }"
}

echo "| Operation | Transfers | Card work | Modelled USB time |"
echo "|---|---|---|---|"
row "Open an 8 MB card with $(ls "$build"/demo/saves/ps2/*.psu | wc -l) saves (ls)" "$(ps2 --medium ps2 ls)"
row "Restore of a 1 MB save" "$(ps2 --medium ps2 restore "$psu")"
row "Backup of a 1 MB save" "$(ps2 --medium ps2 backup BASLUS-20001MEGA "$folder/back.psu")"
row "Delete of a 1 MB save" "$(ps2 --medium ps2 delete BASLUS-20001MEGA)"
row "PS2 whole-card dump (.ps2, 8 MB)" "$(ps2 --medium ps2 image read "$folder/card.ps2")"
row "PS1 whole-card read (.mcr)" "$(ps1 image read "$folder/card.mcr")"
row "PS1 whole-card write (.mcr)" "$(ps1 image write "$folder/card.mcr")"
row "SmartMedia PC format (16 MB)" "$(ps2 --medium sm format-pc)"
