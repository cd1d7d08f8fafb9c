"""Fixture maker for the reliability tests: heightmaps and tile images, good and bad.

Everything is built in memory from a few parameters, so each hostile file is one entry of a
table. TGA and BMP numbers are little-endian. Heightmap rows are listed bottom row first, the
order in which an origin-at-lower-left TGA stores them.
"""

import errno
import math
import os
import random
import struct
import zlib

HEIGHTMAP_NAME = "heightmap/Four Big Mountains.tga"
TILE_NAMES = ("steep", "rock", "grass")
WATER_NAME = "textures/liquid_water.bmp"

# How many times one set-up of the scene loads each tile: the layer table reads grass.bmp for
# two layers, so a refused grass tile is reported twice.
TILE_LOADS_PER_SETUP = {"steep": 1, "rock": 1, "grass": 2}

# Flat colour the layer table gives each tile's layer when the tile cannot be used (0..255).
TILE_FLAT_COLOURS = {"steep": (215, 184, 131), "rock": (128, 32, 0), "grass": (92, 192, 92)}


# Stands for "leave the default data's file as it is" in a table of cases.
DEFAULT = object()


def tile_path(name):
    return "textures/%s.bmp" % name


# --- TGA ---------------------------------------------------------------------------------

def tga_header(image_type, width, height, bits, descriptor=0, id_length=0,
               colour_map_type=0, colour_map_length=0, colour_map_entry_bits=0):
    """The 18-byte header; width and height are the format's unsigned 16-bit fields."""
    return struct.pack("<BBBHHBHHHHBB", id_length, colour_map_type, image_type, 0,
                       colour_map_length, colour_map_entry_bits, 0, 0, width, height, bits,
                       descriptor)


def tga(image_type, width, height, bits, pixels, descriptor=0):
    return tga_header(image_type, width, height, bits, descriptor) + bytes(pixels)


def mountain_heights(width=256, depth=256):
    """A smooth 8-bit terrain, rows bottom first, spanning 0..255, with slopes in every
    direction and no two rows alike, so a mirrored or shifted read changes the texture."""
    values = []
    for row in range(depth):
        line = []
        for column in range(width):
            x = column / width * 2.0 * math.pi
            y = row / depth * 2.0 * math.pi
            v = (math.sin(x) * math.cos(0.5 * y) + 0.6 * math.sin(2.0 * y + 0.7)
                 + 0.3 * math.cos(3.0 * x + y))
            line.append(v)
        values.append(line)
    low = min(min(line) for line in values)
    high = max(max(line) for line in values)
    return [[int(round((v - low) / (high - low) * 255.0)) for v in line] for line in values]


def flatten(rows):
    return bytes(b for line in rows for b in line)


def heightmap_8bit(rows):
    return tga(3, len(rows[0]), len(rows), 8, flatten(rows))


def heightmap_16bit(rows):
    """Height in the second byte of each pixel, an unrelated first byte."""
    pixels = bytearray()
    for line in rows:
        for i, h in enumerate(line):
            pixels += bytes(((i * 37) & 0xFF, h))
    return tga(3, len(rows[0]), len(rows), 16, pixels)


def grey_of(r, g, b):
    """The 24-bit heightmap's grey byte: (0.3 R + 0.59 G) + 0.11 B in double, truncated."""
    return int((0.3 * r + 0.59 * g) + 0.11 * b)


def rgb_for_height(h, i):
    """A colour (R, G, B) that is not grey; the caller takes grey_of it as the height."""
    return (h, (h + 40 + i) % 256, (255 - h + i) % 256)


def heightmap_24bit(rows):
    """Returns (file bytes, equivalent 8-bit rows): each pixel a non-grey colour, so the
    equivalent height is the truncated weighted sum, not any single channel."""
    pixels = bytearray()
    grey_rows = []
    for line in rows:
        grey_line = []
        for i, h in enumerate(line):
            r, g, b = rgb_for_height(h, i % 7)
            pixels += bytes((b, g, r))            # stored B, G, R
            grey_line.append(grey_of(r, g, b))
        grey_rows.append(grey_line)
    return tga(2, len(rows[0]), len(rows), 24, pixels), grey_rows


