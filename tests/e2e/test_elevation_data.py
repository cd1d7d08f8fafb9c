"""Elevation data through the real viewer: a UTM GeoTIFF and an SRTM tile, written by GDAL from the
default heightmap's generator (build/elevation-fixture), open at true scale with their map line,
draw a lit, textured landscape, and quit cleanly; refused elevation files give one line and 255
before any window. GDAL is mapped only once an elevation file is read: the default scene never
loads the elevation data module, and a program without it refuses elevation files alone."""

import os
import re
import resource
import shutil
import subprocess
import tempfile

import badfiles
import viewer
from viewer import IMG_RAW_BYTES, TEXTURE_LINE, ViewerTestCase

MODULE = "heightmapped-terrain-gdal.so"
TERRAIN_SCALE = re.compile(r"^terrainScale:: (-?\d+\.\d{6} ){5}-?\d+\.\d{6}$")


def mapped_files(run):
    """The file names the running viewer has mapped (its libraries and modules among them)."""
    with open("/proc/%d/maps" % run.process.pid) as f:
        return {os.path.basename(line.split(None, 5)[5].strip()) for line in f if len(line.split(None, 5)) == 6}


def make_fixture(kind, path):
    tool = os.path.join(viewer.build_dir(), "elevation-fixture")
    subprocess.run([tool, kind, path], check=True, timeout=viewer.seconds(60))


