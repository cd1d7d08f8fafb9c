#!/usr/bin/env bash
# Remakes the README's pictures from a build: docs/scene.png, the viewer's own F12 screenshot of
# its first frame under a private X server, and docs/texture.png, the synthesised terrain texture.
#   usage: bash scripts/make-docs-pictures.sh [build directory, default build]
# Needs the built viewer, terrain-texgen and default data, ImageMagick's convert, xdotool and
# Xvfb (or Xorg with the dummy driver; tests/e2e/xserver.py picks one).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--capture" ]; then
    # Second stage, run by xserver.py with DISPLAY set: the working directory holds the data.
    viewer=$2
    "$viewer" > viewer.log 2>&1 &
    pid=$!
    trap 'kill "$pid" 2> /dev/null || true' EXIT
    window=""
    for _ in $(seq 1 600); do
        window=$(xdotool search --onlyvisible --name '^Heightmapped Terrain$' 2> /dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        kill -0 "$pid" 2> /dev/null || { cat viewer.log >&2; exit 1; }
        sleep 0.1
    done
    [ -n "$window" ] || { echo "the viewer's window did not appear" >&2; exit 1; }
    # The scene is set up before the window is shown; give the first frames time to land.
    sleep 2
    xdotool windowfocus --sync "$window" 2> /dev/null || xdotool windowfocus "$window"
    xdotool key --window "$window" F12
    # 640 x 480 pixels of 4 bytes after the 18-byte header.
    for _ in $(seq 1 300); do
        [ "$(stat -c %s zorvikscreen0.tga 2> /dev/null || echo 0)" -ge 1228818 ] && break
        sleep 0.1
    done
    sleep 0.5
    xdotool key --window "$window" Escape 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    trap - EXIT
    [ -s zorvikscreen0.tga ] || { echo "no screenshot was written" >&2; cat viewer.log >&2; exit 1; }
    exit 0
fi

build=$(cd "${1:-$root/build}" && pwd)
for needed in terrain-viewer terrain-texgen "heightmap/Four Big Mountains.tga" textures/grass.bmp; do
    [ -e "$build/$needed" ] || { echo "missing $build/$needed: build the project first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$build/heightmap" "$build/textures" "$work/"
mkdir -p "$root/docs"

# The texture, as the viewer synthesises it at start-up (row 0 at the bottom of the TGA, so the
# picture shows the map with its row 0, the viewer's near side, at the bottom).
(cd "$work" && "$build/terrain-texgen" "heightmap/Four Big Mountains.tga" texture.tga > /dev/null)
convert "$work/texture.tga" -auto-orient -resize 512x512 -strip "$root/docs/texture.png"

# The scene: the viewer's screenshot is a bottom-left-origin TGA with an alpha channel.
(cd "$work" && python3 "$root/tests/e2e/xserver.py" -- bash "$root/scripts/make-docs-pictures.sh" \
    --capture "$build/terrain-viewer")
convert "$work/zorvikscreen0.tga" -auto-orient -alpha off -strip "$root/docs/scene.png"
echo "wrote $root/docs/scene.png and $root/docs/texture.png"
