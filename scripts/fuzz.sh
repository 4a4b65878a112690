#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer + AddressSanitizer) and runs
# each for the given number of executions (default 10 million):
#   bash scripts/fuzz.sh [executions] [target ...]
# Targets: fuzz_config_parser (AI replies), fuzz_device_list (adb devices -l),
# fuzz_deep_link (links), fuzz_tv_readings (dumpsys, ls, getprop), fuzz_agent_reply
# (agent answers and action arguments), fuzz_update_reply (update answers and versions),
# fuzz_tv_originals (the kept TV settings in the preferences).
# Each starts from its seeds (fuzz/corpus/<target>) and the inputs that once broke
# it (fuzz/regressions/<target>). A new crash input is left as ./crash-*; copy it
# into fuzz/regressions/<target>/ so the test suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# The default clang's runtime on every release (14 on Debian 12, 19 on Debian 13).
for p in clang libclang-rt-dev; do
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
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_config_parser fuzz_device_list fuzz_deep_link fuzz_tv_readings
                                       fuzz_agent_reply fuzz_update_reply fuzz_tv_originals)
for target in "${targets[@]}"; do
  work=$(mktemp -d)
  cp fuzz/corpus/"$target"/* "$work"/
  [ -d fuzz/regressions/"$target" ] && cp fuzz/regressions/"$target"/* "$work"/
  echo "== $target"
  # Sanitizer bookkeeping grows over millions of runs; the limit on one
  # allocation still catches a reader that asks for too much.
  build-fuzz/"$target" -runs="$runs" -max_len=4096 -rss_limit_mb=8000 -malloc_limit_mb=2048 \
    -print_final_stats=1 "$work" 2>&1 | grep -E '^stat::|ERROR|SUMMARY|broken promise'
  rm -rf "$work"
done