def heightmap_32bit(rows):
    """Height in alpha, a terrain colour in B, G, R."""
    pixels = bytearray()
    for line in rows:
        for i, h in enumerate(line):
            pixels += bytes(((i * 3) & 0xFF, (h * 5) & 0xFF, 200, h))
    return tga(2, len(rows[0]), len(rows), 32, pixels)


def heightmap_top_left(rows):
    """The same picture stored top row first, descriptor bit 5 set."""
    return tga(3, len(rows[0]), len(rows), 8, flatten(list(reversed(rows))), descriptor=0x20)


def bad_heightmaps(rows):
    """Name -> file content for heightmaps the viewer must refuse (exit status 255, no
    frame). None means no file at all; "directory" puts a directory there, "fifo" a named
    pipe that no one writes to."""
    good = heightmap_8bit(rows)
    width, depth = len(rows[0]), len(rows)
    pixels = flatten(rows)
    garbage = bytearray(random.Random(8).randbytes(4096))
    garbage[2] = 0x57            # an image type no reader accepts, whatever the seed gives
    return {
        "missing": None,
        "directory": "directory",
        "fifo": "fifo",
        "empty": b"",
        "cut-in-header": good[:11],
        "header-only": good[:18],
        "cut-in-pixels": good[:18 + len(pixels) // 2],
        "last-byte-missing": good[:-1],
        "type-0": tga(0, width, depth, 8, pixels),
        "type-1-colour-mapped": tga_header(1, width, depth, 8, colour_map_type=1,
                                           colour_map_length=256, colour_map_entry_bits=24)
        + bytes(3 * 256) + pixels,
        "type-9-rle-mapped": tga(9, width, depth, 8, pixels),
        "type-10-rle-truecolour": tga(10, width, depth, 24, pixels * 3),
        "type-11-rle-grey": tga(11, width, depth, 8, pixels),
        "zero-width": tga(3, 0, depth, 8, pixels),
        "zero-height": tga(3, width, 0, 8, pixels),
        "4-bit-pixels": tga(3, width, depth, 4, pixels),
        "huge-claimed-size": tga(2, 65535, 65535, 32, pixels[:4096]),
        "id-field-past-end": tga_header(3, width, depth, 8, id_length=255) + pixels[:100],
        "garbage": bytes(garbage),
    }


# --- PNG ---------------------------------------------------------------------------------
# PNG numbers are big-endian. A PNG stores its top row first, so the heightmap rows (bottom row
# first) go in reversed: a PNG and the bottom-up TGA of the same rows show the same picture.

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png_header(width, height, depth, colour_type=0):
    return png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))


def png_grey(rows, depth=8, scale=1, extra_chunks=()):
    """A grey PNG of heightmap rows (bottom row first) at 8 or 16 bits, each value times scale;
    extra_chunks ((kind, data) pairs) go between IHDR and IDAT."""
    raw = bytearray()
    for line in reversed(rows):
        raw.append(0)  # filter type 0
        for h in line:
            raw += struct.pack(">H", h * scale) if depth == 16 else bytes((h * scale,))
    return (PNG_SIGNATURE + png_header(len(rows[0]), len(rows), depth)
            + b"".join(png_chunk(kind, data) for kind, data in extra_chunks)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + png_chunk(b"IEND", b""))


# Colour-management chunks a PNG may carry; heights ignore them.
COLOUR_CHUNKS = ((b"gAMA", struct.pack(">I", 100000)),   # gamma 1.0
                 (b"sRGB", bytes((0,))))


def with_bad_crc(png, kind):
    """The PNG with one bit of the CRC of its first chunk of that kind flipped."""
    at = 8
    while at + 12 <= len(png):
        length = struct.unpack(">I", png[at:at + 4])[0]
        if png[at + 4:at + 8] == kind:
            end = at + 12 + length
            return png[:end - 1] + bytes((png[end - 1] ^ 1,)) + png[end:]
        at += 12 + length
    raise ValueError("no %r chunk" % kind)


