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
