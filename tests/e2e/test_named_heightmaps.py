"""Named heightmaps through the real viewer: a PNG map opens and draws, with the water spread over
it; a 16-bit PNG of an 8-bit map's values x 257 gives that TGA's img.raw; an odd-size map's img.raw
is terrain-texgen's fitted texture (which tests/tools checks against the literal rule); a PNG, its
bottom-up TGA and the PNG with colour chunks give the same texture."""

import hashlib
import os
import shutil
import subprocess
import tempfile

import viewer
import badfiles
from viewer import IMG_RAW_BYTES, TEXTURE_LINE, ViewerTestCase


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def texgen_digests(files):
    """{name: digest of terrain-texgen's texture} for heightmap files {name: bytes}, each run from a
    folder without textures/ (the tiles then come from the build tree)."""
    workdir = tempfile.mkdtemp(prefix="terrain-e2e-texgen-")
    try:
        digests = {}
        for name, content in files.items():
            with open(os.path.join(workdir, name), "wb") as f:
                f.write(content)
            result = subprocess.run([os.path.join(viewer.build_dir(), "terrain-texgen"), name, name + ".raw"],
                                    cwd=workdir, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    timeout=viewer.seconds(120))
            if result.returncode != 0:
                raise AssertionError("terrain-texgen %s failed: %s" % (name, result.stderr.decode(errors="replace")))
            digests[name] = digest(os.path.join(workdir, name + ".raw"))
        return digests
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def default_heightmap_rows():
    """The build's default heightmap (256 x 256, 8-bit, bottom row first) as rows of bytes."""
    with open(os.path.join(viewer.build_dir(), badfiles.HEIGHTMAP_NAME), "rb") as f:
        pixels = f.read()[18:]
    return [list(pixels[row * 256:(row + 1) * 256]) for row in range(256)]


def triangle_line(width, depth):
    return "%d triangles created" % (2 * depth + 4 + 2 * width * (depth - 1))


class NamedHeightmaps(ViewerTestCase):

    def named_run(self, name, files, args):
        """A viewer started on files {name: bytes} in a working directory without the default data."""
        run = viewer.Viewer(self.server, heightmap=False, textures=False, name=name, args=args)
        self._viewers.append(run)
        for file_name, content in files.items():
            with open(run.path(file_name), "wb") as f:
                f.write(content)
        return run.start()

    def finish(self, run):
        run.key("Escape")
        self.assertEqual(run.wait_exit(10), 0, run.diagnostics())
        self.assertEqual(run.stderr(), "", run.diagnostics())

    def test_a_png_map_opens_and_draws_with_its_water(self):
        # The default map as a 16-bit PNG: the eye starts by the lake, so the water is in view.
        png16 = badfiles.png_grey(default_heightmap_rows(), depth=16, scale=257)
        pictures = {}
        for name, args in (("water", ["map.png"]), ("no-water", ["--no-water", "map.png"])):
            run = self.named_run("named-png-" + name, {"map.png": png16}, args)
            run.wait_drawn()
            run.wait_stdout(triangle_line(256, 256))
            picture = run.capture(name="named-png-" + name)
            self.assertLess(picture.fraction_dark((0, 150, 640, 480)), 0.5, "the scene is black" + run.diagnostics())
            share, distinct = picture.terrain_colours((0, 150, 640, 480))
            self.assertGreater(share, 0.2, run.diagnostics())
            self.assertGreater(distinct, 10, run.diagnostics())
            lines = run.stdout().splitlines()
            self.assertEqual(lines[:3], ["map.png: 256 x 256 samples",
                                         "terrainScale:: 0.000000 40.000000 0.000000 1.000000 40.000000 0.498039",
                                         TEXTURE_LINE])
            pictures[name] = picture
            self.finish(run)
        # The sheet lies over the lake in front of the eye: leaving it out changes the view.
        self.assertGreater(pictures["water"].differing_fraction(pictures["no-water"], (0, 150, 640, 480)), 0.05)

    def test_16_bit_png_of_an_8_bit_map_gives_the_tgas_img_raw(self):
        rows = badfiles.mountain_heights()
        files = {"map.tga": badfiles.heightmap_8bit(rows),
                 "map.png": badfiles.png_grey(rows, depth=16, scale=257)}
        digests = {}
        for name in files:
            run = self.named_run("named-" + name, {name: files[name]}, [name])
            run.wait_drawn()
            digests[name] = digest(run.wait_file("img.raw", IMG_RAW_BYTES))
            self.finish(run)
        self.assertEqual(digests["map.png"], digests["map.tga"])

    def test_an_odd_size_map_gets_the_fitted_texture(self):
        rows = badfiles.mountain_heights(200, 120)
        png = badfiles.png_grey(rows)
        run = self.named_run("named-200x120", {"odd.png": png}, ["odd.png"])
        run.wait_drawn()
        run.wait_stdout(triangle_line(200, 120))
        got = digest(run.wait_file("img.raw", IMG_RAW_BYTES))
        run.capture(name="named-200x120")
        self.finish(run)
        self.assertEqual(got, texgen_digests({"odd.png": png})["odd.png"])

    def test_same_picture_same_texture_whatever_the_file(self):
        rows = badfiles.mountain_heights(200, 120)
        digests = texgen_digests({
            "grey.png": badfiles.png_grey(rows),
            "bottom-up.tga": badfiles.heightmap_8bit(rows),
            "top-down.tga": badfiles.heightmap_top_left(rows),
            "colour-chunks.png": badfiles.png_grey(rows, extra_chunks=badfiles.COLOUR_CHUNKS),
            "sixteen.png": badfiles.png_grey(rows, depth=16, scale=257),
        })
        self.assertEqual(len(set(digests.values())), 1, digests)
        # A different picture does give another texture: the comparison can fail.
        flipped = texgen_digests({"flipped.png": badfiles.png_grey(list(reversed(rows)))})
        self.assertNotEqual(flipped["flipped.png"], digests["grey.png"])


if __name__ == "__main__":
    viewer.main()
