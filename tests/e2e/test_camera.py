"""The terrain and the camera from outside: the start-up console lines for the
default 256 x 256 heightmap, and real arrow-key and mouse input moving the view."""

import re
import time
import unittest

import viewer
from viewer import TRIANGLE_LINE

SCENE = (0, 150, 640, 480)  # the window below the overlay text
TERRAIN_SCALE = re.compile(r"^terrainScale:: (-?\d+\.\d{6} ){5}-?\d+\.\d{6}$", re.MULTILINE)


class CameraAndTerrain(viewer.SharedViewerTestCase):

    VIEWER_NAME = "camera"

    def still_change(self):
        """How much of the scene changes with no input (the water moves)."""
        a = self.app.capture()
        time.sleep(0.3)
        b = self.app.capture()
        return a, a.differing_fraction(b, SCENE)

    def test_1_start_up_prints_scale_and_triangle_lines(self):
        out = self.app.stdout()
        self.assertEqual(len(TERRAIN_SCALE.findall(out)), 1, out)
        lines = out.splitlines()
        self.assertEqual(lines.count(TRIANGLE_LINE), 1, out)
        # The rescale comes before the scene set-up that builds the list.
        first_scale = next(i for i, l in enumerate(lines) if l.startswith("terrainScale:: "))
        self.assertLess(first_scale, lines.index(TRIANGLE_LINE))

    def test_3_holding_up_moves_the_view(self):
        before, still = self.still_change()
        self.app.hold("Up", 0.6)
        time.sleep(0.3)
        after = self.app.capture(name="camera-after-up")
        before.save_png(viewer.artifact_dir() + "/camera-before-up.png")
        moved = before.differing_fraction(after, SCENE)
        self.assertGreater(moved, max(0.1, 3 * still),
                           "holding Up changed %.1f%% of the scene, standing still %.1f%%%s"
                           % (100 * moved, 100 * still, self.app.diagnostics()))
        # Released: the view stands still again, up to the water's ripples (a
        # camera still moving 1 unit a frame would change far more than those).
        _, settled = self.still_change()
        self.assertLess(settled, moved / 2, "the camera keeps moving after release")

    def test_2_dragging_the_mouse_turns_the_view(self):
        before, still = self.still_change()
        # Right and up: the view turns right and looks up (the horizon drops).
        self.app.drag((320, 240), (520, 140), button=1)
        time.sleep(0.3)
        after = self.app.capture(name="camera-after-drag")
        moved = before.differing_fraction(after, SCENE)
        self.assertGreater(moved, max(0.1, 3 * still),
                           "a drag changed %.1f%% of the scene%s" % (100 * moved,
                                                                     self.app.diagnostics()))

    def test_9_escape_exits_0(self):
        self.app.key("Escape")
        self.assertEqual(self.app.wait_exit(10), 0, self.app.diagnostics())


if __name__ == "__main__":
    viewer.main()
