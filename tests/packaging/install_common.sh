# Sourced by the install checks: installs the build into a temporary DESTDIR under the prefix /usr.
#   install_build BUILD  sets $root (a temporary folder removed at exit), $dest (the DESTDIR) and
#                        $prefix ($dest/usr), and installs there as `cmake --install` does.
# An install check fails with a line that says what is wrong: fail "message".

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

install_build() {
  local build=$1
  root=$(mktemp -d "${TMPDIR:-/tmp}/tq-install-check.XXXXXX")
  trap 'rm -rf "$root"' EXIT
  dest="$root/dest"
  prefix="$dest/usr"
  # Stripped, as the Debian package is: what is left of the build's paths is then what the programs use.
  if ! DESTDIR="$dest" cmake --install "$build" --prefix /usr --strip >"$root/install.log" 2>&1; then
    cat "$root/install.log" >&2
    fail "cmake --install into a DESTDIR failed"
  fi
}
