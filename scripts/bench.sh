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
for bench in bench_tvsim bench_features bench_window bench_update_download bench_planner bench_scan bench_wireless; do
  echo "== $bench"
  build/bin/$bench 2>/dev/null | tee -a "$results"
done
# Start-up as on a desktop: under Xvfb, X connection included for both programs.
echo "== bench_startup"
if command -v xvfb-run >/dev/null; then
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/bench_startup 2>/dev/null | tee -a "$results"
else
  build/bin/bench_startup 2>/dev/null | tee -a "$results"
fi
echo
echo "== All figures"
# A line that names a target "(target OP LIMIT)" is judged on the last number
# before it; the run fails when any target is missed.
awk -F': ' '
  {
    what = $1; figure = substr($0, length($1) + 3)
    verdict = ""
    if (match(figure, /\(target (<=|>=|<|>) [0-9.]+\)/)) {
      split(substr(figure, RSTART + 8, RLENGTH - 9), t, " ")
      before = substr(figure, 1, RSTART - 1)
      n = split(before, words, /[^0-9.]+/)
      value = ""
      for (i = n; i >= 1; i--) if (words[i] ~ /^[0-9]+(\.[0-9]+)?$/) { value = words[i] + 0; break }
      limit = t[2] + 0
      ok = (t[1] == "<=" && value <= limit) || (t[1] == ">=" && value >= limit) ||
           (t[1] == "<" && value < limit) || (t[1] == ">" && value > limit)
      verdict = (value == "" ? "missed (no figure)" : (ok ? "met" : "missed"))
      if (verdict != "met") missed++
    }
    printf "%-55s | %-75s | %s\n", what, figure, verdict
  }
  END { if (missed) { printf "\n%d target(s) missed\n", missed; exit 1 } }
' "$results"
