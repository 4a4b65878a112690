#!/usr/bin/env bash
# Builds the release configuration and its Debian package:
#   build-package/quorrel_<version>_<arch>.deb
# which parents install with `sudo apt install ./quorrel_<version>_<arch>.deb`.
# TV packages (Brevant.apk, TicaraClock.apk) are taken from QRL_APK_DIR when
# set; QRL_CMAKE_ARGS passes more settings (e.g. -DQRL_TRIAL_KEY=…).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --package

for apk in Brevant.apk TicaraClock.apk; do
  if [ -z "${QRL_APK_DIR:-}" ] || [ ! -f "$QRL_APK_DIR/$apk" ]; then
    echo "No $apk (set QRL_APK_DIR to its folder): the package is made without it." >&2
  fi
done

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
