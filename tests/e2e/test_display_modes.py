"""Display modes from outside: F1 to F3 enter freeglut's full-screen game modes
under Xorg on the dummy driver, F4 returns to the start-up window, F12 saves
what is shown; under Xvfb no game mode is possible and F1 changes nothing.

freeglut's video-mode switch does not resize the root window here, so the
game-mode window is kept at its mode's size by the viewer; one case runs on a
screen exactly as large as its mode, where the two coincide.
"""

import os
import time
import unittest

import viewer
from viewer import OVERLAY_RGB, TEXTURE_LINE, TRIANGLE_LINE, Tga, ViewerTestCase

MODES = {"F1": (640, 480), "F2": (800, 600), "F3": (1024, 768)}
WINDOW_SIZE = (640, 480)
STATUS_BASELINE = 135
GLYPH_WIDTH = 8
WINDOW_STATUS = "Current Mode: Window"


def tga_bytes(size):
    return 18 + size[0] * size[1] * 4


def status_line_width(image):
    """Pixel width of the ninth overlay line (baseline 135), 0 when empty."""
    found = image.positions(OVERLAY_RGB, 3, (0, STATUS_BASELINE - 10, image.width,
                                             STATUS_BASELINE + 1))
    if not found:
        return 0
    xs = [x for x, _ in found]
    return max(xs) - min(xs) + 2


def assert_scene(test, image, what):
    """The picture shows the textured, lit terrain and the overlay: not black,
    several distinct colours below the overlay, the overlay's colour present."""
    scene = (0, 150, image.width, image.height)
    test.assertLess(image.fraction_dark(scene), 0.9, "%s: the scene is black" % what)
    share, distinct = image.terrain_colours(scene)
    test.assertGreater(share, 0.1, "%s: no textured land (only %.1f%% coloured)" % (what, 100 * share))
    test.assertGreaterEqual(distinct, 12, "%s: too few terrain colours" % what)
    test.assertGreater(image.count(OVERLAY_RGB, 3, (30, 0, 200, 20)), 100,
                       "%s: no overlay title in the overlay colour" % what)


class GameModeSteps:
    """Helpers for a test class with a started viewer in self.app."""

    def screenshot(self, size, name):
        """F12, then the next numbered file: checks its size and returns it read."""
        number = len([n for n in os.listdir(self.app.workdir) if n.startswith("zorvikscreen")])
        self.app.key("F12")
        path = self.app.wait_file("zorvikscreen%d.tga" % number, tga_bytes(size), timeout=20)
        shot = Tga(path)
        self.assertEqual((shot.width, shot.height, shot.bits_per_pixel), size + (32,))
        self.assertEqual(shot.file_size, tga_bytes(size))
        shot.image.save_png(os.path.join(viewer.artifact_dir(), name + ".png"))
        return shot

    def enter(self, key):
        """Presses F1/F2/F3 and waits until the scene has been set up again in
        the full-screen window and a frame of it is on the screen."""
        textures = self.app.count(TEXTURE_LINE)
        triangles = self.app.count(TRIANGLE_LINE)
        self.app.key(key)
        self.app.wait_stdout(TRIANGLE_LINE, triangles + 1, timeout=90)

        def full_screen_window():
            windows = self.app.other_top_windows()
            return windows[0] if len(windows) == 1 else None
        window, width, height = viewer.wait_until(full_screen_window, viewer.seconds(20), 0.1,
                                                  "one full-screen window")

        def full_screen_frame():
            if not self.app.running():
                raise AssertionError("viewer ended in the game mode" + self.app.diagnostics())
            image = self.app.capture(root=True)
            return image if image.count(OVERLAY_RGB, 3, (30, 0, 200, 20)) > 100 else None
        viewer.wait_until(full_screen_frame, viewer.seconds(30), 0.3,
                          "a full-screen frame with the overlay")
        time.sleep(0.3)  # more frames, so the back buffer that F12 reads holds one too
        # Exactly one more of each console line for the one scene set-up.
        self.assertEqual(self.app.count(TEXTURE_LINE), textures + 1, self.app.diagnostics())
        self.assertEqual(self.app.count(TRIANGLE_LINE), triangles + 1, self.app.diagnostics())
        self.assertEqual((width, height), MODES[key], "the game-mode window's size")

    def leave_game_mode(self):
        """F4, then waits until the full-screen window is gone."""
        self.app.key("F4")
        viewer.wait_until(lambda: not self.app.other_top_windows(), viewer.seconds(20), 0.1,
                          "the full-screen window to go")

    def check_game_mode_shot(self, shot, what):
        assert_scene(self, shot.image, what)
        # The status line names the game mode: longer than the window's line.
        self.assertGreater(status_line_width(shot.image), GLYPH_WIDTH * len(WINDOW_STATUS) + 8,
                           "%s: no game-mode status line" % what)


