#!/usr/bin/env bash
# Installs Quorrel for this user, where it can update itself:
#   ~/.local/share/Quorrel/Quorrel.app   (bin/quorrel, resources/)
# and registers it as the opener of quorrel:// links (desktop entry, icon,
# default handler). Run again to update in place.
#   bash scripts/install.sh              build and install
#   bash scripts/install.sh --uninstall  remove what it placed
#   bash scripts/install.sh --help       say so, and do nothing
# QRL_BUILD_DIR picks the build folder (default build); QRL_SKIP_BUILD=1 uses
# it as it is; TV packages (Brevant.apk, TicaraClock.apk) come from QRL_APK_DIR.
set -euo pipefail

usage() {
  cat <<'TEXT'
Usage: bash scripts/install.sh [--uninstall | --help]

Builds Quorrel and installs it for this user in ~/.local/share/Quorrel/Quorrel.app,
where it can update itself, with its menu entry, icon and quorrel:// links.
Run again to update in place.

  --uninstall  remove what it placed (settings and the run log stay)
  --help       print this and do nothing

QRL_BUILD_DIR picks the build folder (default build), QRL_SKIP_BUILD=1 uses it
as it is, QRL_APK_DIR holds the TV packages (Brevant.apk, TicaraClock.apk).
TEXT
}

uninstall=""
case "$#:${1:-}" in
  0:) ;;
  1:--uninstall) uninstall=1 ;;
  1:--help | 1:-h) usage; exit 0 ;;
  *) echo "install.sh: unknown option: $*" >&2; usage >&2; exit 2 ;;
esac

cd "$(dirname "$0")/.."
data="${XDG_DATA_HOME:-$HOME/.local/share}"
config="${XDG_CONFIG_HOME:-$HOME/.config}"
home="$data/Quorrel"
app="$home/Quorrel.app"

if [ -n "$uninstall" ]; then
  rm -rf -- "$app" "$app.incoming" "$app.previous"
  rmdir -- "$home" 2>/dev/null || true
  rm -f -- "$data/applications/quorrel.desktop" "$data/icons/hicolor/scalable/apps/quorrel.svg" \
    "$data"/icons/hicolor/*x*/apps/quorrel.png
  if [ -f "$config/mimeapps.list" ]; then
    sed -i '/^x-scheme-handler\/quorrel=/d' "$config/mimeapps.list"
  fi
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$data/applications" 2>/dev/null || true
  fi
  echo "Quorrel is removed (its settings and run log stay)."
  exit 0
fi

build="${QRL_BUILD_DIR:-build}"
if [ -z "${QRL_SKIP_BUILD:-}" ]; then
  bash scripts/deps.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target quorrel
fi

# The new copy is made beside the old one and swapped in by renaming.
staged="$app.incoming"
rm -rf -- "$staged"
mkdir -p "$staged/bin" "$staged/resources"
cp -- "$build/bin/quorrel" "$staged/bin/quorrel"
cp -- "$build/share/quorrel/info.json" "$staged/resources/info.json"
if [ -n "${QRL_APK_DIR:-}" ]; then
  for apk in Brevant.apk TicaraClock.apk; do
    if [ -f "$QRL_APK_DIR/$apk" ]; then cp -- "$QRL_APK_DIR/$apk" "$staged/resources/"; fi
  done
fi
rm -rf -- "$app.previous"
if [ -d "$app" ]; then mv -- "$app" "$app.previous"; fi
mv -- "$staged" "$app"
rm -rf -- "$app.previous"

# The app registers itself (desktop entry pointing at this copy, icon, handler).
env -u QRL_NO_DESKTOP_REGISTRATION QT_QPA_PLATFORM=offscreen "$app/bin/quorrel" --register

echo "Installed: $app"
echo "Start it from the applications menu (Quorrel), or run: $app/bin/quorrel"
echo "Links such as quorrel://study now open it."
