"""A named map drawn with its texture pages, from outside: the real viewer under a real X server.

- The same picture as the default scene: a map of mirrored copies of the default heightmap whose
  middle block is the default heightmap itself, seen from the default scene's eye under the
  default scene's light (the TERRAIN_TEST_DEFAULT_START_VIEW and TERRAIN_TEST_DEFAULT_LIGHT hooks
  of src/app/test_hooks.h) with one pixel of error at most, shows once its pages are made the
  default scene's first frame: over the pixels that are terrain in both, below the overlay, the
  mean RGB difference stays within a few levels of 255, once the frames that drew the whole-map
  texture (the TERRAIN_TEST_PAGE_LINES hook) have given way to every chunk on its own page.
- The same in a full-screen mode's new context (F1), and back in the window (F4).

The map is 4096 samples a side, its middle copy at sample 1920, half a tile from a whole number
of tiles: the tiles line up with the default scene's only because every map's tiles lie in the
world where the default map's do. 512 in the sanitizer build (its middle copy at 128, half a tile
off too)."""

import os
import time

import viewer
from large_maps import write_mirrored_map

CLEAR_COLOUR = "1 0 1"
CLEAR_RGB = (255, 0, 255)
OVERLAY_ROWS = 160   # the overlay's lines and a named map's band over them
MAP_NAME = "mirrored.tga"
# Levels of 255: measured 0.8 with the pages; the stretched whole-map texture is about 10 off.
MOST_DIFFERENCE = 2.0


def is_terrain(pixel):
    r, g, b = pixel
    background = abs(r - 255) <= 8 and g <= 8 and abs(b - 255) <= 8
    water = b > r + 30 and b > g + 10
    return not background and not water and max(pixel) > 8


def mean_difference(a, b):
    """Mean absolute RGB difference over the pixels that are terrain in both, below the overlay."""
    total = count = 0
    for y in range(OVERLAY_ROWS, min(a.height, b.height)):
        for x in range(min(a.width, b.width)):
            p, q = a.pixel(x, y), b.pixel(x, y)
            if is_terrain(p) and is_terrain(q):
                total += abs(p[0] - q[0]) + abs(p[1] - q[1]) + abs(p[2] - q[2])
                count += 1
    assert count > a.width * a.height // 4, "too few terrain pixels in both: %d" % count
    return total / (3.0 * count)


def crop(image, width, height):
    stride = image.width * 3
    rows = [image.rgb[y * stride:y * stride + width * 3] for y in range(height)]
    return viewer.Image(width, height, b"".join(rows))


class SamePictureAsTheDefaultScene(viewer.ViewerTestCase):
    """F1 needs Xorg's dummy driver (Xvfb has no game modes)."""

    SERVER_KIND = "xorg"

    def default_frame(self):
        app = viewer.Viewer(self.server, name="pages-default", env={"TERRAIN_TEST_CLEAR_COLOUR": CLEAR_COLOUR})
        self._viewers.append(app)
        app.start()
        app.wait_drawn(timeout=120)
        time.sleep(0.5)
        image = app.capture(name="pages-default-scene")
        app.stop()
        return image

    def converges(self, app, reference, shoot, what):
        """Waits for the pages to be made: the frame's difference from the reference falls to
        the bound (it only falls as pages replace their ancestors)."""
        seen = []

        def close_enough():
            if not app.running():
                raise AssertionError("viewer ended" + app.diagnostics())
            seen.append(mean_difference(shoot(), reference))
            return seen[-1] <= MOST_DIFFERENCE
        try:
            viewer.wait_until(close_enough, viewer.seconds(90), 0.5, what)
        except AssertionError:
            self.fail("%s: mean RGB difference %s, more than %.1f%s"
                      % (what, ["%.2f" % d for d in seen[-5:]], MOST_DIFFERENCE, app.diagnostics()))
        print("%s: mean RGB difference %.2f" % (what, seen[-1]))
        return seen

    def test_pages_give_the_default_scenes_picture_in_the_window_and_in_full_screen(self):
        reference = self.default_frame()
        side = 512 if viewer.sanitized_build() else 4096
        app = viewer.Viewer(self.server, name="pages-mirrored", args=[MAP_NAME, "--max-pixel-error", "1"],
                            env={"TERRAIN_TEST_CLEAR_COLOUR": CLEAR_COLOUR, "TERRAIN_TEST_DEFAULT_START_VIEW": "1",
                                 "TERRAIN_TEST_DEFAULT_LIGHT": "1", "TERRAIN_TEST_PAGE_LINES": "1"})
        self._viewers.append(app)
        write_mirrored_map(app.path(MAP_NAME), os.path.join(app.workdir, "heightmap", "Four Big Mountains.tga"), side)
        app.start()
        app.wait_drawn(timeout=180)

        self.converges(app, reference, lambda: app.capture(name="pages-window"), "the window")
        # The first frames drew the whole-map texture, the latest chunks on pages (the far ones
        # may still wait on coarser pages for theirs): the pages brought the detail.
        lines = [line.split() for line in app.stdout().splitlines() if line.startswith("pages ")]
        self.assertTrue(lines, "no page lines" + app.diagnostics())
        self.assertGreater(int(lines[0][3]), 0, "the first frame had pages already: %s" % lines[0])
        exact, _, whole_map = (int(n) for n in lines[-1][1:4])
        self.assertEqual(whole_map, 0, "the latest frame: %s" % lines[-1])
        self.assertGreater(exact, 0, "the latest frame: %s" % lines[-1])

        # A full-screen mode: a new context, its textures uploaded again from the kept pages.
        app.key("F1")
        viewer.wait_until(lambda: app.other_top_windows(), viewer.seconds(30), 0.2, "the full-screen window")
        time.sleep(0.5)
        self.converges(app, reference, lambda: crop(app.capture(root=True, name="pages-full-screen"), 640, 480),
                       "full screen")

        app.key("F4")
        viewer.wait_until(lambda: not app.other_top_windows(), viewer.seconds(20), 0.1, "the full-screen window to go")
        time.sleep(0.5)
        self.converges(app, reference, lambda: app.capture(name="pages-back-in-window"), "back in the window")
        app.key("Escape")
        self.assertEqual(app.wait_exit(20), 0, app.diagnostics())


if __name__ == "__main__":
    viewer.main()
