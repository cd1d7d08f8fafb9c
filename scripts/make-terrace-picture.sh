#!/usr/bin/env bash
# Remakes docs/terraces.png, the README's picture of what 16-bit heightmaps are for: the terrain
# texture terrain-texgen synthesises for a 16-bit map of smooth hills (left) beside the one for the
# same map cut to 8 bits (right), whose flat steps show as terraces.
#   usage: bash scripts/make-terrace-picture.sh [build directory, default build]
# Needs the built terrain-texgen and default tiles, python3 and ImageMagick's convert.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
for needed in terrain-texgen textures/grass.bmp; do
    [ -e "$build/$needed" ] || { echo "missing $build/$needed: build the project first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 512 x 512 samples of low hills, as a 16-bit grey PNG and its top 8 bits as an 8-bit one.
python3 - "$work" <<'PYTHON'
import math, struct, sys, zlib

size = 512
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
def grey_png(rows, depth):
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for v in row:
            raw += struct.pack(">H", v) if depth == 16 else bytes((v,))
    header = struct.pack(">IIBBBBB", size, size, depth, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))
heights = []
for y in range(size):
    u_row = []
    for x in range(size):
        u, v = x / size * 2 * math.pi, y / size * 2 * math.pi
        u_row.append(0.6 * math.sin(u) * math.cos(v) + 0.3 * math.sin(2 * v + 0.5) + 0.15 * math.cos(3 * u - v))
    heights.append(u_row)
low = min(map(min, heights))
high = max(map(max, heights))
fine = [[round((h - low) / (high - low) * 65535) for h in row] for row in heights]
with open(sys.argv[1] + "/hills-16bit.png", "wb") as f:
    f.write(grey_png(fine, 16))
with open(sys.argv[1] + "/hills-8bit.png", "wb") as f:
    f.write(grey_png([[v >> 8 for v in row] for row in fine], 8))
PYTHON

# Heights 0..120 make the slopes, and so the terraces' edges, clear in the shading. The tiles come
# from the build tree (the working directory has no textures/).
for depth in 16bit 8bit; do
    (cd "$work" && "$build/terrain-texgen" --height-range 0 120 "hills-$depth.png" "texture-$depth.png" > /dev/null)
    convert "$work/texture-$depth.png" -crop 384x384+200+200 +repage "$work/crop-$depth.png"
done
mkdir -p "$root/docs"
convert "$work/crop-16bit.png" "$work/crop-8bit.png" +append -strip "$root/docs/terraces.png"
echo "wrote $root/docs/terraces.png"
