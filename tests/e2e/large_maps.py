"""Large heightmaps for the end-to-end tests, written in a moment with the standard library
alone: 8-bit grey uncompressed TGA files (image type 3) of rough mountains, so that a view
over them holds chunks at many levels of detail side by side.

The height of sample (column, row) is the sum of four one-dimensional noise profiles taken
along the columns, the rows and both diagonals, each of several octaves: ridges and valleys
in four directions, with detail down to a few samples. The same side and seed always give
the same file.
"""

import random
import struct


def _profile(length, rng, coarsest, finest=2):
    """Value noise along a line: octaves from a period of `coarsest` samples down to `finest`,
    amplitude shrinking with the period, linearly interpolated."""
    values = [0.0] * length
    period = coarsest
    while period >= finest:
        amplitude = period ** 0.9
        knots = [rng.uniform(-amplitude, amplitude) for _ in range(length // period + 2)]
        for i in range(length):
            k, f = divmod(i, period)
            values[i] += knots[k] + (knots[k + 1] - knots[k]) * (f / period)
        period //= 2
    return values


def mountain_rows(side, seed=1):
    """Yields the map's rows, top row of the file first, as bytes of heights 0..255."""
    rng = random.Random(seed)
    coarsest = max(4, side // 4)
    along_columns = _profile(side, rng, coarsest)
    along_rows = _profile(side, rng, coarsest)
    diagonal = _profile(2 * side, rng, coarsest)
    antidiagonal = _profile(2 * side, rng, coarsest)
    # The range of the sum, bounded by the profiles' own ranges; scaled into 0..255 by a table
    # over integer steps, so each row is a handful of list operations.
    low = min(along_columns) + min(along_rows) + min(diagonal) + min(antidiagonal)
    high = max(along_columns) + max(along_rows) + max(diagonal) + max(antidiagonal)
    scale = 255.0 / (high - low)
    cols = [v * scale for v in along_columns]
    diag = [v * scale for v in diagonal]
    anti = [v * scale for v in antidiagonal]
    offset = -low * scale + 0.5
    for row in range(side):
        base = along_rows[row] * scale + offset
        d = diag[row:row + side]               # (column, row) takes diagonal[column + row]
        a = anti[side - row:2 * side - row]    # and antidiagonal[column - row + side]
        yield bytes(min(255, max(0, int(c + x + y + base))) for c, x, y in zip(cols, d, a))


def write_mountain_map(path, side, seed=1):
    """Writes the side x side map to path."""
    with open(path, "wb") as f:
        f.write(struct.pack("<BBBHHBHHHHBB", 0, 0, 3, 0, 0, 0, 0, 0, side, side, 8, 0))
        for line in mountain_rows(side, seed):
            f.write(line)
    return path


def write_mirrored_map(path, source_path, side):
    """Writes a side x side map of copies of the square 8-bit grey uncompressed TGA at
    source_path, every other copy flipped across each axis so that neighbours meet along their
    common edge, and placed so that the copy around the map's centre is the source itself,
    unflipped: drawn centred like any map, its middle block lies where the source's own samples
    lie in the world."""
    with open(source_path, "rb") as f:
        data = f.read()
    id_length, _, image_type = data[0], data[1], data[2]
    copy, depth, bits, descriptor = struct.unpack("<HHBB", data[12:18])
    if image_type != 3 or bits != 8 or copy != depth:
        raise ValueError(f"{source_path}: not a square 8-bit grey uncompressed TGA")
    first_pixel = 18 + id_length
    rows = [data[first_pixel + r * copy:first_pixel + (r + 1) * copy] for r in range(copy)]
    first = side // 2 - copy // 2

    def fold(offset):   # offset from the middle copy's first sample -> index within a copy
        index = offset // copy
        within = offset - index * copy
        return within if index % 2 == 0 else copy - 1 - within

    columns = [fold(c - first) for c in range(side)]
    folded = {}
    with open(path, "wb") as f:
        f.write(struct.pack("<BBBHHBHHHHBB", 0, 0, 3, 0, 0, 0, 0, 0, side, side, 8, descriptor & 0x20))
        for row in range(side):
            source = fold(row - first)
            if source not in folded:
                line = rows[source]
                folded[source] = bytes(line[c] for c in columns)
            f.write(folded[source])
    return path
