"""Function keys in quick succession and around a held button or a lost release, under Xorg on
the dummy driver: every key acts once, in order, whatever the mode it is pressed in; frames go
on while a mouse button is held through an entry; a press that follows a release the viewer
never saw is a press; a failed full-screen entry made from full screen goes back to the
start-up window."""

import itertools
import os
import subprocess
import time

import viewer
from viewer import TEXTURE_LINE, TRIANGLE_LINE, Tga
from test_display_modes import (MODES, WINDOW_SIZE, GameModeSteps, assert_scene, scene_changes,
                                tga_bytes)

KEY_DELAY_MS = "5"


def expected_size(order):
    """The size on display after the keys of order: the last mode entered, or the window's
    when F4 came after it."""
    last = order[-1]
    return WINDOW_SIZE if last == "F4" else MODES[last]


class QuickKeysFromFullScreen(GameModeSteps, viewer.SharedViewerTestCase):
    """Each order of F1 to F4, then F12, 5 ms apart, pressed in full screen: three scene set-ups,
    and F12 saves the picture of the mode the last key left on display."""

    SERVER_KIND = "xorg"
    VIEWER_NAME = "quick-orders"

    def setUp(self):
        # The focus at PointerRoot, as a server without a window manager starts, with the
        # pointer over the start-up window: keys go to the window under the pointer, and F4
        # gives the focus back to PointerRoot.
        super().setUp()
        focus = viewer.XFocus(self.server)
        try:
            focus.set(viewer.FOCUS_POINTER_ROOT)
        finally:
            focus.close()
        if not self.app.other_top_windows():
            self.app.mouse_move(320, 300)

    def shot_count(self):
        return len([n for n in os.listdir(self.app.workdir) if n.startswith("zorvikscreen")])

    def send_quickly(self, keys, expected, set_ups, what):
        textures = self.app.count(TEXTURE_LINE)
        triangles = self.app.count(TRIANGLE_LINE)
        number = self.shot_count()
        self.app.x("xdotool", "key", "--delay", KEY_DELAY_MS, *keys)
        self.app.wait_stdout(TRIANGLE_LINE, triangles + set_ups, timeout=60)
        path = self.app.wait_file("zorvikscreen%d.tga" % number, timeout=30)
        time.sleep(viewer.seconds(0.5))
        self.assertEqual(self.app.count(TEXTURE_LINE), textures + set_ups, what + self.app.diagnostics())
        self.assertEqual(self.app.count(TRIANGLE_LINE), triangles + set_ups, what + self.app.diagnostics())
        shot = Tga(path)
        self.assertEqual((shot.width, shot.height), expected, what)
        self.assertEqual(shot.file_size, tga_bytes(expected), what)
        self.assertEqual(self.shot_count(), number + 1, what)
        windows = self.app.other_top_windows()
        if expected == WINDOW_SIZE and keys[-2] == "F4":
            self.assertEqual(windows, [], what + ": a full-screen window is left")
        else:
            self.assertEqual([w[1:] for w in windows], [expected], what + ": the full-screen window")
        return shot

    def test_1_every_order_of_the_four_keys_then_f12(self):
        for order in itertools.permutations(["F1", "F2", "F3", "F4"]):
            with self.subTest(order=" ".join(order)):
                if not self.app.other_top_windows():
                    self.enter("F1", quick=True)
                self.send_quickly(list(order) + ["F12"], expected_size(order), 3, " ".join(order))

    def test_2_f4_f1_f2_f3_repeated_from_800x600(self):
        for run in range(6):
            with self.subTest(run=run):
                if self.app.other_top_windows():
                    self.leave_game_mode()
                self.enter("F2", quick=True)
                shot = self.send_quickly(["F4", "F1", "F2", "F3", "F12"], MODES["F3"], 3, "run %d" % run)
                self.check_game_mode_shot(shot, "F12 after F4 F1 F2 F3, run %d" % run)
        # The way back: the start-up window at its own size again (the toolkit's full-screen
        # resize may have landed on it while it was covered).
        self.leave_game_mode()
        self.assertEqual(self.app.geometry(), WINDOW_SIZE)


