#!/usr/bin/env bash
# scripts/package.sh refuses TV packages that Android 14 TVs would refuse to
# install (target SDK below 23), read with aapt from tests/fixtures/apk:
#   bash PackageApkCheckTest.sh <source folder>
# On Debian 12 beside adb 34 the system's aapt fails to load, and package.sh
# runs it with the libraries scripts/deps.sh keeps in .tools/aapt-libs/.
set -uo pipefail
src=$1
command -v aapt >/dev/null || { echo "aapt is not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# expect NAME BREVANT TICARA STATUS WORDS: the check of that pair of packages
# exits with STATUS and says WORDS on standard error (nothing when empty).
expect() {
  local name=$1 brevant=$2 ticara=$3 status=$4 words=$5 dir="$work/$1" said got
  mkdir -p "$dir"
  cp "$src/tests/fixtures/apk/$brevant" "$dir/Brevant.apk" 2>/dev/null || printf 'not a zip' > "$dir/Brevant.apk"
  cp "$src/tests/fixtures/apk/$ticara" "$dir/TicaraClock.apk"
  said=$(QRL_APK_DIR="$dir" bash "$src/scripts/package.sh" --check-apks 2>&1 >/dev/null)
  got=$?
  if [ "$got" -ne "$status" ] || { [ -n "$words" ] && ! grep -qF -- "$words" <<<"$said"; } \
     || { [ -z "$words" ] && [ -n "$said" ]; }; then
    echo "FAIL $name: exit $got (wanted $status), said: $said"
    failed=1
  else
    echo "ok   $name"
  fi
}

expect "both new enough" target-30.apk target-30.apk 0 ""
expect "Brevant built for Android 5.1" target-22.apk target-30.apk 1 "Brevant.apk targets SDK 22: TVs on Android 14 refuse"
expect "no target declared" no-target.apk target-30.apk 1 "Brevant.apk targets SDK 0"
expect "not an Android package" missing.apk target-30.apk 1 "aapt cannot read it as an Android package"
# An aapt that cannot load and no libraries kept for it: said, not read as "not an Android package".
mkdir -p "$work/broken/bin" "$work/broken/repo/scripts" "$work/broken/apks"
cp "$src/scripts/package.sh" "$work/broken/repo/scripts/"
cp "$src/tests/fixtures/apk/target-30.apk" "$work/broken/apks/Brevant.apk"
printf '#!/bin/sh\necho "aapt: symbol lookup error: libandroidfw.so.0: undefined symbol: _ZN11zip_archive6ReaderD2Ev" >&2\nexit 127\n' \
  >"$work/broken/bin/aapt"
chmod 755 "$work/broken/bin/aapt"
said=$(PATH="$work/broken/bin:$PATH" QRL_APK_DIR="$work/broken/apks" bash "$work/broken/repo/scripts/package.sh" --check-apks 2>&1 >/dev/null)
got=$?
if [ "$got" -ne 1 ] || ! grep -qF "aapt does not run (aapt: symbol lookup error" <<<"$said" ||
   ! grep -qF "scripts/deps.sh --package" <<<"$said"; then
  echo "FAIL aapt that cannot load: exit $got, said: $said"
  failed=1
else
  echo "ok   aapt that cannot load"
fi
exit $failed
