#!/usr/bin/env python3
"""Remakes docs/chunked-terrain-levels.png: the viewer's own F12 screenshot of a 4096 x 4096 map
seen from above, its chunks tinted by level of detail (--lod-tint; --no-water, so that no water
hides them).

    usage: python3 scripts/make-levels-picture.py [--build-dir build] [--side 4096]
                                                  [--climb SECONDS] [--pitch RADIANS]

The map is the benchmark's synthetic mountains (lod-benchmark --write-map). The camera is
steered as a user would: it looks straight up (where every chunk is culled, so the frames are
quick), flies up for --climb seconds, then turns down by --pitch radians from that upward look
(1.57 looks ahead again, 3.14 straight down; the default 2.35 leaves it 0.78 below the horizon).
Motion is per frame, so the height reached follows the frame rate: about 100 units with the
default 0.4 seconds here. Runs under a private X server (tests/e2e/xserver.py) with the build's
default data for the textures."""

import argparse
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import viewer  # noqa: E402  (the end-to-end driver: X server, keys, mouse, files)
from xserver import XServer  # noqa: E402

PIXELS_PER_RADIAN = 1000  # the camera turns 0.001 radians per pixel of a drag


def turn_pitch(app, radians):
    """Drags vertically by that many radians (positive looks down). Each stroke starts inside the
    640 x 480 window (a press outside it would go to the root window) and stays on the screen
    (the window sits at 100, 100 on a 1024 x 768 screen); the camera clamps the pitch at 1.57
    either way."""
    left = int(abs(radians) * PIXELS_PER_RADIAN)
    while left > 0:
        stroke = min(left, 500)
        start, end = (20, 20 + stroke) if radians > 0 else (460, 460 - stroke)
        app.drag((320, start), (320, end), steps=20)
        left -= stroke


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    parser.add_argument("--side", type=int, default=4096)
    parser.add_argument("--climb", type=float, default=0.4)
    parser.add_argument("--pitch", type=float, default=2.35)
    parser.add_argument("--output", default=os.path.join(ROOT, "docs", "chunked-terrain-levels.png"))
    args = parser.parse_args()
    viewer.BUILD_DIR = os.path.abspath(args.build_dir)

    server = XServer("auto")
    server.start()
    app = viewer.Viewer(server, name="levels", args=["mountains.tga", "--lod-tint", "--no-water"])
    try:
        subprocess.run([os.path.join(viewer.BUILD_DIR, "lod-benchmark"), "--write-map",
                        app.path("mountains.tga"), "--sizes", str(args.side)], check=True)
        app.start()
        app.wait_drawn(timeout=600)
        turn_pitch(app, -1.6)            # straight up
        app.hold("Up", args.climb)       # fly up
        turn_pitch(app, args.pitch)      # and look down again
        time.sleep(1.0)
        app.key("F12")
        shot = viewer.Tga(app.wait_file("zorvikscreen0.tga", 18 + 640 * 480 * 4, timeout=60))
        shot.image.save_png(args.output)
        print("wrote %s" % args.output)
        app.key("Escape")
        app.wait_exit(30)
    finally:
        app.stop()
        server.stop()


if __name__ == "__main__":
    main()
