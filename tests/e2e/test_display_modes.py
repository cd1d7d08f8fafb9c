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

    def enter(self, key, quick=False):
        """Presses F1/F2/F3 and waits until the scene has been set up again in
        the full-screen window and a frame of it is on the screen. quick: the
        key as xdotool presses it by default, released 6 ms later, so that the
        release comes before the switch."""
        textures = self.app.count(TEXTURE_LINE)
        triangles = self.app.count(TRIANGLE_LINE)
        if quick:
            self.app.x("xdotool", "key", key)
        else:
            self.app.key(key)
        self.wait_entered(key, textures, triangles)

    def wait_entered(self, key, textures, triangles):
        """Waits for the one scene set-up of an entry that followed those console line counts,
        and for the full-screen window's first frame on the screen."""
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


def scene_changes(app, what, pause=0.7):
    """Captures the screen twice, `pause` seconds apart, and fails unless the full-screen
    window's scene changed in between: a window drawn frame after frame shows the water
    moving, one that is not drawn any more keeps every pixel."""
    width, height = app.other_top_windows()[0][1:]
    first = app.capture(root=True)
    time.sleep(pause)
    second = app.capture(root=True)
    scene = (0, 150, width, height)
    changed = first.differing_fraction(second, scene, threshold=0)
    if changed == 0:
        first.save_png(os.path.join(viewer.artifact_dir(), what + "-first.png"))
        second.save_png(os.path.join(viewer.artifact_dir(), what + "-second.png"))
    return changed


class FullScreenKeepsDrawing(GameModeSteps, viewer.SharedViewerTestCase):
    """After a real key event enters a game mode, every frame is drawn in the full-screen
    window, also while a key or a mouse button pressed in the start-up window is held
    through the switch and released in full screen: events for either window reach the
    viewer, and none of them moves the drawing back to the hidden start-up window."""

    SERVER_KIND = "xorg"
    VIEWER_NAME = "full-screen-frames"

    def setUp(self):
        super().setUp()
        if self.app.other_top_windows():
            self.leave_game_mode()
        self.app.focus()

    def tearDown(self):
        if self.app.running() and self.app.other_top_windows():
            self.leave_game_mode()
        super().tearDown()

    def test_1_f3_alone(self):
        self.enter("F3", quick=True)
        self.assertGreater(scene_changes(self.app, "f3-alone"), 0.002,
                           "the full-screen picture froze after F3" + self.app.diagnostics())

    def test_2_arrow_key_held_through_f1(self):
        self.app.key_down("Left")
        try:
            self.enter("F1", quick=True)
            self.assertGreater(scene_changes(self.app, "left-held"), 0.01,
                               "the full-screen picture froze with Left held")
        finally:
            self.app.key_up("Left")
        self.assertGreater(scene_changes(self.app, "left-released"), 0.002,
                           "the full-screen picture froze after Left was released")

    def test_3_mouse_button_held_through_f2(self):
        textures = self.app.count(TEXTURE_LINE)
        triangles = self.app.count(TRIANGLE_LINE)
        self.app.mouse_move(320, 300)
        self.app.mouse_down(1)
        try:
            self.app.x("xdotool", "key", "F2")
            # The viewer lets go of the button's pointer grab before the entry, so the toolkit
            # takes the pointer for the full-screen window at once: the release happens there.
            viewer.wait_until(self.app.other_top_windows, viewer.seconds(20), 0.1,
                              "the full-screen window")
        finally:
            self.app.mouse_up(1)
        self.wait_entered("F2", textures, triangles)
        self.assertGreater(scene_changes(self.app, "button-released"), 0.002,
                           "the full-screen picture froze after the button was released")


