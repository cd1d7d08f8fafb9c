"""Tile images a user may remove or spoil, through the whole viewer. A missing tile leaves its
layers in their flat colour silently; a tile that exists but is refused gives one
"Error: ..." line per load and the flat colour; the water image missing or refused leaves
the water untextured. In every case the viewer draws, runs and exits 0 on Esc."""

import os
import time

import viewer
import badfiles
from badfiles import TILE_LOADS_PER_SETUP, WATER_NAME, tile_path
from checked_viewer import CheckedTestCase, digest, texgen_digest
from viewer import IMG_RAW_BYTES

# The start window below the overlay's text.
SCENE = (0, 150, 640, 480)
SCENE_PIXELS = 640 * 330


class TileFaults(CheckedTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.default_texture = texgen_digest({})
        # The texture with a tile's layers in their flat colour: the tile is simply absent.
        cls.flat_texture = {name: texgen_digest({tile_path(name): None})
                            for name in badfiles.TILE_NAMES}

    def run_viewer(self, name, files):
        """Starts, waits for a drawn frame and the texture file, then Esc: returns the run."""
        run = self.start_checked(name=name, files=files)
        run.wait_drawn()
        run.wait_file("img.raw", IMG_RAW_BYTES, timeout=30)
        time.sleep(0.5)  # a few frames more
        picture = run.capture(name=name)
        self.assertLess(picture.fraction_dark(SCENE), 0.9, "the scene is black" + run.diagnostics())
        run.last_picture = picture
        run.key("Escape")
        run.finish(0)
        return run

    def test_1_a_missing_tile_gives_its_flat_colour_silently(self):
        for tile in badfiles.TILE_NAMES:
            with self.subTest(tile=tile):
                self.assertNotEqual(self.flat_texture[tile], self.default_texture,
                                    "the %s tile does not show in the default texture" % tile)
                run = self.run_viewer("tile-missing-" + tile, {tile_path(tile): None})
                self.assertEqual(run.stderr(), "", run.diagnostics())
                self.assertEqual(digest(run.path("img.raw")), self.flat_texture[tile],
                                 "the layers of a missing %s tile are not in their flat colour"
                                 % tile)
                run.stop()

    def test_2_a_refused_tile_says_so_and_gives_its_flat_colour(self):
        refused = badfiles.bad_tiles()
        # Every tile with a corrupt file and with a refused header; the other refusals on one.
        cases = [(tile, kind) for tile in badfiles.TILE_NAMES
                 for kind in ("cut-in-pixels", "v4-header")]
        cases += [("rock", kind) for kind in refused if kind not in ("cut-in-pixels", "v4-header")]
        for tile, kind in cases:
            content, message = refused[kind]
            path = tile_path(tile)
            expected = "Error: " + (message % path if "%s" in message else message)
            with self.subTest(tile=tile, fault=kind):
                run = self.run_viewer("tile-%s-%s" % (kind, tile), {path: content})
                self.assertEqual(run.stderr().splitlines(),
                                 [expected] * TILE_LOADS_PER_SETUP[tile], run.diagnostics())
                self.assertEqual(digest(run.path("img.raw")), self.flat_texture[tile],
                                 "a refused %s tile did not leave the flat colour" % tile)
                run.stop()

    def test_3_without_a_usable_water_image_the_water_is_untextured(self):
        # Untextured, unlit, the water sheet is one flat colour (white, the current colour)
        # filling a band of the start view; textured it has no large area of plain white.
        cases = {
            "default": (badfiles.DEFAULT, [], False),
            "missing": (None, [], True),
            "refused": (badfiles.bmp24(16, 16, (0, 0, 255), info_header_size=124),
                        ["Error: Unknown DIB file format."], True),
            "fifo": ("fifo", ["Error: Failed to open DIB file %s." % WATER_NAME], True),
        }
        for kind, (content, lines, untextured) in cases.items():
            with self.subTest(water=kind):
                files = {} if content is badfiles.DEFAULT else {WATER_NAME: content}
                run = self.run_viewer("water-" + kind, files)
                self.assertEqual(run.stderr().splitlines(), lines, run.diagnostics())
                white = run.last_picture.count((255, 255, 255), 0, SCENE) / SCENE_PIXELS
                print("\nwater %s: %.1f%% of the scene plain white" % (kind, 100 * white))
                if untextured:
                    self.assertGreater(white, 0.05, "no untextured water sheet in view")
                else:
                    self.assertLess(white, 0.01, "plain white area with the water textured")
                # The terrain texture does not depend on the water image.
                self.assertEqual(digest(run.path("img.raw")), self.default_texture)
                run.stop()

if __name__ == "__main__":
    viewer.main()
