#!/usr/bin/env bash
# Builds and runs the benchmarks (speed targets are measured here, not in tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --tests
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
build/bin/bench_tvsim
build/bin/bench_features
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} build/bin/bench_window