def bad_named_heightmaps(rows):
    """Name -> (content, reason) for named heightmaps the viewer refuses with one line naming the
    reason. Content as in bad_heightmaps: None (no file), "directory", or the bytes."""
    good = png_grey(rows)
    return {
        "missing": (None, "no such file"),
        "directory": ("directory", "not a regular file"),
        "zero-size": (b"", "file is empty"),
        "not-an-image": (b"heights: 1, 2, 3, 4\n" * 40, "not a TGA or PNG image"),
        "truncated-png": (good[:len(good) // 2], "file is cut short"),
        "bad-crc-in-data": (with_bad_crc(good, b"IDAT"), "file is corrupt"),
        "bad-crc-in-header": (with_bad_crc(good, b"IHDR"), "file is corrupt"),
        "claims-100000-x-100000": (claims_size(100000, 100000), TOO_LARGE),
        # One row and column past 16384 x 16384, the largest square a named map may be.
        "claims-16385-x-16385": (claims_size(16385, 16385), TOO_LARGE),
        # As many samples in another shape pass the size rule: the missing pixels are refused.
        "claims-32768-x-8192": (claims_size(32768, 8192), "file is cut short"),
        "run-length-tga": (tga(10, len(rows[0]), len(rows), 24, flatten(rows) * 3),
                           "unsupported image type"),
        # A link to itself: the system's own reason, not "no such file".
        "symlink-loop": ("symlink:symlink-loop.png", SYMBOLIC_LINK_LOOP),
        # Nothing to draw between the samples of a single row or column.
        "one-sample": (png_grey([bytes((7,))]), TOO_SMALL),
        "one-row-of-4096": (png_grey([bytes(range(256)) * 16]), TOO_SMALL),
        "one-column-tga": (tga(3, 1, 300, 8, bytes(300)), TOO_SMALL),
    }


TOO_SMALL = "image is too small (fewer than 2 samples along a side)"
TOO_LARGE = "image is too large (more than 268435456 samples)"


def claims_size(width, height):
    """A 16-bit grey PNG header of width x height with a few bytes of image data behind it."""
    return (PNG_SIGNATURE + png_header(width, height, 16) + png_chunk(b"IDAT", zlib.compress(bytes(4096)))
            + png_chunk(b"IEND", b""))
# What the system says for ELOOP, in the lower case of the other reasons.
SYMBOLIC_LINK_LOOP = os.strerror(errno.ELOOP).lower()


# --- BMP ---------------------------------------------------------------------------------

def bmp24(width, height, pixel, info_header_size=40):
    """A "BM" file of width x height pixels of one colour (R, G, B), rows padded to 4 bytes.
    info_header_size other than 40 gives a header the decoder refuses (e.g. 108, 124)."""
    row = bytes((pixel[2], pixel[1], pixel[0])) * width
    row += bytes((4 - len(row) % 4) % 4)
    data = row * height
    info = struct.pack("<IiiHHIIiiII", info_header_size, width, height, 1, 24, 0, len(data),
                       2835, 2835, 0, 0)
    info += bytes(info_header_size - 40)
    offset = 14 + len(info)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + data


def checker_bmp(width=64, height=64, a=(30, 90, 30), b=(200, 220, 120)):
    """A 24-bit tile with a pattern, so a used tile shows in the texture."""
    rows = bytearray()
    for y in range(height):
        line = bytearray()
        for x in range(width):
            r, g, bl = a if ((x // 8) + (y // 8)) % 2 == 0 else b
            line += bytes((bl, g, r))
        line += bytes((4 - len(line) % 4) % 4)
        rows += line
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + info + bytes(rows)


def bad_tiles():
    """Name -> (file content, expected message text) for tiles that exist but are refused.
    "directory", "fifo" and "symlink:..." put something there that opens (without blocking)
    but is no regular file to read."""
    good = checker_bmp()
    return {
        "directory": ("directory", "Failed to open DIB file %s."),
        "fifo": ("fifo", "Failed to open DIB file %s."),
        "endless-device": ("symlink:/dev/urandom", "Failed to open DIB file %s."),
        "cut-in-pixels": (good[:54 + 1000], "Image file conversion error."),
        "v4-header": (bmp24(16, 16, (1, 2, 3), info_header_size=108), "Unknown DIB file format."),
        "v5-header": (bmp24(16, 16, (1, 2, 3), info_header_size=124), "Unknown DIB file format."),
        "garbage": (b"BM" + random.Random(5).randbytes(3000), "Unknown DIB file format."),
    }
