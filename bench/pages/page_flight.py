#!/usr/bin/env python3
"""Flies the real viewer across a 4096 x 4096 map under a private X server, holding the Up arrow,
and reports the frame times during the flight and what the frames' chunks were drawn with:
their own texture page, a coarser one while theirs was being made, or the whole-map texture. A
measure of speed, not a test.

    python3 bench/pages/page_flight.py --build-dir build [--map mirrored|mountains] [--speed 300] [--seconds 15]

Frame times come from the viewer's TERRAIN_TEST_PAGE_LINES lines (the toolkit's elapsed time, in
whole milliseconds)."""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

import viewer  # noqa: E402
from large_maps import write_mirrored_map, write_mountain_map  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--map", choices=("mirrored", "mountains"), default="mirrored")
    parser.add_argument("--speed", default="300")
    parser.add_argument("--seconds", type=float, default=15.0)
    options = parser.parse_args()
    viewer.BUILD_DIR = os.path.abspath(options.build_dir)

    server = viewer.XServer("xvfb")
    server.start()
    try:
        app = viewer.Viewer(server, name="page-flight", args=["map.tga", "--speed", options.speed],
                            env={"TERRAIN_TEST_PAGE_LINES": "1"})
        if options.map == "mirrored":
            write_mirrored_map(app.path("map.tga"), os.path.join(app.workdir, "heightmap", "Four Big Mountains.tga"),
                               4096)
        else:
            write_mountain_map(app.path("map.tga"), 4096)
        app.start()
        app.wait_drawn(timeout=120)
        time.sleep(5)
        before = app.stdout().count("\npages ")
        app.hold("Up", options.seconds)
        out = app.stdout()
        app.stop()
    finally:
        server.stop()

    lines = [line.split() for line in out.splitlines() if line.startswith("pages ")]
    flight = lines[before:]
    # "pages EXACT ANCESTOR WHOLE at T ms"
    times = [int(line[5]) for line in flight]
    gaps = [b - a for a, b in zip(times, times[1:])]
    median = statistics.median(gaps)
    ordered = sorted(gaps)
    print("%s map, --speed %s, %.0f s: %d frames, median %.1f ms, 90th percentile %d ms, 99th %d ms, slowest %d ms "
          "(%.1f x median), %d over twice the median"
          % (options.map, options.speed, options.seconds, len(gaps), median, ordered[len(ordered) * 9 // 10],
             ordered[len(ordered) * 99 // 100], max(gaps), max(gaps) / median, sum(1 for g in gaps if g > 2 * median)))
    print("frames with a chunk on a coarser page while its own was made: %d of %d; on the whole-map texture: %d"
          % (sum(1 for line in flight if int(line[2]) > 0), len(flight), sum(1 for line in flight if int(line[3]) > 0)))


if __name__ == "__main__":
    main()
