"""A hostile working directory, through the whole viewer: one it cannot write to (no
"img.raw", no screenshot: one line on standard error for each, and the viewer goes on), and
one holding an earlier run's screenshots (kept intact; F12 takes the next free number)."""

import os
import time

import viewer
import badfiles
from checked_viewer import CheckedTestCase, read_only_method

WINDOW_SHOT_BYTES = 18 + 640 * 480 * 4


def earlier_screenshot(seed):
    """A small valid 32-bit TGA that no run of the viewer writes."""
    return badfiles.tga(2, 4, 2, 32, bytes((seed + i) % 256 for i in range(32)))


class ReadOnlyWorkingDirectory(CheckedTestCase):

    def test_nothing_can_be_written_and_the_viewer_goes_on(self):
        print("\nread-only working directory made by: %s" % read_only_method())
        run = self.start_checked(name="read-only", read_only=True)
        run.wait_drawn()
        self.assertFalse(os.path.exists(run.path("img.raw")))
        lines = run.stderr_lines()
        self.assertEqual(len(lines), 1, "one line for the texture file" + run.diagnostics())
        self.assertIn("img.raw", lines[0])

        # F12: the screenshot cannot be created either; one line each time, naming the file.
        for number in (0, 1):
            run.key("F12")
            viewer.wait_until(lambda: len(run.stderr_lines()) >= 2 + number, viewer.seconds(10),
                              0.2, "a line on stderr for the failed screenshot" + run.diagnostics())
        time.sleep(0.5)
        lines = run.stderr_lines()
        self.assertEqual(len(lines), 3, run.diagnostics())
        self.assertIn("zorvikscreen0.tga", lines[1])
        self.assertIn("zorvikscreen1.tga", lines[2])
        self.assertEqual(sorted(os.listdir(run.workdir)), [".stderr", "heightmap", "textures"])

        # It goes on: frames follow the camera, and Esc still ends it with 0.
        before = run.capture()
        run.hold("Up", 0.8)
        time.sleep(0.3)
        after = run.capture()
        self.assertGreater(before.differing_fraction(after, (0, 150, 640, 480)), 0.05,
                           "the picture did not change after moving" + run.diagnostics())
        self.assertTrue(run.running(), run.diagnostics())
        run.key("Escape")
        run.finish(0)
        self.assertEqual(len(run.stderr_lines()), 3, run.diagnostics())
        self.assertEqual(sorted(os.listdir(run.workdir)), [".stderr", "heightmap", "textures"])


class FullDisk(CheckedTestCase):

    def test_a_full_disk_is_reported_and_the_viewer_goes_on(self):
        # 1 MiB free: neither the 3 MiB texture file nor a 1.2 MB screenshot fits.
        run = self.start_checked(name="full-disk", free_bytes=1 << 20)
        run.wait_drawn()
        lines = run.stderr_lines()
        self.assertEqual(len(lines), 1, run.diagnostics())
        self.assertIn("img.raw", lines[0])
        self.assertIn(os.strerror(28), lines[0])          # ENOSPC
        run.key("F12")
        viewer.wait_until(lambda: len(run.stderr_lines()) >= 2, viewer.seconds(10), 0.2,
                          "a line on stderr for the failed screenshot" + run.diagnostics())
        self.assertIn("zorvikscreen0.tga", run.stderr_lines()[1])
        # Neither partial file is left behind.
        self.assertFalse(os.path.exists(run.seen_path("zorvikscreen0.tga")))
        self.assertFalse(os.path.exists(run.seen_path("img.raw")))
        run.hold("Up", 0.3)
        self.assertTrue(run.running(), run.diagnostics())
        run.key("Escape")
        run.finish(0)
        self.assertEqual(len(run.stderr_lines()), 2, run.diagnostics())


class EarlierFilesInTheWorkingDirectory(CheckedTestCase):

    def test_earlier_screenshots_are_kept_and_the_next_numbers_used(self):
        earlier = {"zorvikscreen0.tga": earlier_screenshot(1),
                   "zorvikscreen2.tga": earlier_screenshot(2)}
        run = self.start_checked(name="earlier-shots", files=earlier)
        run.wait_drawn()
        run.key("F12")
        run.wait_file("zorvikscreen1.tga", WINDOW_SHOT_BYTES, timeout=20)
        run.key("F12")
        run.wait_file("zorvikscreen3.tga", WINDOW_SHOT_BYTES, timeout=20)
        for name, content in earlier.items():
            with open(run.path(name), "rb") as f:
                self.assertEqual(f.read(), content, "%s was changed" % name)
        run.key("Escape")
        run.finish(0)
        self.assertEqual(run.stderr(), "", run.diagnostics())

    def test_names_taken_by_directories_are_reported_or_skipped(self):
        # "img.raw" cannot be replaced by a file: one line, and the viewer goes on;
        # a directory named like the first screenshot counts as an earlier file.
        run = self.start_checked(name="names-taken",
                                 files={"img.raw": "directory", "zorvikscreen0.tga": "directory"})
        run.wait_drawn()
        lines = run.stderr_lines()
        self.assertEqual(len(lines), 1, run.diagnostics())
        self.assertIn("img.raw", lines[0])
        run.key("F12")
        run.wait_file("zorvikscreen1.tga", WINDOW_SHOT_BYTES, timeout=20)
        self.assertTrue(os.path.isdir(run.path("zorvikscreen0.tga")))
        self.assertTrue(os.path.isdir(run.path("img.raw")))
        run.key("Escape")
        run.finish(0)
        self.assertEqual(len(run.stderr_lines()), 1, run.diagnostics())


if __name__ == "__main__":
    viewer.main()
