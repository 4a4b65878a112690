#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quorrel need.
# Only what is missing is installed; through sudo when not root.
set -euo pipefail

build_pkgs=(qt6-base-dev qt6-svg-dev libqt6svg6 qt6-httpserver-dev qcoro-qt6-dev qtkeychain-qt6-dev
  libqrencode-dev libsodium-dev libarchive-dev libopencc-dev pkg-config cmake ninja-build g++ adb unzip zip fonts-noto-cjk fonts-noto-color-emoji
  qt6-translations-l10n unicode-data bzip2)
test_pkgs=(xvfb xauth dbus dbus-x11 gnome-keyring libsecret-1-0 libsecret-tools openssl zbar-tools clang libclang-rt-dev xdg-utils
  apt-utils gnupg dpkg-dev)
# Every name here exists on Debian 12 and Debian 13 alike: libclang-rt-dev is the
# runtime of the release's default clang (libclang-rt-14-dev on 12, -19- on 13).

# dpkg-shlibdeps (dpkg-dev) and file work out the Debian package's Depends: from the binary.
package_pkgs=(dpkg-dev file aapt librsvg2-bin)
# Publishing a release: the apt repository's indexes and their signatures.
release_pkgs=(apt-utils gnupg zip)

want=("${build_pkgs[@]}")
case "${1:-}" in
  --tests) want+=("${test_pkgs[@]}") ;;
  --package) want+=("${package_pkgs[@]}") ;;
  --release) want+=("${package_pkgs[@]}" "${release_pkgs[@]}") ;;
esac

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
