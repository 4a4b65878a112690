#!/usr/bin/env bash
# Checks the Debian package the way a parent meets it, in a brand-new Debian
# root (debootstrap; Debian 12, or the release given by --suite): apt installs it with everything it needs
# (on Debian 12 adb 34 from bookworm-backports, as the README says), the installed
# quorrel shows its window (Xvfb), `xdg-open quorrel://study` reaches it, and
# lintian finds no errors; purging it leaves the parent's files. Runs as root;
# takes some minutes and a download.
#   bash scripts/check-package.sh [--suite trixie] [quorrel_….deb]   (default: build-package/quorrel_*.deb)
set -euo pipefail
suite=bookworm
if [ "${1:-}" = --suite ]; then suite=${2:?which release}; shift 2; fi
[ -z "${1:-}" ] || set -- "$(realpath "$1")"
cd "$(dirname "$0")/.."
deb=$(realpath "${1:-$(ls build-package/quorrel_*.deb)}")
source scripts/fresh-root.sh
trap root_cleanup EXIT
fresh_root "build-package/fresh-root-$suite" "$suite"
root=$ROOT
cp "$deb" "$root/tmp/"

# The package needs adb 34, which Debian 12 has only in bookworm-backports: the
# README's one command for a downloaded file on Debian 12 with backports named.
adb_from=""
if [ "$suite" = bookworm ]; then
  printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$(debian_mirror)" >"$root/etc/apt/sources.list.d/bookworm-backports.sources"
  adb_from=adb/bookworm-backports
fi
echo "== apt-get install ./$(basename "$deb") $adb_from"
in_root apt-get update -q >/dev/null
in_root sh -c "cd /tmp && apt-get install -y -q ./quorrel_*.deb $adb_from" | grep 'newly installed'
said=$(in_root adb version)
[[ "$said" == *$'\n'"Version 34."* ]] || { echo "The adb installed cannot pair: $said" >&2; exit 1; }
echo "adb $(in_root dpkg-query -W -f '${Version}' adb)"
in_root sh -c '! ldd /usr/bin/quorrel | grep "not found"'
# Tools of this check only, added once the package stands on its own.
in_root apt-get install -y -q --no-install-recommends xvfb x11-utils lintian >/dev/null
in_root useradd -m parent

echo "== start, window, link"
# The app's own registration is off: the link must reach it through the package's entry.
cat >"$root/tmp/session.sh" <<'EOF'
set -eu
export XDG_STATE_HOME=$HOME/.local/state XDG_RUNTIME_DIR=$HOME/.run QRL_NO_DESKTOP_REGISTRATION=1
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
log=$XDG_STATE_HOME/Quorrel/quorrel.log
# The root shares this machine's network namespace, and with it the X
# servers' abstract sockets: Xvfb takes a free display and says which when it
# takes connections.
Xvfb -displayfd 3 -nolisten tcp 3>"$HOME/display" 2>"$HOME/xvfb.err" & xvfb=$!
for i in $(seq 40); do [ -s "$HOME/display" ] && break; sleep 0.5; done
[ -s "$HOME/display" ] || { echo "Xvfb did not start:" >&2; cat "$HOME/xvfb.err" >&2; exit 1; }
export DISPLAY=:$(cat "$HOME/display")
quorrel >"$HOME/quorrel.out" 2>&1 & app=$!
trap 'kill $app $xvfb 2>/dev/null' EXIT
window() { xwininfo -root -tree | awk '/"Quorrel": \("quorrel"/ {print $1; exit}'; }
shown() { [ -n "$(window)" ] && xwininfo -id "$(window)" | grep -q IsViewable; }
for i in $(seq 30); do shown && break; sleep 1; done
shown || { echo "No window shown." >&2; cat "$HOME/quorrel.out" >&2; exit 1; }
xwininfo -id "$(window)" | grep -E 'xwininfo|Width|Height|Map State'
xdg-open quorrel://study
for i in $(seq 20); do grep -qs "网页上点了「安装并设置 Brevant」" "$log" && break; sleep 1; done
grep "网页上点了「安装并设置 Brevant」" "$log"
kill -0 $app # the link went to the running instance, which is still there
EOF
in_root runuser -u parent -- env HOME=/home/parent bash /tmp/session.sh

echo "== lintian"
in_root runuser -u parent -- env HOME=/home/parent lintian --fail-on error "/tmp/$(basename "$deb")"
echo "== apt-get purge quorrel: the parent's settings and run log stay"
in_root apt-get purge -y -q quorrel >/dev/null
in_root test -f /home/parent/.local/state/Quorrel/quorrel.log
echo "== the package passed on $suite: installed, started, opened a link, no lintian errors, removed"
