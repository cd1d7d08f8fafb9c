#!/usr/bin/env bash
# Remakes docs/elevation-data.png, the README's picture of elevation data at true scale: the
# viewer's F12 screenshot of its first frame on an SRTM tile (N46E007.hgt, 3 arc-seconds at 46
# degrees north) that build/elevation-fixture writes through GDAL from the default heightmap's
# generator, 200 to 3200 m high.
#   usage: bash scripts/make-elevation-picture.sh [build directory, default build]
# Needs what scripts/make-docs-pictures.sh needs, and the built elevation-fixture.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
for needed in terrain-viewer elevation-fixture textures/grass.bmp; do
    [ -e "$build/$needed" ] || { echo "missing $build/$needed: build the project first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$build/textures" "$work/"
"$build/elevation-fixture" hgt "$work/N46E007.hgt"
# The capture stage of make-docs-pictures.sh starts the program it is given with no argument.
printf '#!/bin/sh\nexec "%s" N46E007.hgt\n' "$build/terrain-viewer" > "$work/view-tile.sh"
chmod +x "$work/view-tile.sh"
(cd "$work" && python3 "$root/tests/e2e/xserver.py" -- bash "$root/scripts/make-docs-pictures.sh" \
    --capture "$work/view-tile.sh")
convert "$work/zorvikscreen0.tga" -auto-orient -alpha off -strip "$root/docs/elevation-data.png"
echo "wrote $root/docs/elevation-data.png"
