#!/usr/bin/env bash
# scripts/package.sh refuses TV packages that Android 14 TVs would refuse to
# install (target SDK below 23), read with aapt from tests/fixtures/apk:
#   bash PackageApkCheckTest.sh <source folder>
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
exit $failed
