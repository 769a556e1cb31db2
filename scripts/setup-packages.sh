#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev libusb-1.0-0-dev libpng-dev
  # Save-file formats: zlib for the compressed ones, libcrypto for the signed ones.
  zlib1g-dev libssl-dev
  clang libclang-rt-14-dev
  # The desktop program: Qt 6 Widgets with OpenGL and printing, Mesa for software OpenGL, a virtual
  # display for its tests, and a font with Japanese glyphs for save titles.
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev libgl1-mesa-dri xvfb xauth fonts-ipafont-gothic
  # USB emulation for the tests of the libusb transport.
  umockdev libumockdev-dev
  # The install checks: the desktop entry's and the AppStream metadata's validators, man to format the
  # pages, the shells whose completion is asked, lintian for the Debian package (dpkg-dev's
  # dpkg-shlibdeps finds its dependencies), and setfacl for the seat user's grant of the adapter.
  desktop-file-utils appstream man-db bash-completion zsh fish lintian dpkg-dev acl
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