class QuickKeys(GameModeSteps, viewer.SharedViewerTestCase):
    """Keys pressed faster than a scene set-up takes are each acted on, in order."""

    SERVER_KIND = "xorg"
    VIEWER_NAME = "quick-keys"

    def setUp(self):
        super().setUp()
        if self.app.other_top_windows():
            self.leave_game_mode()
        self.app.focus()

    def test_1_nine_function_keys_12_ms_apart(self):
        textures = self.app.count(TEXTURE_LINE)
        triangles = self.app.count(TRIANGLE_LINE)
        self.app.x("xdotool", "key", "--delay", "12",
                   "F1", "F2", "F3", "F4", "F1", "F4", "F3", "F2", "F4")
        # Six entries, each one scene set-up; the last key, F4, leaves the window on display.
        self.app.wait_stdout(TRIANGLE_LINE, triangles + 6, timeout=120)
        viewer.wait_until(lambda: not self.app.other_top_windows(), viewer.seconds(20), 0.1,
                          lambda: "the window back after the final F4" + self.app.diagnostics())
        time.sleep(viewer.seconds(1.5))
        self.assertEqual(self.app.count(TEXTURE_LINE), textures + 6, self.app.diagnostics())
        self.assertEqual(self.app.count(TRIANGLE_LINE), triangles + 6, self.app.diagnostics())
        self.assertEqual(self.app.other_top_windows(), [])
        shot = self.screenshot(WINDOW_SIZE, "quick-keys-then-f12")
        assert_scene(self, shot.image, "F12 after the quick keys")
        self.assertLessEqual(
            abs(status_line_width(shot.image) - GLYPH_WIDTH * len(WINDOW_STATUS)), 3)

    def test_2_f12_right_after_f3_saves_the_full_screen_picture(self):
        number = len([n for n in os.listdir(self.app.workdir) if n.startswith("zorvikscreen")])
        triangles = self.app.count(TRIANGLE_LINE)
        self.app.x("xdotool", "key", "--delay", "20", "F3", "F12")
        self.app.wait_stdout(TRIANGLE_LINE, triangles + 1, timeout=90)
        path = self.app.wait_file("zorvikscreen%d.tga" % number, tga_bytes(MODES["F3"]), timeout=20)
        shot = Tga(path)
        shot.image.save_png(os.path.join(viewer.artifact_dir(), "f12-right-after-f3.png"))
        self.assertEqual((shot.width, shot.height), MODES["F3"])
        self.check_game_mode_shot(shot, "F12 20 ms after F3")
        self.leave_game_mode()


class ConsoleAndFocus(GameModeSteps, ViewerTestCase):
    """Progress lines reach a pipe as they are printed; leaving a game mode, by F4 or by Esc,
    leaves the keyboard focus where it was before the mode was entered."""

    SERVER_KIND = "xorg"

    def setUp(self):
        super().setUp()
        self.focus = viewer.XFocus(self.server)

    def tearDown(self):
        self.focus.close()
        super().tearDown()

    def test_progress_lines_reach_a_pipe_while_the_viewer_runs(self):
        self.app = self.start_viewer(name="stdout-pipe", stdout="pipe")
        self.app.wait_drawn()
        out = self.app.stdout()
        for line in ("terrainScale:: ", TEXTURE_LINE, TRIANGLE_LINE):
            self.assertIn(line, out, "not written by the first frame" + self.app.diagnostics())
        self.app.focus()
        self.enter("F1")   # waits for the second triangle line while the viewer runs
        self.app.process.kill()
        self.app.wait_exit(10)
        self.assertEqual(self.app.count(TEXTURE_LINE), 2)
        self.assertEqual(self.app.count(TRIANGLE_LINE), 2)

    def test_focus_goes_back_where_it_was(self):
        # Focus on the start-up window (as a user clicking into it would set it): F3, then Esc.
        self.app = self.start_viewer(name="focus-window")
        self.app.wait_drawn()
        self.app.focus()
        self.assertEqual(self.focus.get()[0], self.app.window())
        self.enter("F3")
        self.app.key("Escape")
        self.assertEqual(self.app.wait_exit(10), 0, self.app.diagnostics())
        # The start-up window is gone with the process, so the focus went on to its parent, the
        # root window, and the next program gets the keys.
        self.assertNotEqual(self.focus.get()[0], viewer.FOCUS_NONE, "the focus was left at None")
        after = self.start_viewer(name="focus-next-program")
        after.wait_drawn()
        after.mouse_move(320, 300)
        after.x("xdotool", "key", "F12")
        after.wait_file("zorvikscreen0.tga", tga_bytes(WINDOW_SIZE), timeout=20)
        after.stop()

        # Focus at PointerRoot, as a server without a window manager starts: F1 and F4, then F1
        # and Esc. The keys go to the window under the pointer (not through ensure_focus, which
        # would move the focus to the start-up window).
        self.focus.set(viewer.FOCUS_POINTER_ROOT)
        self.app = self.start_viewer(name="focus-pointer-root")
        self.app.wait_drawn()
        self.app.mouse_move(320, 300)
        for leave, triangles in (("F4", 2), ("Escape", 3)):
            self.app.x("xdotool", "key", "F1")
            self.app.wait_stdout(TRIANGLE_LINE, triangles, timeout=90)
            viewer.wait_until(self.app.other_top_windows, viewer.seconds(20), 0.1,
                              "the full-screen window")
            self.app.x("xdotool", "key", leave)
            if leave == "F4":
                viewer.wait_until(lambda: not self.app.other_top_windows(), viewer.seconds(20), 0.1,
                                  "the full-screen window to go")
            else:
                self.assertEqual(self.app.wait_exit(10), 0, self.app.diagnostics())
            self.assertEqual(self.focus.get()[0], viewer.FOCUS_POINTER_ROOT, "after " + leave)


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
