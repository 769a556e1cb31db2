#!/usr/bin/env bash
# installed_programs_test.sh BUILD SOURCE GRAB SHOTS: installs BUILD into a temporary DESTDIR and
#  - checks the tree: every file a user needs in its place, nothing else, no run path or build path
#    in the programs;
#  - with the build and source folders hidden (a mount namespace lays empty folders over them), runs
#    the installed tq on the installed demo card and formats a SmartMedia card with the installed
#    templates, then starts the installed tessa-quillon from an empty home folder on a virtual
#    display, saves a screenshot of its first frame to SHOTS/installed-first-frame.png (GRAB takes
#    it), stops it with SIGTERM and checks that it wrote nothing outside the XDG folders.
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
grab=$3
shots=$4
here=$(dirname "$(realpath "$0")")
. "$here/install_common.sh"

if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || fail "no display and no xvfb-run to make one"
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
if ! unshare --user --map-root-user --mount true 2>/dev/null; then
  echo "SKIPPED: this system does not let the test hide the build folder (unshare --user --mount fails)"
  exit 77
fi

install_build "$build"

# ---- The tree ---------------------------------------------------------------------------------------
expected="$root/expected"
{
  for program in tq tessa-quillon; do echo "bin/$program"; done
  for file in ps2mtxt.bmp ps1mtxt2.bmp smt3.bmp shine0.bmp shine1.bmp shine2.bmp shine3.bmp shine4.bmp \
              shine5.bmp shine6.bmp shine7.bmp shine8.bmp shine9.bmp 24bit-1.bmp 24bit-2.bmp 24bit-3.bmp \
              24bit-4.bmp 24bit-5.bmp 24bit-6.bmp ps2cfg.bin skinface.bmp skinmask.bmp skinbtn.bmp \
              skinbtn2.bmp skinstill.bmp; do
    echo "share/tessa-quillon/bin/$file"
  done
  # The window's pictures but its mask, drawn again at twice the size for screens of that scale.
  for file in skinface skinbtn skinbtn2 skinstill; do echo "share/tessa-quillon/bin/$file@2x.bmp"; done
  for size in 4 8 16 32; do echo "share/tessa-quillon/pcf${size}M.bin"; done
  for card in ps2 ps1 smartmedia; do echo "share/tessa-quillon/demo/cards/$card.img"; done
  (cd "$build/demo" && find saves -type f) | sed 's|^|share/tessa-quillon/demo/|'
  echo "lib/udev/rules.d/70-tessa-quillon-adapter.rules"
  echo "share/applications/tessa-quillon.desktop"
  echo "share/metainfo/org.tessaquillon.tessaquillon.metainfo.xml"
  for size in 16 24 32 48 64 128 256; do echo "share/icons/hicolor/${size}x${size}/apps/tessa-quillon.png"; done
  echo "share/icons/hicolor/scalable/apps/tessa-quillon.svg"
  echo "share/man/man1/tq.1.gz"
  echo "share/man/man1/tessa-quillon.1.gz"
  echo "share/bash-completion/completions/tq"
  echo "share/zsh/vendor-completions/_tq"
  echo "share/fish/vendor_completions.d/tq.fish"
  echo "share/doc/tessa-quillon/copyright"
  echo "share/doc/tessa-quillon/changelog.gz"
  echo "share/lintian/overrides/tessa-quillon"
} | sort >"$expected"
(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) >"$root/installed"
if ! diff -u "$expected" "$root/installed" >"$root/tree.diff"; then
  cat "$root/tree.diff" >&2
  fail "the installed tree differs from what a user needs ('-' missing, '+' not expected)"
fi
[ "$(wc -l <"$root/installed")" -gt 60 ] || fail "too few files installed: $(wc -l <"$root/installed")"
find "$dest" -perm -0002 ! -type l | grep . && fail "world-writable files installed"
grep -q 'TAG+="uaccess"' "$prefix/lib/udev/rules.d/70-tessa-quillon-adapter.rules" ||
  fail "the udev rule does not give the adapter to the user at the seat"

for program in tq tessa-quillon; do
  if readelf -d "$prefix/bin/$program" | grep -E 'R(UN)?PATH'; then
    fail "$program carries a run path"
  fi
  if grep -q -a -F "$build" "$prefix/bin/$program"; then
    fail "$program names the build folder $build: $(grep -a -o -F "$build[^[:cntrl:]]*" "$prefix/bin/$program" | head -3)"
  fi
done
echo "tree: $(wc -l <"$root/installed") files in place, as expected"

# ---- The installed programs, with the build and the source out of reach ------------------------------
cp "$grab" "$root/grab"
mkdir -p "$root/cards" "$root/window-cards" "$root/home" "$root/tq-home"
cp "$prefix/share/tessa-quillon/demo/cards/ps2.img" "$root/cards/card-port.img"
cp "$prefix/share/tessa-quillon/demo/cards/smartmedia.img" "$root/cards/smartmedia.img"
cp "$root/cards/"* "$root/window-cards/"

