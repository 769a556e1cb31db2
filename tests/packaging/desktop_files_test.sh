#!/usr/bin/env bash
# desktop_files_test.sh BUILD: installs BUILD into a temporary DESTDIR and checks the files the
# desktop reads: the desktop entry (desktop-file-validate), the AppStream metadata (appstreamcli
# validate, offline), both manual pages (man --warnings: no warning at all), and that the entry's
# program and icon, and the metadata's launchable, are installed, each icon size drawn at its size.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
. "$here/install_common.sh"
for tool in desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup-packages.sh installs it)"
done
install_build "$build"

desktop="$prefix/share/applications/tessa-quillon.desktop"
metainfo="$prefix/share/metainfo/org.tessaquillon.tessaquillon.metainfo.xml"

desktop-file-validate "$desktop" >"$root/desktop.out" 2>&1 || true
if [ -s "$root/desktop.out" ]; then
  cat "$root/desktop.out" >&2
  fail "desktop-file-validate finds fault with the desktop entry"
fi
echo "desktop entry: desktop-file-validate has nothing to say"

# Not even a pedantic remark is let through.
if ! appstreamcli validate --no-net --pedantic "$metainfo" >"$root/metainfo.out" 2>&1 ||
   grep -qE '^[EWIP]: ' "$root/metainfo.out"; then
  cat "$root/metainfo.out" >&2
  fail "appstreamcli validate finds fault with the metadata"
fi
echo "metainfo: $(tail -n 1 "$root/metainfo.out")"

for page in tq tessa-quillon; do
  file="$prefix/share/man/man1/$page.1.gz"
  # man checks with groff's warnings on; the page is set at a fixed width so that it judges the
  # same lines on every terminal.
  MANWIDTH=80 man --warnings=all -l "$file" >"$root/$page.txt" 2>"$root/$page.warnings" ||
    fail "man cannot format $page.1: $(cat "$root/$page.warnings")"
  if [ -s "$root/$page.warnings" ]; then
    cat "$root/$page.warnings" >&2
    fail "man --warnings warns about $page.1"
  fi
  grep -q "^NAME" "$root/$page.txt" || fail "$page.1 has no NAME section"
done
# tq's page lists every command tq's parser knows.
"$prefix/bin/tq" --help | awk '/^Subcommands:/ {on = 1; next} on && NF {print $1}' >"$root/commands"
[ -s "$root/commands" ] || fail "tq --help lists no commands"
while read -r command; do
  grep -q "^       $command\b" "$root/tq.txt" || fail "tq.1 does not describe the command $command"
done <"$root/commands"
echo "manual pages: both format without a warning; tq.1 describes all $(wc -l <"$root/commands") commands"

exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/bin/$exec_name" ] || fail "the desktop entry starts $exec_name, which is not installed in bin"
icon=$(sed -n 's/^Icon=//p' "$desktop")
grep -q "<launchable type=\"desktop-id\">tessa-quillon.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not name the installed desktop entry"
# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}'; }
for size in 16 24 32 48 64 128 256; do
  file="$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  [ -f "$file" ] || fail "no ${size}x${size} icon $icon.png"
  [ "$(png_size "$file")" = "${size}x${size}" ] || fail "$file is drawn at $(png_size "$file")"
done
grep -q "<svg" "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" || fail "the scalable icon is no SVG"
echo "icon: $icon in every size at its size, and as SVG"
