#!/usr/bin/env bash
# Packs a relocatable Quorrel.app bundle and its zip for self-update:
#   build-release/bundle/Quorrel.app/{bin/quorrel, resources/ (info.json, icons/), signature.ed25519}
#   build-release/bundle/Quorrel-<version>-linux.zip
# The bundle is signed when QUORREL_SIGNING_KEY holds the publisher's secret key
# (hex, from `quorrel-sign keygen`); build with -DQRL_UPDATE_PUBKEY=<public key>
# so that installed copies accept it. TV packages (Brevant.apk, TicaraClock.apk)
# are copied from QRL_APK_DIR when set.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Its own build folder: a release build does not take the publisher key from
# the environment (pass -DQRL_DEVELOPMENT=ON in QRL_CMAKE_ARGS to allow it).
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRL_RELEASE_BUILD=ON ${QRL_CMAKE_ARGS:-} >/dev/null
cmake --build build-release --target quorrel quorrel-sign

version=$(sed -n 's/.*"version": "\([^"]*\)".*/\1/p' build-release/share/quorrel/info.json)
out=build-release/bundle
app="$out/Quorrel.app"
rm -rf "$out"
mkdir -p "$app/bin" "$app/resources"
cp build-release/bin/quorrel "$app/bin/quorrel"
cp build-release/share/quorrel/info.json "$app/resources/"
# The desktop icon (the binary writes the same into the user's icon theme when it registers).
mkdir -p "$app/resources/icons"
cp -r packaging/icons/quorrel.svg packaging/icons/hicolor "$app/resources/icons/"
if [ -n "${QRL_APK_DIR:-}" ]; then
  for apk in Brevant.apk TicaraClock.apk; do
    [ -f "$QRL_APK_DIR/$apk" ] && cp "$QRL_APK_DIR/$apk" "$app/resources/"
  done
fi
if [ -n "${QUORREL_SIGNING_KEY:-}" ]; then
  build-release/bin/quorrel-sign sign "$app"
else
  echo "QUORREL_SIGNING_KEY is not set: the bundle is unsigned and will be refused as an update." >&2
fi
(cd "$out" && zip -q -r -y "Quorrel-$version-linux.zip" Quorrel.app)
echo "$out/Quorrel-$version-linux.zip"
