#!/usr/bin/env bash
# Builds Quorrel (installing missing Debian packages first) and starts it.
# Arguments are passed to the app, e.g. --demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
exec build/bin/quorrel "$@"
