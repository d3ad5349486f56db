#!/usr/bin/env bash
# Renders the program's icon (data/icons/no.tovaldir.Oppsett.svg) to the PNG
# sizes of the hicolor theme, into data/icons/<size>.png. The PNGs are kept in
# the repository, so the build needs no SVG renderer; run this after changing
# the SVG. Needs rsvg-convert (scripts/packages-icons.txt).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
svg="$here/data/icons/no.tovaldir.Oppsett.svg"
bash "$here/scripts/install-deps.sh" icons
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio \
    --output "$here/data/icons/$size.png" "$svg"
done
