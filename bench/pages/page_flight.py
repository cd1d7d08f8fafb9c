#!/usr/bin/env python3
"""Flies the real viewer across a 4096 x 4096 map under a private X server, holding the Up arrow,
and reports the frame times during the flight and what the frames' chunks were drawn with:
their own texture page, a coarser one while theirs was being made, or the whole-map texture;
then where the slow frames' time went, phase by phase, beside the median ones'. A measure of
speed, not a test.

    python3 bench/pages/page_flight.py --build-dir build [--map mirrored|mountains] [--speed 300] [--seconds 15]
        [--env NAME=VALUE ...] [--viewer-args "ARGS"] [--log FILE]

Frame times come from the viewer's TERRAIN_TEST_PAGE_LINES lines (a steady clock, microseconds;
the format is in src/app/test_hooks.h). A frame is the time from its start to the next frame's
start: its own phases and the event loop's time before the next one."""

import argparse
import os
import shlex
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

import viewer  # noqa: E402
from large_maps import write_mirrored_map, write_mountain_map  # noqa: E402


def parse(line):
    """'pages E A W at T ms uploads U phase us ...' -> (counts, start ms, {field: value})."""
    words = line.split()
    counts = [int(w) for w in words[1:4]]
    start = float(words[5])
    fields = {words[k]: int(words[k + 1]) for k in range(7, len(words) - 1, 2)}
    return counts, start, fields


def percentile(ordered, fraction):
    return ordered[min(len(ordered) - 1, int(len(ordered) * fraction))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--map", choices=("mirrored", "mountains"), default="mirrored")
    parser.add_argument("--speed", default="300")
    parser.add_argument("--seconds", type=float, default=15.0)
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the viewer's environment")
    parser.add_argument("--viewer-args", default="", help="more of the viewer's options, e.g. \"--triangle-budget 40000\"")
    parser.add_argument("--log", help="where to keep the flight's page lines")
    options = parser.parse_args()
    viewer.BUILD_DIR = os.path.abspath(options.build_dir)
    env = {"TERRAIN_TEST_PAGE_LINES": "1"}
    env.update(item.split("=", 1) for item in options.env)

    server = viewer.XServer("xvfb")
    server.start()
    try:
        app = viewer.Viewer(server, name="page-flight", args=["map.tga", "--speed", options.speed] + shlex.split(options.viewer_args), env=env)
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

    flight = [parse(line) for line in out.splitlines() if line.startswith("pages ")][before:]
    if options.log:
        with open(options.log, "w") as log:
            log.writelines(line + "\n" for line in out.splitlines() if line.startswith("pages "))
    # Frame k: from its start to frame k + 1's start.
    gaps = [b[1] - a[1] for a, b in zip(flight, flight[1:])]
    median = statistics.median(gaps)
    ordered = sorted(gaps)
    slow = [k for k, gap in enumerate(gaps) if gap > 2 * median]
    print("%s map, --speed %s, %.0f s: %d frames, median %.2f ms, 90th percentile %.2f ms, 99th %.2f ms, "
          "slowest %.2f ms (%.1f x median), %d over twice the median"
          % (options.map, options.speed, options.seconds, len(gaps), median, percentile(ordered, 0.9),
             percentile(ordered, 0.99), max(gaps), max(gaps) / median, len(slow)))
    print("frames with a chunk on a coarser page while its own was made: %d of %d; on the whole-map texture: %d"
          % (sum(1 for f in flight if f[0][1] > 0), len(flight), sum(1 for f in flight if f[0][2] > 0)))
    # A stall stands out from the frames around it, which draw about as much: over twice the
    # median of the 31 frames centred on it.
    local = [statistics.median(gaps[max(0, k - 15):k + 16]) for k in range(len(gaps))]
    stalls = [k for k, gap in enumerate(gaps) if gap > 2 * local[k]]
    print("over twice the median of the 31 frames around them: %d%s"
          % (len(stalls), "".join(" (%.2f ms beside %.2f)" % (gaps[k], local[k]) for k in stalls[:10])))

    # Each frame's phases, its wait in the event loop being the next line's "outside".
    counts = ("triangles", "uploads")
    names = [name for name in flight[0][2] if name not in counts]

    def phases(k):
        figures = {name: flight[k][2][name] for name in names + list(counts)}
        figures["outside"] = flight[k + 1][2]["outside"]
        return figures

    typical = [k for k, gap in enumerate(gaps) if gap <= median]
    columns = names + list(counts)
    print("means per frame (phases in microseconds): %s" % " ".join("%9s" % name for name in columns))
    for label, group in (("frames at most the median", typical), ("frames over twice the median", slow),
                         ("stalls", stalls)):
        if not group:
            continue
        means = [statistics.mean(phases(k)[name] for k in group) for name in columns]
        print("%-41s %s" % (label + " (%d):" % len(group), " ".join("%9.0f" % m for m in means)))


if __name__ == "__main__":
    main()
