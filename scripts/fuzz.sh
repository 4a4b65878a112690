#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + AddressSanitizer) and runs
# the reply-parser fuzzer for the given number of executions (default 10 million).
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
work=$(mktemp -d)
cp fuzz/corpus/* "$work"/ 2>/dev/null || true
build-fuzz/fuzz_config_parser -runs="${1:-10000000}" -max_len=4096 -print_final_stats=1 "$work"
