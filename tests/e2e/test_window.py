"""The viewer's window, overlay and exit statuses, seen from outside: the real
binary on a private X server, read back through X captures."""

import os
import re
import time
import unittest

import viewer
from viewer import OVERLAY_RGB, TITLE, ViewerTestCase

# Overlay rows: baseline y from the top edge and text, all starting at x = 30.
HELP_LINES = [
    (45, "F1  - Display  640x480 32 bits"),
    (60, "F2  - Display  800x600 32 bits"),
    (75, "F3  - Display  1024x768 32 bits"),
    (90, "F4  - Window Mode"),
    (105, "F12 - Grab Screen"),
    (120, "Esc - Quit"),
]
GLYPH_WIDTH = 8  # GLUT_BITMAP_8_BY_13


def window_place(run):
    """(x, y, width, height) of the viewer's window on the screen (no window manager here, so
    the toolkit's position is the window's)."""
    text = run.x("xwininfo", "-id", str(run.window())).stdout.decode()
    return tuple(int(re.search(pattern + r": +(-?\d+)", text).group(1))
                 for pattern in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def text_band(baseline):
    """Rows holding the glyph bodies above a baseline, clear of the descenders
    of the line above (15 pixels up) and of this line's own."""
    return baseline - 10, baseline + 1


def overlay_extent(image, baseline, x_range=(0, 400)):
    """(min x, max x, count) of overlay-coloured pixels on one text row, or None."""
    top, bottom = text_band(baseline)
    found = image.positions(OVERLAY_RGB, 3, (x_range[0], top, x_range[1], bottom))
    if not found:
        return None
    xs = [x for x, _ in found]
    return min(xs), max(xs), len(found)


def glyph_mask(image, baseline, first_char, last_char):
    """Which pixels of characters [first_char, last_char) carry the overlay colour."""
    top, bottom = text_band(baseline)
    x0 = 30 + first_char * GLYPH_WIDTH
    x1 = 30 + last_char * GLYPH_WIDTH
    return [(x - x0, y - top) for x, y in image.positions(OVERLAY_RGB, 3, (x0, top, x1, bottom))]


class WindowAndOverlay(viewer.SharedViewerTestCase):
    """One viewer run on the default data shared by the cases; Esc comes last."""

    VIEWER_NAME = "window"

    def test_1_window_has_the_exact_title_and_size(self):
        windows = self.app.find_windows()
        self.assertEqual(len(windows), 1, "windows titled %r: %s" % (TITLE, windows))
        name = self.app.x("xdotool", "getwindowname", str(windows[0])).stdout.decode()
        self.assertEqual(name.rstrip("\n"), TITLE)
        self.assertEqual(self.app.geometry(), (640, 480))
        self.assertEqual(window_place(self.app), (100, 100, 640, 480))

    def test_2_overlay_lines_in_colour_and_place(self):
        time.sleep(1.2)  # past the first frame-rate update, so line 2 is filled
        image = self.app.capture(name="window-overlay")
        diag = self.app.diagnostics()

        # Line 1, "Heightmapped Terrain", baseline 15: the overlay colour exactly
        # (within rounding) on the pixels of its glyphs.
        extent = overlay_extent(image, 15)
        self.assertIsNotNone(extent, "no overlay-coloured pixels around (30, 15)" + diag)
        first, last, count = extent
        self.assertGreater(count, 150, "too few title pixels")
        self.assertIn(first, (30, 31, 32), "title does not start at x = 30")
        expected_last = 30 + GLYPH_WIDTH * len(TITLE) - 2
        self.assertLessEqual(abs(last - expected_last), 2, "title width does not fit its text")

        # Line 2: the frame-rate text "FPS:..." once a second has passed.
        fps = overlay_extent(image, 30)
        self.assertIsNotNone(fps, "no frame-rate line at baseline 30")
        self.assertIn(fps[0], (30, 31, 32))
        self.assertGreaterEqual(fps[1] - fps[0] + 2, GLYPH_WIDTH * len("FPS:0.00") - 2)

        # Lines 3 to 8, the key help: each starts at x = 30 and is as wide as its text.
        for baseline, text in HELP_LINES:
            with self.subTest(line=text):
                extent = overlay_extent(image, baseline)
                self.assertIsNotNone(extent, "help line %r missing" % text)
                self.assertIn(extent[0], (30, 31, 32))
                self.assertLessEqual(abs(extent[1] - (30 + GLYPH_WIDTH * len(text) - 2)), 2,
                                     "help line %r has the wrong width" % text)
        # The three "Display" lines share "  - Display  " glyph for glyph.
        masks = [glyph_mask(image, baseline, 2, 15) for baseline, _ in HELP_LINES[:3]]
        self.assertTrue(masks[0], "no glyphs in '  - Display  '")
        self.assertEqual(masks[0], masks[1])
        self.assertEqual(masks[0], masks[2])

        # Line 9, the status line, stays empty until a special key is pressed.
        self.assertIsNone(overlay_extent(image, 135), "status line drawn before any key")
        # Nothing of the overlay lies left of x = 30.
        self.assertEqual(image.count(OVERLAY_RGB, 3, (0, 0, 29, 140)), 0)
        # The scene is drawn below the overlay: not a black window.
        self.assertLess(image.fraction_dark((0, 150, 640, 480)), 0.9,
                        "the window below the overlay is black")

    def test_9_escape_exits_with_status_0(self):
        self.app.key("Escape")
        self.assertEqual(self.app.wait_exit(10), 0, self.app.diagnostics())
        viewer.wait_until(lambda: not self.app.find_windows(), 10, 0.1, "the window to close")


class ToolkitGeometry(ViewerTestCase):
    """-geometry as the toolkit takes it: each part given is the window's, each part left open
    the start-up window's 640 x 480 at 100, 100; the frame fills the window it gets."""

    def test_geometry_parts_given_and_left_open(self):
        cases = [
            ("800x300+20+30", (20, 30, 800, 300)),
            ("320x200", (100, 100, 320, 200)),
            ("+7+9", (7, 9, 640, 480)),
        ]
        for geometry, expected in cases:
            with self.subTest(geometry=geometry):
                run = self.start_viewer(name="geometry", args=["-geometry", geometry])
                run.wait_drawn()
                self.assertEqual(window_place(run), expected, run.diagnostics())
                image = run.capture(name="geometry-%s" % geometry.replace("+", "_"))
                self.assertEqual((image.width, image.height), expected[2:])
                # The title line at its place, and the scene drawn to the far corner.
                self.assertTrue(overlay_extent(image, 15), "no overlay title" + run.diagnostics())
                self.assertLess(image.fraction_dark((image.width - 40, image.height - 40,
                                                     image.width, image.height)), 0.5,
                                "the frame does not reach the window's corner")
                # The window of the run before took the focus with it; this one gets it.
                run.focus()
                run.key("Escape")
                self.assertEqual(run.wait_exit(10), 0, run.diagnostics())


class MissingHeightmap(ViewerTestCase):

    def test_no_heightmap_exits_255_before_any_frame(self):
        run = self.start_viewer(heightmap=False, name="no-heightmap")
        status = run.wait_exit(30)
        self.assertEqual(status, 255, run.diagnostics())
        # The shell prints nothing, and no scene was set up: no texture was
        # synthesised (img.raw) and no triangle count printed.
        self.assertEqual(run.stdout(), "", run.diagnostics())
        self.assertFalse(os.path.exists(run.path("img.raw")), "scene set up before the exit")


if __name__ == "__main__":
    viewer.main()
