#!/usr/bin/env bash
# Builds Quorrel and every test (installing missing Debian packages first),
# then runs all tests inside a private D-Bus session with an unlocked keyring,
# so the secure-store tests use a real Secret Service.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --tests
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

# Every fuzz target must still build and survive a short run on its seeds and
# kept inputs (the long runs are `bash scripts/fuzz.sh`).
bash scripts/fuzz.sh "${QRL_FUZZ_SMOKE_RUNS:-20000}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data" "$scratch/runtime" "$scratch/home" "$scratch/state" "$scratch/config" "$scratch/cache"
chmod 700 "$scratch/runtime"
# The keyring, D-Bus and ctest keep their files here; each test program then
# makes a fresh home of its own (tests/support/OwnHome.cpp).
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime" XDG_STATE_HOME="$scratch/state"
export QT_QPA_PLATFORM=offscreen QRL_REQUIRE_KEYRING=1

dbus-run-session -- sh -c '
  printf %s quorrel-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec ctest --test-dir build --output-on-failure -j2 "$@"' sh "$@"
