"""F12 in the window: the numbered 32-bit TGA screenshots, read by an outside
reader (ImageMagick's identify) and compared with what the X server shows."""

import os
import shutil
import subprocess
import unittest

import viewer
from viewer import OVERLAY_RGB, Tga

WINDOW_SIZE = (640, 480)
SCREENSHOT_BYTES = 18 + 640 * 480 * 4


def identify(path, fmt):
    tool = "/usr/bin/identify" if os.path.exists("/usr/bin/identify") else shutil.which("identify")
    if tool is None:
        raise AssertionError("ImageMagick's identify is not installed")
    result = subprocess.run([tool, "-format", fmt, path], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=60)
    if result.returncode != 0:
        raise AssertionError("identify refused %s: %s" % (path, result.stderr.decode()))
    return result.stdout.decode().strip()


class Screenshots(viewer.SharedViewerTestCase):

    VIEWER_NAME = "screenshot"

    def shoot(self, name):
        self.app.key("F12")
        return self.app.wait_file(name, SCREENSHOT_BYTES, timeout=20)

    def screenshots(self):
        return {n for n in os.listdir(self.app.workdir) if n.endswith(".tga")}

    def test_1_f12_writes_numbered_files_an_outside_reader_accepts(self):
        # The run's numbers go on from any screenshot taken before in it.
        earlier = self.screenshots()
        number = len(earlier)
        first = self.shoot("zorvikscreen%d.tga" % number)
        capture = self.app.capture(name="screenshot-x-capture")
        second = self.shoot("zorvikscreen%d.tga" % (number + 1))
        self.assertEqual(self.screenshots() - earlier,
                         {"zorvikscreen%d.tga" % number, "zorvikscreen%d.tga" % (number + 1)})

        for path in (first, second):
            with self.subTest(file=os.path.basename(path)):
                # The window's size; 8 bits per channel with alpha, i.e. 32 bits per pixel.
                self.assertEqual(identify(path, "%m %w %h %z"), "TGA %d %d 8" % WINDOW_SIZE)
                self.assertIn(identify(path, "%[channels]").lower(), ("srgba", "rgba"))

        shot = Tga(first)
        self.assertEqual((shot.image_type, shot.bits_per_pixel, shot.descriptor), (2, 32, 0))
        self.assertEqual((shot.width, shot.height), WINDOW_SIZE)
        self.assertEqual(shot.file_size, SCREENSHOT_BYTES)
        shot.image.save_png(os.path.join(viewer.artifact_dir(), "screenshot-tga.png"))

        # A known pixel: the first overlay-coloured pixel of the title as the X
        # server shows it is the same pixel in the file, read by identify (which
        # keeps the stored row order and reports the bottom-left origin of
        # descriptor 0) and by our own reader.
        x, y = capture.positions(OVERLAY_RGB, 3, (30, 0, 200, 20))[0]
        self.assertEqual(identify(first, "%[orientation]"), "BottomLeft")
        stored_row = WINDOW_SIZE[1] - 1 - y
        self.assertEqual(identify(first, "%%[pixel:p{%d,%d}]" % (x, stored_row)).lower()
                         .replace("srgba", "rgba").replace("srgb", "rgb"),
                         "rgba(0,204,255,1)")
        self.assertLessEqual(max(abs(a - b) for a, b in zip(shot.image.pixel(x, y), OVERLAY_RGB)), 3)
        # A pixel of the scene (bottom left, far from the overlay) agrees with the capture.
        probe = (20, WINDOW_SIZE[1] - 20)
        self.assertLessEqual(max(abs(a - b) for a, b in
                                 zip(shot.image.pixel(*probe), capture.pixel(*probe))), 3)
        # And the picture as a whole: the terrain does not move between the two
        # reads (only the water and the frame-rate text may), so nearly all agrees.
        self.assertLess(shot.image.differing_fraction(capture, threshold=3), 0.25)
        self.assertEqual(set(shot.alpha), {255})

    def test_9_escape_still_exits_0(self):
        self.app.key("Escape")
        self.assertEqual(self.app.wait_exit(10), 0, self.app.diagnostics())


if __name__ == "__main__":
    viewer.main()
