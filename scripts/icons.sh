#!/usr/bin/env bash
# Draws the desktop icon's PNG sizes from packaging/icons/quorrel.svg into
# packaging/icons/hicolor/<n>x<n>/apps/quorrel.png (committed; run again after
# changing the SVG). Uses rsvg-convert (Debian's librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --package
for n in 16 22 24 32 48 64 128 256 512; do
  dir=packaging/icons/hicolor/${n}x${n}/apps
  mkdir -p "$dir"
  rsvg-convert -w "$n" -h "$n" -o "$dir/quorrel.png" packaging/icons/quorrel.svg
done