class ButtonHeldThroughAnEntry(GameModeSteps, viewer.SharedViewerTestCase):
    """A mouse button held down in the start-up window while F1 or F3 enters a game mode: the
    scene is set up and frames are drawn while the button is still down."""

    SERVER_KIND = "xorg"
    VIEWER_NAME = "button-held"

    def test_button_held_through_f1_and_f3(self):
        for key in ("F1", "F3"):
            with self.subTest(key=key):
                if self.app.other_top_windows():
                    self.leave_game_mode()
                self.app.focus()
                textures = self.app.count(TEXTURE_LINE)
                triangles = self.app.count(TRIANGLE_LINE)
                self.app.mouse_move(320, 300)
                self.app.mouse_down(1)
                try:
                    self.app.x("xdotool", "key", key)
                    self.wait_entered(key, textures, triangles)
                    self.assertGreater(scene_changes(self.app, "button-held-" + key), 0.002,
                                       "the full-screen picture froze with the button held"
                                       + self.app.diagnostics())
                finally:
                    self.app.mouse_up(1)
                self.assertGreater(scene_changes(self.app, "button-up-" + key), 0.002,
                                   "the full-screen picture froze after the button came up")


class PressAfterAReleaseElsewhere(viewer.ViewerTestCase):
    """F12 held in the viewer, released in another window, pressed again in the viewer: the
    second press saves a screenshot."""

    SERVER_KIND = "xvfb"

    def test_f12_pressed_again_after_its_release_went_to_another_window(self):
        app = self.start_viewer(name="release-elsewhere")
        app.wait_drawn()
        other = subprocess.Popen(["xlogo", "-geometry", "200x200+700+0"], env=self.server.env(),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            def other_window():
                found = app.x("xdotool", "search", "--name", "^xlogo$", check=False).stdout.split()
                return int(found[0]) if found else None
            window = viewer.wait_until(other_window, viewer.seconds(20), 0.1, "the other window")
            app.focus()
            app.x("xdotool", "keydown", "F12")
            app.wait_file("zorvikscreen0.tga", tga_bytes(WINDOW_SIZE), timeout=20)
            app.x("xdotool", "windowfocus", "--sync", str(window))
            app.x("xdotool", "keyup", "F12")
            time.sleep(viewer.seconds(0.5))
            app.focus()
            time.sleep(viewer.seconds(0.3))
            app.x("xdotool", "key", "F12")
            app.wait_file("zorvikscreen1.tga", tga_bytes(WINDOW_SIZE), timeout=20)
        finally:
            other.terminate()
            other.wait(10)
        app.key("Escape")
        self.assertEqual(app.wait_exit(10), 0, app.diagnostics())


class FailedEntryFromFullScreen(GameModeSteps, viewer.ViewerTestCase):
    """With the test hook making every full-screen entry from full screen fail: F1 enters, F3
    fails from full screen and the viewer goes back to the start-up window as F4 does, where it
    keeps drawing, saves the window's size with F12 and quits with Esc."""

    SERVER_KIND = "xorg"

    def test_failed_entry_from_full_screen_goes_back_to_the_window(self):
        app = self.app = self.start_viewer(name="failed-entry",
                                           env={"TERRAIN_TEST_FAIL_SWITCH_IN_FULL_SCREEN": "1"})
        app.wait_drawn()
        app.focus()
        self.enter("F1")
        triangles = app.count(TRIANGLE_LINE)
        app.key("F3")
        viewer.wait_until(lambda: not app.other_top_windows(), viewer.seconds(20), 0.1,
                          lambda: "the full-screen window to go" + app.diagnostics())
        self.assertTrue(app.viewable(), "the start-up window is not shown")
        self.assertEqual(app.geometry(), WINDOW_SIZE)
        time.sleep(viewer.seconds(0.5))
        self.assertTrue(app.running(), app.diagnostics())
        self.assertEqual(app.count(TRIANGLE_LINE), triangles, "a scene set-up ran for the failed entry")
        first = app.capture(name="failed-entry-window")
        assert_scene(self, first, "start-up window after the failed entry")
        time.sleep(0.7)
        self.assertGreater(first.differing_fraction(app.capture(), (0, 150, 640, 480), threshold=0), 0.002,
                           "the start-up window is not drawn after the failed entry")
        shot = self.screenshot(WINDOW_SIZE, "failed-entry-screenshot")
        assert_scene(self, shot.image, "F12 after the failed entry")
        app.key("Escape")
        self.assertEqual(app.wait_exit(10), 0, app.diagnostics())


if __name__ == "__main__":
    viewer.main()