# Runs in a mount namespace of its own: empty folders lie over the build and the source folders.
cat >"$root/hidden.sh" <<'INNER'
set -euo pipefail
build=$1; source=$2; root=$3
prefix="$root/dest/usr"
mount -t tmpfs -o ro tmpfs "$build"
mount -t tmpfs -o ro tmpfs "$source"
# (A build folder inside the source folder is gone altogether.)
for hidden in "$build" "$source"; do
  [ ! -e "$hidden" ] || [ -z "$(ls -A "$hidden")" ] || { echo "FAILED: $hidden is still visible" >&2; exit 1; }
done
cd /
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME TQ_ADAPTER TQ_TEMPLATES TQ_TRACE

# tq on the installed demo card: the savers it holds.
HOME="$root/tq-home" "$prefix/bin/tq" --adapter "virtual:$root/cards" --medium ps2 ls --json >"$root/ls.json"
HOME="$root/tq-home" "$prefix/bin/tq" --adapter "virtual:$root/cards" --medium ps2 backup 1 "$root/first.psu" \
  >"$root/backup.out"
# format-pc needs the SmartMedia templates: the installation's, copied into the working folder.
HOME="$root/tq-home" "$prefix/bin/tq" --adapter "virtual:$root/cards" --medium sm --yes format-pc \
  >"$root/format.out" 2>"$root/format.err"

# The desktop program as the menu starts it: from the home folder, on the virtual adapter.
cd "$root/home"
window=
trap '[ -z "$window" ] || kill -TERM "$window" 2>/dev/null || true' EXIT
HOME="$root/home" TQ_ADAPTER="virtual:$root/window-cards" TQ_REPORT_STARTUP=1 \
  "$prefix/bin/tessa-quillon" >"$root/window.out" 2>"$root/window.err" &
window=$!
for _ in $(seq 1 600); do
  grep -q "first frame" "$root/window.err" && break
  kill -0 "$window" 2>/dev/null || break
  sleep 0.1
done
grep -q "first frame" "$root/window.err" || { echo "FAILED: no first frame" >&2; cat "$root/window.err" >&2; exit 1; }
sleep 1  # the scan panel's slide and the scene's first turn
"$root/grab" "$root/first-frame.png"
kill -TERM "$window"
status=0
wait "$window" || status=$?
window=
echo "$status" >"$root/window.status"
INNER
unshare --user --map-root-user --mount bash "$root/hidden.sh" "$build" "$source" "$root" ||
  fail "the installed programs did not run with the build out of reach (see above)"

savers=$(grep -o '"number"' "$root/ls.json" | wc -l)
demo_saves=$(find "$prefix/share/tessa-quillon/demo/saves/ps2" -name '*.psu' | wc -l)
[ "$savers" -eq "$demo_saves" ] || fail "tq ls lists $savers savers on the demo card, which holds $demo_saves"
[ -s "$root/first.psu" ] || fail "tq backup wrote no save file"
grep -q "Saver backup complete." "$root/backup.out" || fail "tq backup did not complete: $(cat "$root/backup.out")"
cat "$root/format.out" "$root/format.err" | grep -q -F "copied $prefix/share/tessa-quillon/pcf" ||
  fail "format-pc did not take its template from the installation: $(cat "$root/format.out" "$root/format.err")"
echo "tq: lists the $savers savers of the demo card, backs one up, formats a SmartMedia card with the installed templates"

mkdir -p "$shots"
cp "$root/first-frame.png" "$shots/installed-first-frame.png"
echo "screenshot: $shots/installed-first-frame.png"
[ "$(cat "$root/window.status")" = 0 ] || fail "tessa-quillon ended with status $(cat "$root/window.status") on SIGTERM"
if grep -v "first frame" "$root/window.err" | grep -q "^tessa-quillon:"; then
  fail "tessa-quillon reported problems at start: $(grep "^tessa-quillon:" "$root/window.err")"
fi

# Nothing outside the XDG folders; the program's own files where they belong.
outside=$(cd "$root/home" && find . -mindepth 1 \( -path ./.config -o -path ./.cache -o -path ./.local/share \
  -o -path ./.local/state \) -prune -o ! -path ./.local -print)
[ -z "$outside" ] || fail "tessa-quillon wrote outside the XDG folders: $outside"
# (The cache file is made by the first change to a card, which this run does not make.)
for made in .config/tessa-quillon/RO2D.cfg .cache/tessa-quillon/tmp .cache/tessa-quillon/pcf16M.bin \
            .local/share/tessa-quillon/saver; do
  [ -e "$root/home/$made" ] || fail "tessa-quillon did not make $made in the home folder"
done
[ ! -e "$root/home/.cache/tessa-quillon/bin" ] || fail "tessa-quillon made a picture folder in the cache"
echo "tessa-quillon: first frame drawn, closed on SIGTERM, files only in the XDG folders:"
(cd "$root/home" && find . -mindepth 1 | sort | sed 's|^|  |')
