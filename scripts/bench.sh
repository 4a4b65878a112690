#!/usr/bin/env bash
# Builds and runs every benchmark of the repository, then prints one table of
# figures against their targets (speed targets are measured here, not in tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --tests
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for bench in bench_tvsim bench_features bench_window; do
  echo "== $bench"
  build/bin/$bench 2>/dev/null | tee -a "$results"
done
echo
echo "== All figures"
printf '%-60s | %s\n' "measure" "figure (target)"
sed -E 's/^([^:]*): (.*)$/\1|\2/' "$results" | while IFS='|' read -r what figure; do
  printf '%-60s | %s\n' "$what" "$figure"
done
