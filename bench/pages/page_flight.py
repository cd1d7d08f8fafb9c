#!/usr/bin/env python3
"""Flies the real viewer across a 4096 x 4096 map under a private X server, holding the Up arrow,
and reports the frame times during the flight and what the frames' chunks were drawn with:
their own texture page, a coarser one while theirs was being made, or the whole-map texture;
then where the slow frames' time went, phase by phase, beside the median ones'. A measure of
speed, not a test.

    python3 bench/pages/page_flight.py --build-dir build [--map mirrored|mountains|default] [--speed 300]
        [--seconds 15] [--env NAME=VALUE ...] [--viewer-args "ARGS"] [--log FILE]

Frame times come from the viewer's TERRAIN_TEST_PAGE_LINES lines (a steady clock, microseconds;
the format is in src/app/test_hooks.h). A frame is the time from its start to the next frame's
start: its own phases and the event loop's time before the next one. --map default walks the
default scene instead (no argument, Up held), which prints no such lines: its frames are timed
by build/libswap-times.so (swap_times.cpp) preloaded, from one swap's start to the next, so
that the machine's own spikes (the rasteriser's, the X server's) can be told from the map's."""

import argparse
import os
import shlex
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

import viewer  # noqa: E402
from large_maps import write_mirrored_map, write_mountain_map  # noqa: E402

# Figures of the page lines that are counts, not phases.
COUNTS = ("triangles", "uploads")


def parse(line):
    """'pages E A W at T ms triangles N uploads U phase us ...' -> (counts, start ms, {field: value})."""
    words = line.split()
    counts = [int(w) for w in words[1:4]]
    start = float(words[5])
    fields = {words[k]: int(words[k + 1]) for k in range(7, len(words) - 1, 2)}
    return counts, start, fields


def percentile(ordered, fraction):
    return ordered[min(len(ordered) - 1, int(len(ordered) * fraction))]


def report_frames(label, gaps):
    """Prints the frame times' figures; returns the median and the frames over twice it and over
    twice the median of the 31 frames around them."""
    median = statistics.median(gaps)
    ordered = sorted(gaps)
    slow = [k for k, gap in enumerate(gaps) if gap > 2 * median]
    print("%s: %d frames, median %.2f ms, 90th percentile %.2f ms, 99th %.2f ms, slowest %.2f ms (%.1f x median), "
          "%d over twice the median"
          % (label, len(gaps), median, percentile(ordered, 0.9), percentile(ordered, 0.99), max(gaps),
             max(gaps) / median, len(slow)))
    # A stall stands out from the frames around it, which draw about as much.
    local = [statistics.median(gaps[max(0, k - 15):k + 16]) for k in range(len(gaps))]
    stalls = [k for k, gap in enumerate(gaps) if gap > 2 * local[k]]
    print("over twice the median of the 31 frames around them: %d%s"
          % (len(stalls), "".join(" (%.2f ms beside %.2f)" % (gaps[k], local[k]) for k in stalls[:10])))
    return median, slow, stalls


def report_swaps(swaps):
    ordered = sorted(swaps)
    median = statistics.median(swaps)
    print("swaps: median %.2f ms, 99th percentile %.2f ms, slowest %.2f ms, %d over twice the median and 2 ms more"
          % (median, percentile(ordered, 0.99), ordered[-1], sum(1 for s in swaps if s > 2 * median + 2.0)))


def fly(options, env, args, prepare):
    server = viewer.XServer("xvfb")
    server.start()
    try:
        app = viewer.Viewer(server, name="page-flight", args=args, env=env)
        prepare(app)
        app.start()
        app.wait_drawn(timeout=120)
        time.sleep(5)
        before = app.stdout().count("\npages ")
        started = time.monotonic()
        app.hold("Up", options.seconds)
        ended = time.monotonic()
        out = app.stdout()
        app.stop()
    finally:
        server.stop()
    return out, before, started, ended


