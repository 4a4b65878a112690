#!/usr/bin/env bash
# Builds the app and every test with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/) and runs the whole suite under them, leaks checked by LeakSanitizer.
# Suppressions (tests/lsan.supp, tests/ubsan.supp) cover only what Qt and the system libraries own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --tests
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQRL_SANITIZE=ON >/dev/null
cmake --build build-asan

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data" "$scratch/runtime" "$scratch/state"
chmod 700 "$scratch/runtime"
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime" XDG_STATE_HOME="$scratch/state" QT_QPA_PLATFORM=offscreen QRL_REQUIRE_KEYRING=1
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/ubsan.supp"
dbus-run-session -- sh -c '
  printf %s quorrel-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec ctest --test-dir build-asan --output-on-failure -j2 "$@"' sh "$@"
