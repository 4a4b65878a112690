#!/usr/bin/env bash
# Builds the release configuration and its Debian package:
#   build-package/quorrel_<version>_<arch>.deb
# which parents install with `sudo apt install ./quorrel_<version>_<arch>.deb`.
# TV packages (Brevant.apk, TicaraClock.apk) are taken from QRL_APK_DIR when
# set; QRL_CMAKE_ARGS passes more settings (e.g. -DQRL_TRIAL_KEY=…).
# A TV package that Android 14 TVs refuse to install (it targets an Android
# older than 6.0, SDK 23: INSTALL_FAILED_DEPRECATED_SDK_VERSION) stops it.
#   bash scripts/package.sh --check-apks   checks only the TV packages (needs aapt)
set -euo pipefail
cd "$(dirname "$0")/.."

# Android 14 refuses to install an app whose target SDK is below this.
min_target_sdk=23

# The target SDK Android reads from a package: targetSdkVersion, else
# minSdkVersion, else 0 (neither declared); none when aapt cannot read it.
target_sdk() {
  local badging
  badging=$("$aapt" dump badging "$1" 2>/dev/null) || true
  grep -q "^package: name=" <<<"$badging" || return 1
  local target min
  target=$(sed -n "s/^targetSdkVersion:'\([0-9]*\)'.*/\1/p" <<<"$badging" | head -n 1)
  min=$(sed -n "s/^sdkVersion:'\([0-9]*\)'.*/\1/p" <<<"$badging" | head -n 1)
  echo "${target:-${min:-0}}"
}

# The aapt that runs here. Debian 12's aapt fails to load (a symbol lookup
# error) once bookworm-backports' android-libziparchive 34 (which adb 34 needs)
# is installed; scripts/deps.sh then keeps the libraries it was built against
# in .tools/aapt-libs/, and .tools/aapt-libs/aapt runs it with them.
find_aapt() {
  local said
  if ! command -v aapt >/dev/null; then
    echo "aapt is missing (Debian's aapt package): the TV packages' target SDK cannot be read." >&2
    return 1
  fi
  if said=$(aapt version 2>&1); then
    aapt=aapt
  elif [[ "$said" == *"symbol lookup error"* || "$said" == *"error while loading shared libraries"* ]] &&
       "$PWD/.tools/aapt-libs/aapt" version >/dev/null 2>&1; then
    aapt=$PWD/.tools/aapt-libs/aapt
  else
    echo "aapt does not run (${said%%$'\n'*}); bash scripts/deps.sh --package keeps the libraries it needs in .tools/aapt-libs/." >&2
    return 1
  fi
}

check_apks() {
  local apk file target refused=0
  find_aapt || return 1
  for apk in Brevant.apk TicaraClock.apk; do
    file="${QRL_APK_DIR:-}/$apk"
    if [ -z "${QRL_APK_DIR:-}" ] || [ ! -f "$file" ]; then
      echo "No $apk (set QRL_APK_DIR to its folder): the package is made without it." >&2
      continue
    fi
    if ! target=$(target_sdk "$file"); then
      echo "$file: aapt cannot read it as an Android package; not packaged." >&2
      refused=1
    elif [ "$target" -lt "$min_target_sdk" ]; then
      echo "$file targets SDK $target: TVs on Android 14 refuse to install it (INSTALL_FAILED_DEPRECATED_SDK_VERSION)." \
        "Build it with targetSdkVersion $min_target_sdk or later." >&2
      refused=1
    fi
  done
  return $refused
}

if [ "${1:-}" = "--check-apks" ]; then
  check_apks
  exit
fi

bash scripts/deps.sh --package
check_apks

# Packing builds only the app, not the tests (no install-depends-on-all).
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DQRL_RELEASE_BUILD=ON \
  -DQRL_DEB_PACKAGE=ON -DQRL_APK_DIR="${QRL_APK_DIR:-}" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  ${QRL_CMAKE_ARGS:-} >/dev/null
cmake --build build-package --target quorrel
rm -f build-package/quorrel_*.deb
(cd build-package && cpack -G DEB >/dev/null)

deb=$(ls build-package/quorrel_*.deb)
echo "$deb ($(du -h "$deb" | cut -f1))"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