def default_scene(options, env):
    library = os.path.join(viewer.BUILD_DIR, "libswap-times.so")
    if not os.path.exists(library):
        sys.exit("no %s: build the swap-times target" % library)
    with tempfile.NamedTemporaryFile(prefix="swap-times-", suffix=".txt") as times:
        env = dict(env, LD_PRELOAD=library, TERRAIN_SWAP_TIMES_FILE=times.name)
        _, _, started, ended = fly(options, env, shlex.split(options.viewer_args), lambda app: None)
        # CLOCK_MONOTONIC, as Python's monotonic clock on Linux: the swaps while Up was held.
        swaps = [tuple(int(w) for w in line.split()) for line in open(times.name) if len(line.split()) == 2]
    held = [s for s in swaps if started * 1e6 <= s[0] <= ended * 1e6]
    gaps = [(b[0] - a[0]) / 1000.0 for a, b in zip(held, held[1:])]
    report_frames("default scene, Up held, %.0f s" % options.seconds, gaps)
    report_swaps([s[1] / 1000.0 for s in held])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--map", choices=("mirrored", "mountains", "default"), default="mirrored")
    parser.add_argument("--speed", default="300")
    parser.add_argument("--seconds", type=float, default=15.0)
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the viewer's environment")
    parser.add_argument("--viewer-args", default="", help="more of the viewer's options, e.g. \"--triangle-budget 40000\"")
    parser.add_argument("--log", help="where to keep the flight's page lines")
    options = parser.parse_args()
    viewer.BUILD_DIR = os.path.abspath(options.build_dir)
    env = dict(item.split("=", 1) for item in options.env)
    if options.map == "default":
        default_scene(options, env)
        return

    def prepare(app):
        if options.map == "mirrored":
            write_mirrored_map(app.path("map.tga"), os.path.join(app.workdir, "heightmap", "Four Big Mountains.tga"),
                               4096)
        else:
            write_mountain_map(app.path("map.tga"), 4096)

    env["TERRAIN_TEST_PAGE_LINES"] = "1"
    args = ["map.tga", "--speed", options.speed] + shlex.split(options.viewer_args)
    out, before, _, _ = fly(options, env, args, prepare)
    lines = [line for line in out.splitlines() if line.startswith("pages ")]
    if options.log:
        with open(options.log, "w") as log:
            log.writelines(line + "\n" for line in lines)
    flight = [parse(line) for line in lines][before:]
    # Frame k: from its start to frame k + 1's start.
    gaps = [b[1] - a[1] for a, b in zip(flight, flight[1:])]
    median, slow, stalls = report_frames("%s map, --speed %s, %.0f s" % (options.map, options.speed, options.seconds),
                                         gaps)
    print("frames with a chunk on a coarser page while its own was made: %d of %d; on the whole-map texture: %d"
          % (sum(1 for f in flight if f[0][1] > 0), len(flight), sum(1 for f in flight if f[0][2] > 0)))
    if not flight[0][2]:
        return   # a viewer whose lines have no phases
    report_swaps([f[2]["swap"] / 1000.0 for f in flight])

    # Each frame's phases, its wait in the event loop being the next line's "outside".
    names = [name for name in flight[0][2] if name not in COUNTS]

    def phases(k):
        figures = dict(flight[k][2])
        figures["outside"] = flight[k + 1][2]["outside"]
        return figures

    typical = [k for k, gap in enumerate(gaps) if gap <= median]
    columns = names + list(COUNTS)
    print("means per frame (phases in microseconds): %s" % " ".join("%9s" % name for name in columns))
    for label, group in (("frames at most the median", typical), ("frames over twice the median", slow),
                         ("stalls", stalls)):
        if not group:
            continue
        means = [statistics.mean(phases(k)[name] for k in group) for name in columns]
        print("%-41s %s" % (label + " (%d):" % len(group), " ".join("%9.0f" % m for m in means)))


if __name__ == "__main__":
    main()