class ElevationData(ViewerTestCase):

    def elevation_run(self, name, file_name, kind, args=()):
        run = viewer.Viewer(self.server, heightmap=False, textures=True, name=name, args=list(args) + [file_name])
        self._viewers.append(run)
        make_fixture(kind, run.path(file_name))
        return run.start()

    def look_and_quit(self, run, name):
        run.wait_drawn()
        self.assertIn(MODULE, mapped_files(run))
        run.wait_file("img.raw", IMG_RAW_BYTES)
        picture = run.capture(name=name)
        self.assertLess(picture.fraction_dark((0, 150, 640, 480)), 0.5, "the scene is black" + run.diagnostics())
        share, distinct = picture.terrain_colours((0, 150, 640, 480))
        self.assertGreater(share, 0.2, run.diagnostics())
        self.assertGreater(distinct, 10, run.diagnostics())
        run.key("Escape")
        self.assertEqual(run.wait_exit(20), 0, run.diagnostics())
        self.assertEqual(run.stderr(), "", run.diagnostics())
        return run.stdout().splitlines()

    def test_a_utm_geotiff_opens_at_true_scale(self):
        run = self.elevation_run("elevation-geotiff", "dem.tif", "geotiff")
        lines = self.look_and_quit(run, "elevation-geotiff")
        # 30 m samples; the hole of 16 samples filled; heights from -60 m, so sea level is in range.
        self.assertRegex(lines[0], r"^dem\.tif: 256 x 256 samples 30\.0 m apart, heights -\d+\.\d to \d+\.\d m, "
                                   r"16 holes filled$", run.diagnostics())
        self.assertRegex(lines[1], TERRAIN_SCALE)
        low, high = (float(v) for v in lines[1].split()[1:3])
        metres = [float(v) for v in re.findall(r"-?\d+\.\d", lines[0].split("heights")[1])[:2]]
        self.assertAlmostEqual(low, metres[0] / 30.0, delta=0.01)
        self.assertAlmostEqual(high, metres[1] / 30.0, delta=0.01)
        self.assertEqual(lines[2], TEXTURE_LINE)

    def test_an_srtm_tile_opens_warped_to_square_samples(self):
        run = self.elevation_run("elevation-hgt", "N46E007.hgt", "hgt", ["--exaggeration", "2"])
        lines = self.look_and_quit(run, "elevation-hgt")
        match = re.match(r"^N46E007\.hgt: (\d+) x (\d+) samples (\d+\.\d) m apart, heights (\d+\.\d) to (\d+\.\d) m, "
                         r"\d+ holes filled$", lines[0])
        self.assertIsNotNone(match, lines[0] + run.diagnostics())
        width, depth, spacing, lowest, highest = (float(v) for v in match.groups())
        # 64 m across and 93 m down at 46 degrees north become square samples of about 77 m: the
        # tile is narrower than it is tall.
        self.assertAlmostEqual(spacing, 77.3, delta=1.0)
        self.assertLess(width, depth)
        low, high = (float(v) for v in lines[1].split()[1:3])
        self.assertAlmostEqual(high, 2 * highest / spacing, delta=0.05)
        self.assertAlmostEqual(low, 2 * lowest / spacing, delta=0.05)

    def test_refused_elevation_files_give_one_line_and_255(self):
        workdir = tempfile.mkdtemp(prefix="terrain-e2e-elevation-")
        self.addCleanup(shutil.rmtree, workdir, True)
        make_fixture("geotiff", os.path.join(workdir, "dem.tif"))
        with open(os.path.join(workdir, "dem.tif"), "rb") as f:
            tiff = f.read()
        files = {
            "cut.tif": tiff[:len(tiff) // 3],
            "shapes.geojson": b'{"type":"FeatureCollection","features":[{"type":"Feature","properties":{},'
                              b'"geometry":{"type":"Point","coordinates":[7.0,46.0]}}]}',
            "empty.asc": b"ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -9999\n"
                         b"-9999 -9999 -9999\n-9999 -9999 -9999\n",
        }
        reasons = {"shapes.geojson": "no raster band in the file", "empty.asc": "no heights in the file"}
        # Refused before the toolkit starts: the same with the X server and with no display.
        without_display = {k: v for k, v in self.server.env().items() if k != "DISPLAY"}
        for name, content in files.items():
            with open(os.path.join(workdir, name), "wb") as f:
                f.write(content)
            for display, env in (("display", self.server.env()), ("no display", without_display)):
                with self.subTest(file=name, display=display):
                    result = subprocess.run([os.path.join(viewer.build_dir(), "terrain-viewer"), name], cwd=workdir,
                                            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                            stderr=subprocess.PIPE, timeout=viewer.seconds(60))
                    err = result.stderr.decode(errors="replace")
                    self.assertEqual(result.returncode, 255, err)
                    self.assertEqual(result.stdout, b"")
                    self.assertEqual(len(err.splitlines()), 1, err)
                    prefix = "terrain-viewer: cannot read heightmap '%s': " % name
                    self.assertTrue(err.startswith(prefix), err)
                    if name in reasons:
                        self.assertEqual(err.rstrip("\n"), prefix + reasons[name])
                    else:
                        self.assertGreater(len(err) - len(prefix), 10, err)

    def test_the_default_scene_maps_neither_gdal_nor_the_module(self):
        run = self.start_viewer()
        run.wait_drawn()
        mapped = mapped_files(run)
        self.assertEqual([name for name in mapped if "gdal" in name], [], run.diagnostics())
        run.key("Escape")
        self.assertEqual(run.wait_exit(20), 0, run.diagnostics())

    def test_programs_without_the_module_refuse_elevation_files_and_read_png_and_tga(self):
        # Copies of the programs in a folder of their own: no module beside them nor in
        # ../lib/heightmapped-terrain/, so none is found whatever the environment says.
        workdir = tempfile.mkdtemp(prefix="terrain-e2e-no-module-")
        self.addCleanup(shutil.rmtree, workdir, True)
        programs = os.path.join(workdir, "bin")
        os.mkdir(programs)
        for program in ("terrain-viewer", "terrain-texgen"):
            shutil.copy2(os.path.join(viewer.build_dir(), program), programs)
        make_fixture("geotiff", os.path.join(workdir, "dem.tif"))
        shutil.copy2(os.path.join(viewer.build_dir(), "heightmap", "Four Big Mountains.tga"),
                     os.path.join(workdir, "map.tga"))
        with open(os.path.join(workdir, "map.png"), "wb") as f:
            f.write(badfiles.png_grey([[0, 20, 40, 60], [80, 100, 120, 140], [160, 180, 200, 220]]))
        # The build folder, which holds the module, on the library path changes nothing.
        env = dict(self.server.env(), LD_LIBRARY_PATH=viewer.build_dir())
        # Each program's status for a map it cannot read: the viewer's 255, terrain-texgen's 1.
        for program, arguments, status in (("terrain-viewer", ["dem.tif"], 255),
                                           ("terrain-texgen", ["dem.tif", "out.raw"], 1)):
            with self.subTest(program=program):
                result = subprocess.run([os.path.join(programs, program)] + arguments,
                                        cwd=workdir, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, timeout=viewer.seconds(60))
                err = result.stderr.decode(errors="replace")
                self.assertEqual(result.returncode, status, err)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertRegex(err, r"^%s: cannot read heightmap 'dem\.tif': elevation data support is not "
                                      r"installed \(.*%s.*\)$" % (program, re.escape(MODULE)))
        for name in ("map.tga", "map.png"):
            with self.subTest(file=name):
                result = subprocess.run([os.path.join(programs, "terrain-texgen"), name, "out.raw"], cwd=workdir,
                                        env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, timeout=viewer.seconds(120))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(os.path.getsize(os.path.join(workdir, "out.raw")), IMG_RAW_BYTES)

    def test_an_elevation_map_the_window_would_not_fit_beside_is_refused_before_it(self):
        # The memory check counts an elevation map like any other: with the address space held to
        # 512 MiB the map loads (its map line and rescale are printed), but the window, the texture
        # and the driver's share would not fit. The sanitizer runtime reserves far more address
        # space than that, so there the case cannot be made.
        if viewer.sanitized_build():
            return
        workdir = tempfile.mkdtemp(prefix="terrain-e2e-elevation-memory-")
        self.addCleanup(shutil.rmtree, workdir, True)
        make_fixture("geotiff", os.path.join(workdir, "dem.tif"))

        def limit_address_space():
            resource.setrlimit(resource.RLIMIT_AS, (512 << 20, 512 << 20))
        result = subprocess.run([os.path.join(viewer.build_dir(), "terrain-viewer"), "dem.tif"], cwd=workdir,
                                env=self.server.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=limit_address_space,
                                timeout=viewer.seconds(60))
        out = result.stdout.decode(errors="replace")
        self.assertEqual(result.returncode, 255, result.stderr)
        self.assertEqual(result.stderr.decode(), "terrain-viewer: cannot read heightmap 'dem.tif': out of memory\n")
        self.assertTrue(out.startswith("dem.tif: 256 x 256 samples 30.0 m apart"), out)
        self.assertNotIn(TEXTURE_LINE, out)   # no scene set-up: no window was made


if __name__ == "__main__":
    viewer.main()
