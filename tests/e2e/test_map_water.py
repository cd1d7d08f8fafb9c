"""A named map's water seen from above through the real viewer: the eye climbs over a 1024 x 1024
map and looks straight down; the sheet shows over the lowlands (the picture differs from the
same view with --no-water) and its ripples move the shore. The pictures are kept in the
artifacts folder (map-water-*.png) to be looked at: one sheet with the image running on across
it, no mosaic of cells and no rings."""

import time

import viewer
import badfiles
from viewer import ViewerTestCase

SIZE = 1024
# Rows the overlay's text and band take at the top: its cyan letters pass for water's blue.
OVERLAY_ROWS = 170


def water_share(image):
    """The share of pixels below the overlay that the water image's blues cover."""
    box = (0, OVERLAY_ROWS, image.width, image.height)
    blue = sum(1 for _, _, (r, g, b) in image.pixels(box) if b > r + 40 and b > g + 10)
    return blue / float(image.width * (image.height - OVERLAY_ROWS))


class MapWaterFromAbove(ViewerTestCase):

    def view_from_above(self, name, args):
        run = viewer.Viewer(self.server, heightmap=False, textures=True, name=name,
                            args=args + ["--height-range", "0", "100", "map.png"])
        self._viewers.append(run)
        with open(run.path("map.png"), "wb") as f:
            f.write(badfiles.png_grey(badfiles.mountain_heights(SIZE, SIZE)))
        run.start().wait_drawn()
        # Straight up, a climb of some 60 to 200 units (one per frame), then straight down:
        # 0.001 radians per pixel dragged, the pitch stopping at 1.57 either way.
        for _ in range(4):
            run.drag((320, 440), (320, 40))
        run.hold("Up", 1.0)
        for _ in range(8):
            run.drag((320, 40), (320, 440))
        time.sleep(0.5)
        return run

    def quit(self, run):
        run.key("Escape")
        self.assertEqual(run.wait_exit(10), 0, run.diagnostics())

    def test_the_sheet_from_above(self):
        run = self.view_from_above("map-water", ["--water-level", "0.55"])
        first = run.capture(name="map-water-from-above")
        # The ripples raise and lower the sheet against the shore: some later frame differs
        # (however slowly frames come, as under the sanitizers).
        moved = []

        def shore_moved():
            later = run.capture()
            moved.append(first.differing_fraction(later, threshold=8))
            return moved[-1] > 0.0
        viewer.wait_until(shore_moved, viewer.seconds(20), 0.5, "the shore to move" + run.diagnostics())
        self.quit(run)
        dry = self.view_from_above("map-no-water", ["--no-water"])
        without = dry.capture(name="map-water-none")
        self.quit(dry)
        self.assertGreater(water_share(first), 0.1, "little water in view" + run.diagnostics())
        self.assertLess(water_share(without), 0.01)
        self.assertGreater(first.differing_fraction(without), 0.1)
        print("\nwater share %.3f, against none %.3f, shore moved %s"
              % (water_share(first), first.differing_fraction(without), ["%.4f" % m for m in moved]))


if __name__ == "__main__":
    viewer.main()
