#!/usr/bin/env bash
# udev_grant_test.sh BUILD EMULATOR: installs BUILD into a temporary DESTDIR and checks that the
# installed udev rule gives the adapter to an ordinary user, and to no one else, under the USB
# emulation (EMULATOR, tq-usb-emulator: umockdev's fake /sys and /dev with the adapter plugged in).
#  1. The project's rule check (the emulator's, run on the installed rule against the emulated
#     device) must find that the rule matches the adapter, lets its group read and write it, lets no
#     one else write it, and tags it "uaccess".
#  2. udev's part is then done by hand on the emulated node: its mode and group set as the rule says;
#     logind's part for "uaccess" likewise: an ACL entry for the user at the seat.
#  3. The installed tq, run as the unprivileged user "nobody", scans the adapter:
#       at the seat (the ACL)          -> the adapter answers
#       in the rule's group            -> the adapter answers
#       neither                        -> refused, with the advice to install the rule
set -euo pipefail
build=$(realpath "$1")
emulator=$2
here=$(dirname "$(realpath "$0")")
. "$here/install_common.sh"
for tool in setpriv setfacl umockdev-wrapper; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup-packages.sh installs it)"
done
[ "$(id -u)" = 0 ] || { echo "SKIPPED: granting the emulated adapter to another user needs root"; exit 77; }
id nobody >/dev/null 2>&1 || fail "there is no user nobody to run tq as"
install_build "$build"
rule="$prefix/lib/udev/rules.d/70-tessa-quillon-adapter.rules"
# The user must reach the installed tq and a working folder of its own.
chmod 755 "$root"
mkdir -p "$root/cards" "$root/work"
cp "$prefix/share/tessa-quillon/demo/cards/ps2.img" "$root/cards/card-port.img"
chown nobody "$root/work"

# 1. The rule as the project's check judges it.
"$emulator" --udev-rule "$rule" "$root/cards" -- true 2>"$root/judged" || fail "the emulator did not start: $(cat "$root/judged")"
verdict=$(grep "udev rule" "$root/judged") || fail "the emulator did not judge the rule: $(cat "$root/judged")"
[[ $verdict =~ matches\ the\ adapter\ \(MODE\ ([0-7]+),\ GROUP\ ([a-z_-]+),\ uaccess\) ]] ||
  fail "the rule does not give the adapter to its group and the seat's user alone: $verdict"
mode=${BASH_REMATCH[1]}
group=${BASH_REMATCH[2]}
echo "rule check: $verdict"

# 2. and 3., under the emulation: the probe runs as root with the adapter plugged in.
cat >"$root/probe.sh" <<'PROBE'
set -euo pipefail
mode=$1; group=$2; grant=$3; root=$4
node=$(find "$UMOCKDEV_DIR/dev/bus/usb" -type f | head -n 1)
[ -n "$node" ] || { echo "no emulated device node" >&2; exit 90; }
# The emulation's own folder and sockets, which a real system has no counterpart of, open to all
# (as /tmp is): the user's libusb makes its udev-monitor socket there and talks to the device node's
# socket in "ioctl". The device node itself is left to the rule.
chmod 1777 "$UMOCKDEV_DIR"
find "$UMOCKDEV_DIR/ioctl" -type s -exec chmod 666 {} +
# What udev does with the rule, then what logind does for the user at the seat.
chgrp "$group" "$node"
chmod "$mode" "$node"
groups=(--clear-groups)
case $grant in
  seat) setfacl -m u:nobody:rw "$node" ;;
  group) groups=(--groups "$(getent group "$group" | cut -d: -f3)") ;;
  none) ;;
esac
setpriv --reuid=nobody --regid=nogroup "${groups[@]}" -- \
  env HOME="$root/work" "$root/dest/usr/bin/tq" --adapter usb --workdir "$root/work" scan
PROBE
for case in seat:answers group:answers none:refused; do
  grant=${case%%:*}
  want=${case#*:}
  status=0
  "$emulator" --udev-rule "$rule" "$root/cards" -- bash "$root/probe.sh" "$mode" "$group" "$grant" "$root" \
    >"$root/$grant.out" 2>&1 || status=$?
  case $want in
    answers)
      [ "$status" = 0 ] && grep -q "PS2 memory card" "$root/$grant.out" ||
        fail "granted by '$grant', nobody's tq scan does not reach the adapter (status $status): $(cat "$root/$grant.out")" ;;
    refused)
      [ "$status" != 0 ] && grep -q "could not be opened: .*install the adapter's udev rule" "$root/$grant.out" ||
        fail "without a grant, nobody's tq scan reached the adapter or did not say why not (status $status): $(cat "$root/$grant.out")" ;;
  esac
  echo "grant '$grant': the adapter $want the user nobody"
done
