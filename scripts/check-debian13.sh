#!/usr/bin/env bash
# The README's commands on Debian 13 (trixie), as a newcomer whose desktop is
# new meets them, in a brand-new root (debootstrap; the fresh-root steps of
# check-package.sh):
#   - `bash scripts/test.sh`: deps.sh installs what it needs, every test and
#     fuzz target is built (no compiler warnings, GCC 14 and clang 19) and run;
#   - `bash scripts/run.sh`: the app is built and keeps running (offscreen);
#   - `bash scripts/package.sh` there, and that package checked in a second
#     brand-new Debian 13 root by `check-package.sh --suite trixie` (apt
#     installs it, its menu entry opens a quorrel:// link, lintian, purge).
# Runs as root; not part of the test command (it takes about ten minutes and
# a download from the Debian mirror).
#   bash scripts/check-debian13.sh
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
work=$repo/build-debian13
started=$SECONDS
step() { echo "== [$(((SECONDS - started) / 60))m$(((SECONDS - started) % 60))s] $*"; }
source scripts/fresh-root.sh
trap root_cleanup EXIT
rm -rf "$work/logs" "$work/debs" && mkdir -p "$work/logs" "$work/debs"

step "a brand-new Debian 13 root"
fresh_root "$work/root" trixie
root_dev_mounts
in_root cat /etc/debian_version
mkdir -p "$ROOT/quorrel"
tar -C "$repo" --exclude=./.git --exclude='./build*' --exclude=./release-site --exclude=./.tools -cf - . | tar -C "$ROOT/quorrel" -xf -
inside() { in_root HOME=/root CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-8}" bash -c "cd /quorrel && $1"; }

step "bash scripts/test.sh (log: $work/logs/test.log)"
if inside 'bash scripts/test.sh' >"$work/logs/test.log" 2>&1; then tested=yes; else tested=no; fi
grep -E '^[0-9]+% tests passed|^Total Test time|\*\*\*(Failed|Timeout|Exception)' "$work/logs/test.log" || true
[ "$tested" = yes ] || { tail -40 "$work/logs/test.log"; echo "scripts/test.sh failed on Debian 13." >&2; exit 1; }
warnings=$(grep -c 'warning:' "$work/logs/test.log" || true)
echo "compiler warnings: $warnings"
[ "$warnings" -eq 0 ] || { grep 'warning:' "$work/logs/test.log" | sort -u | head -20; exit 1; }
in_root sh -c 'g++ --version | head -1; clang --version | head -1; adb version | sed -n 2p'
in_root dpkg-query -W -f '${Package} ${Version}\n' libqt6core6t64 qcoro-qt6-dev qtkeychain-qt6-dev

step "bash scripts/run.sh (offscreen; still running after 15 s)"
set +e
inside 'mkdir -p -m 700 /tmp/run /tmp/state && QT_QPA_PLATFORM=offscreen XDG_STATE_HOME=/tmp/state XDG_RUNTIME_DIR=/tmp/run QRL_NO_DESKTOP_REGISTRATION=1 BR_ADB=/nonexistent \
  timeout 15 bash scripts/run.sh' >"$work/logs/run.log" 2>&1
ran=$?
set -e
[ "$ran" -eq 124 ] || { tail -20 "$work/logs/run.log"; echo "run.sh ended by itself ($ran)." >&2; exit 1; }
echo "the app ran until stopped"

step "bash scripts/package.sh"
inside 'bash scripts/package.sh' | tail -2
cp "$ROOT"/quorrel/build-package/quorrel_*.deb "$work/debs/"
deb=$(ls "$work"/debs/quorrel_*.deb)
root_cleanup
ROOT=""

step "the package built there, in a second brand-new Debian 13 root"
bash scripts/check-package.sh --suite trixie "$deb"
step "Debian 13 passed: test.sh green, run.sh runs, $(basename "$deb") installs and opens a link"
