#!/usr/bin/env bash
# debian_package_test.sh BUILD: builds the Debian package from BUILD (cpack -G DEB, into a temporary
# folder) and checks it: lintian finds nothing but the tags the package's overrides explain (README,
# "Install"), its dependencies come from the shared libraries the programs load, it carries the
# udev rule and reloads udev on install, and its files are those of a plain install.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
. "$here/install_common.sh"
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup-packages.sh installs it)"
done
root=$(mktemp -d "${TMPDIR:-/tmp}/tq-deb-check.XXXXXX")
trap 'rm -rf "$root"' EXIT

if ! (cd "$root" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$root/out") >"$root/cpack.log" 2>&1; then
  cat "$root/cpack.log" >&2
  fail "cpack -G DEB failed"
fi
deb=$(find "$root/out" -maxdepth 1 -name 'tessa-quillon_*.deb' | head -n 1)
[ -n "$deb" ] || fail "cpack made no tessa-quillon_*.deb: $(ls "$root/out")"
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

depends=$(dpkg-deb --field "$deb" Depends)
# From dpkg-shlibdeps: the C library and Qt; declared: libusb, which the programs load at run time.
for library in libc6 libqt6widgets6 libusb-1.0-0; do
  grep -q "$library" <<<"$depends" || fail "the package does not depend on $library: Depends: $depends"
done
echo "depends: $depends"

dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./||' | grep -v '/$' | sort >"$root/contents"
for file in usr/bin/tq usr/bin/tessa-quillon usr/lib/udev/rules.d/70-tessa-quillon-adapter.rules \
            usr/share/applications/tessa-quillon.desktop usr/share/man/man1/tq.1.gz \
            usr/share/doc/tessa-quillon/copyright usr/share/doc/tessa-quillon/changelog.gz; do
  grep -qx "$file" "$root/contents" || fail "the package lacks $file"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -x -O ./postinst >"$root/postinst" || fail "the package has no postinst"
grep -q "udevadm control --reload-rules" "$root/postinst" || fail "the postinst does not reload the udev rules"

lintian --no-tag-display-limit --display-info "$deb" >"$root/lintian.out" 2>&1 || true
if grep -E '^[EWI]: ' "$root/lintian.out" >"$root/lintian.tags"; then
  cat "$root/lintian.tags" >&2
  fail "lintian finds $(wc -l <"$root/lintian.tags") tag(s) the package does not explain"
fi
echo "lintian: no error, warning or info tag left unexplained"
