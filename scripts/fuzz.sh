#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + AddressSanitizer) and runs
# each for the given number of executions (default 10 million):
#   bash scripts/fuzz.sh [executions] [target ...]
# Targets: fuzz_config_parser (AI replies), fuzz_device_list (adb devices -l), fuzz_deep_link (links).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="${missing:-} $p"
done
if [ -n "${missing:-}" ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -q && $SUDO apt-get install -y -q --no-install-recommends $missing
fi
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz
runs="${1:-10000000}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_config_parser fuzz_device_list fuzz_deep_link)
for target in "${targets[@]}"; do
  work=$(mktemp -d)
  [ "$target" = fuzz_config_parser ] && cp fuzz/corpus/* "$work"/
  echo "== $target"
  build-fuzz/"$target" -runs="$runs" -max_len=4096 -print_final_stats=1 "$work" 2>&1 | grep -E '^stat::|ERROR|SUMMARY'
done