class AllKeysOnOneScreen(GameModeSteps, viewer.SharedViewerTestCase):
    """One run on a 1024 x 768 screen: F1, F1 again, F2, F3; F4 from a game mode; Esc in the
    window. Each test enters or leaves a game mode itself where it needs one."""

    SERVER_KIND = "xorg"

    VIEWER_NAME = "game-modes"

    @classmethod
    def viewer_started(cls):
        time.sleep(0.3)
        cls.startup = cls.app.capture(name="all-keys-startup")

    def test_1_each_key_enters_its_game_mode(self):
        for step, key in enumerate(["F1", "F1", "F2", "F3"]):
            with self.subTest(step=step, key=key):
                self.enter(key)
                size = MODES[key]
                shot = self.screenshot(size, "all-keys-%d-%s-%dx%d" % ((step, key) + size))
                self.check_game_mode_shot(shot, "%s screenshot" % key)

    def test_2_f4_returns_to_the_window(self):
        if not self.app.other_top_windows():
            self.enter("F2")
        self.leave_game_mode()
        real_size = self.app.geometry()
        self.assertEqual(real_size, WINDOW_SIZE)

        def window_frame():
            if not self.app.running():
                raise AssertionError("viewer ended after F4" + self.app.diagnostics())
            image = self.app.capture()
            return image if image.count(OVERLAY_RGB, 3, (30, 0, 200, 20)) > 100 else None
        viewer.wait_until(window_frame, viewer.seconds(30), 0.3, "the start-up window drawn again")
        time.sleep(0.3)
        again = self.app.capture(name="after-f4-window")
        assert_scene(self, again, "window after F4")
        # The camera has not moved, so the window shows what it showed at
        # start-up: its own terrain list and textures, not the game mode's
        # (only the water and the overlay's figures may differ).
        changed = self.startup.differing_fraction(again, (0, 150, 640, 480))
        self.assertLess(changed, 0.15, "after F4 %.0f%% of the scene differs from start-up"
                        % (100 * changed))
        shot = self.screenshot(real_size, "after-f4-screenshot")
        assert_scene(self, shot.image, "F12 after F4")
        # The overlay keeps its pixel positions: the title starts at x = 30,
        # its glyphs end within the rows of baseline 15.
        title = shot.image.positions(OVERLAY_RGB, 3, (0, 0, 640, 17))
        self.assertIn(min(x for x, _ in title), (30, 31, 32))
        self.assertLessEqual(max(y for _, y in title), 17)
        # Back in the window the status line reads "Current Mode: Window".
        self.assertLessEqual(abs(status_line_width(self.app.capture())
                                 - GLYPH_WIDTH * len(WINDOW_STATUS)), 3)

    def test_9_escape_in_the_window_exits_0(self):
        if self.app.other_top_windows():
            self.leave_game_mode()
        self.app.key("Escape")
        self.assertEqual(self.app.wait_exit(10), 0, self.app.diagnostics())


class EscapeInGameMode(GameModeSteps, ViewerTestCase):
    """F1 on a 640 x 480 screen, where the game mode fills the whole screen;
    Esc there ends the process with status 0."""

    SERVER_KIND = "xorg"
    SCREEN = MODES["F1"]

    def test_escape_in_a_full_screen_game_mode_exits_0(self):
        self.app = self.start_viewer(name="escape-game-mode")
        self.app.wait_drawn()
        self.enter("F1")
        self.assertEqual(self.app.root_size(), MODES["F1"])
        shot = self.screenshot(MODES["F1"], "escape-game-mode-640x480")
        self.check_game_mode_shot(shot, "F1 screenshot on a 640x480 screen")
        self.app.key("Escape")
        self.assertEqual(self.app.wait_exit(10), 0, self.app.diagnostics())


class NoGameModeUnderXvfb(ViewerTestCase):

    SERVER_KIND = "xvfb"

    def test_f1_changes_nothing_and_the_viewer_goes_on(self):
        app = self.start_viewer(name="xvfb-f1")
        app.wait_drawn()
        app.key("F1")
        time.sleep(viewer.seconds(2))
        self.assertTrue(app.running(), app.diagnostics())
        self.assertEqual(app.count(TEXTURE_LINE), 1, "a scene set-up ran" + app.diagnostics())
        self.assertEqual(app.count(TRIANGLE_LINE), 1)
        self.assertEqual(app.other_top_windows(), [])
        self.assertTrue(app.viewable())
        image = app.capture(name="xvfb-after-f1")
        assert_scene(self, image, "window after F1 under Xvfb")
        self.assertLessEqual(abs(status_line_width(image) - GLYPH_WIDTH * len(WINDOW_STATUS)), 3)
        # Frames go on. F4 in the window keeps the window's real size, so F12
        # then saves the whole window with the overlay in its pixel positions.
        app.key("F4")
        time.sleep(0.3)
        app.key("F12")
        shot = Tga(app.wait_file("zorvikscreen0.tga", tga_bytes(WINDOW_SIZE), timeout=20))
        self.assertEqual((shot.width, shot.height), WINDOW_SIZE)
        assert_scene(self, shot.image, "F12 after F1 and F4 under Xvfb")
        title = shot.image.positions(OVERLAY_RGB, 3, (0, 0, 640, 17))
        self.assertIn(min(x for x, _ in title), (30, 31, 32))
        self.assertLessEqual(max(y for _, y in title), 17)
        app.key("Escape")
        self.assertEqual(app.wait_exit(10), 0, app.diagnostics())


if __name__ == "__main__":
    viewer.main()
