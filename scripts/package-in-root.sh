#!/usr/bin/env bash
# Builds the Debian package for another Debian release, in a root of that
# release (debootstrap), as scripts/package.sh builds it on a machine of it:
#   bash scripts/package-in-root.sh SUITE      (as root; SUITE: bookworm, trixie)
# writes build-package/SUITE/quorrel_<version>+deb<N>_<arch>.deb. The root is
# kept in QRL_BUILD_ROOTS/SUITE (default build-roots/) with its build folder,
# so the next release downloads and compiles only what changed; remove it to
# start afresh.
# From the environment, as for package.sh: QRL_CMAKE_ARGS (settings without
# file paths), QRL_APK_DIR; and QRL_PACKAGE_KEYRING, the apt archive's public
# key file, given to the build inside as -DQRL_ARCHIVE_KEYRING.
set -euo pipefail
suite=${1:?which Debian release (bookworm, trixie)}
[[ "$suite" =~ ^[a-z]+$ ]] || { echo "\"$suite\" is not a Debian release name." >&2; exit 1; }
cd "$(dirname "$0")/.."
repo=$(pwd)
roots=$(realpath -m "${QRL_BUILD_ROOTS:-$repo/build-roots}")
source scripts/fresh-root.sh
[ "$(id -u)" -eq 0 ] || { echo "Building for $suite in a root of its own needs root (debootstrap, chroot)." >&2; exit 1; }

trap root_detach EXIT
if [ -f "$roots/$suite/.quorrel-build-root" ]; then
  echo "== the $suite build root kept in $roots/$suite"
  root_attach "$roots/$suite"
else
  mkdir -p "$roots"
  fresh_root "$roots/$suite" "$suite"
  touch "$ROOT/.quorrel-build-root"
fi
in_root apt-get update -q >/dev/null
in_root apt-get upgrade -y -q >/dev/null

# The sources as they are here (no .git, no build folders); the build folder
# inside stays for the next run.
mkdir -p "$ROOT/quorrel"
find "$ROOT/quorrel" -mindepth 1 -maxdepth 1 ! -name build-package -exec rm -rf {} +
tar -C "$repo" --exclude=./.git --exclude='./build*' --exclude=./release-site --exclude=./.tools -cf - . | tar -C "$ROOT/quorrel" -xf -
args=${QRL_CMAKE_ARGS:-}
if [ -n "${QRL_PACKAGE_KEYRING:-}" ]; then
  cp "$QRL_PACKAGE_KEYRING" "$ROOT/quorrel/archive-keyring.gpg"
  args="$args -DQRL_ARCHIVE_KEYRING=/quorrel/archive-keyring.gpg"
fi
apks=""
if [ -n "${QRL_APK_DIR:-}" ]; then
  rm -rf "$ROOT/quorrel/apks" && mkdir -p "$ROOT/quorrel/apks"
  cp "$QRL_APK_DIR"/*.apk "$ROOT/quorrel/apks/" 2>/dev/null || true
  apks=/quorrel/apks
fi

echo "== scripts/package.sh on $suite"
in_root HOME=/root QRL_CMAKE_ARGS="$args" QRL_APK_DIR="$apks" CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-8}" \
  bash /quorrel/scripts/package.sh
rm -rf "build-package/$suite" && mkdir -p "build-package/$suite"
cp "$ROOT"/quorrel/build-package/quorrel_*.deb "build-package/$suite/"
ls "build-package/$suite"/quorrel_*.deb
