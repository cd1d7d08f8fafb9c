"""Named heightmaps drawn in chunks with levels of detail, from outside: the real viewer on a
large map, against a clear colour the terrain never has (the TERRAIN_TEST_CLEAR_COLOUR hook of
src/app/test_hooks.h).

- No cracks: looking down across many chunk borders from several eye positions, reached with
  the real mouse and arrow keys, no pixel of the clear colour lies inside the terrain's
  silhouette.
- The same picture: from the start-up eye, the named map's first frame leaves as much of the
  screen to the background as the single display list does for the same map (the default
  scene, given the map as its own heightmap), and both print the same triangle line.
- Display modes: a full-screen mode draws the chunks with a texture of its own context.
- A map whose heights load but whose chunks the memory cannot hold is refused with the loader's
  out-of-memory line and status 255, before any window opens.
- A map whose field and chunks fit but whose window and rendering context would not is refused
  the same way, before the window, instead of running out inside the GL driver.

- The largest named map, 16384 x 16384 16-bit samples of noise, draws its first frame with a
  peak resident memory of at most 24 bytes a sample (plain build only).

The plain build uses maps of 2048 and 1024 samples a side; the sanitizer build, several times
slower, a small one of 300 (still 5 x 5 chunks)."""

import os
import resource
import struct
import subprocess
import tempfile
import time

import viewer
from large_maps import write_mountain_map
from viewer import OVERLAY_RGB, TEXTURE_LINE

CLEAR_COLOUR = "1 0 1"
CLEAR_RGB = (255, 0, 255)   # magenta: no layer, tint, water or overlay colour comes near it
TOLERANCE = 8
# The overlay's nine lines (a game mode's status line is the longest) and, over a named map, the
# speed and position line below them, on the band behind them all.
OVERLAY = (0, 0, 560, 160)
MAP_NAME = "mountains.tga"


def map_side(large):
    return 300 if viewer.sanitized_build() else large


def triangle_line(side):
    """What the single list prints for a side x side map."""
    return "%d triangles created" % (2 * side + 4 + 2 * side * (side - 1))


def is_clear(pixel):
    return all(abs(c - k) <= TOLERANCE for c, k in zip(pixel, CLEAR_RGB))


def in_overlay(x, y):
    return OVERLAY[0] <= x < OVERLAY[2] and OVERLAY[1] <= y < OVERLAY[3]


def background_pixels(image):
    """Pixels of the clear colour, the overlay left out."""
    return sum(1 for x, y, pixel in image.pixels() if is_clear(pixel) and not in_overlay(x, y))


def terrain_share(image, box):
    """Share of the box's pixels that show something: neither the clear colour nor black."""
    pixels = [pixel for _, _, pixel in image.pixels(box)]
    return sum(1 for p in pixels if not is_clear(p) and max(p) > 8) / len(pixels)


def crop(image, width, height):
    """The top-left width x height pixels (a full-screen window on the larger screen)."""
    stride = image.width * 3
    rows = [image.rgb[y * stride:y * stride + width * 3] for y in range(height)]
    return viewer.Image(width, height, b"".join(rows))


def uncovered_pixels(image):
    """Clear-colour pixels inside the terrain's silhouette: below the topmost terrain pixel of
    their column. Seen from above a height field, every line of sight that passes below some
    point of the terrain meets the terrain, so below that pixel nothing may be background."""
    found = []
    for x in range(image.width):
        covered = False
        for y in range(image.height):
            if in_overlay(x, y):
                continue
            clear = is_clear(image.pixel(x, y))
            if covered and clear:
                found.append((x, y))
            covered = covered or not clear
    return found


class NamedMapRun:
    """Helpers for a test class: a viewer on a freshly written mountain map."""

    def start_on_map(self, side, default_scene=False, extra_args=()):
        """Starts the viewer with the side x side map named on its command line, or, with
        default_scene, with no argument and the map as the default scene's heightmap. The
        clear-colour hook is on in both, and a named map starts at the default scene's eye, so that
        both show the same view."""
        args = [] if default_scene else [MAP_NAME] + list(extra_args)
        app = viewer.Viewer(self.server, name="large-map", args=args,
                            env={"TERRAIN_TEST_CLEAR_COLOUR": CLEAR_COLOUR, "TERRAIN_TEST_DEFAULT_START_VIEW": "1"})
        self._viewers.append(app)
        path = (os.path.join(app.workdir, "heightmap", "Four Big Mountains.tga") if default_scene
                else app.path(MAP_NAME))
        write_mountain_map(path, side)
        app.start()
        app.wait_drawn(timeout=180)
        time.sleep(0.5)
        return app

    def assert_no_cracks(self, image, what):
        holes = uncovered_pixels(image)
        self.assertEqual(holes[:20], [], "%s: %d background pixels inside the terrain%s"
                         % (what, len(holes), self.app.diagnostics()))


class NoCracks(NamedMapRun, viewer.ViewerTestCase):

    def test_no_background_inside_the_terrain_looking_down_across_chunk_borders(self):
        side = map_side(2048)
        self.app = self.start_on_map(side)
        self.assertEqual(self.app.count(triangle_line(side)), 1, self.app.diagnostics())

        # The start-up view has the sky above the far edge: the hook is in force.
        start = self.app.capture(name="large-map-start")
        self.assertGreater(background_pixels(start), start.width * start.height // 20,
                           "no clear-colour background at start-up" + self.app.diagnostics())
        with self.subTest(view="start-up"):
            self.assert_no_cracks(start, "start-up view")

        # Look down 0.9 radians in three drags, then back away: moving backwards along a view
        # that looks down climbs, so the eye rises over the map and keeps looking down on it.
        for _ in range(3):
            self.app.drag((320, 90), (320, 390))
        views = [("down-near", lambda: self.app.hold("Down", 0.8)),
                 ("down-higher", lambda: self.app.hold("Down", 1.5)),
                 ("down-turned", lambda: self.app.hold("Right", 1.0)),
                 ("oblique", lambda: self.app.drag((320, 390), (320, 90))),
                 ("oblique-turned", lambda: self.app.hold("Left", 1.5))]
        for name, step in views:
            with self.subTest(view=name):
                step()
                time.sleep(0.4)
                image = self.app.capture(name="large-map-" + name)
                share = terrain_share(image, (0, 150, image.width, image.height))
                self.assertGreater(share, 0.5, "%s: the view does not show the terrain%s"
                                   % (name, self.app.diagnostics()))
                self.assert_no_cracks(image, name)


class SamePicture(NamedMapRun, viewer.ViewerTestCase):

    def test_first_frame_covers_the_screen_as_the_single_list_does(self):
        # 1024 a side: from the start-up eye the whole map lies within the default scene's far
        # plane of 1000, so the single list shows all that the chunks show.
        side = map_side(1024)
        counts = {}
        for default_scene in (True, False):
            self.app = self.start_on_map(side, default_scene=default_scene)
            label = "single-list" if default_scene else "chunked"
            image = self.app.capture(name="same-picture-" + label)
            counts[label] = background_pixels(image)
            self.assertEqual(self.app.count(triangle_line(side)), 1, self.app.diagnostics())
            self.app.key("Escape")
            self.assertEqual(self.app.wait_exit(20), 0, self.app.diagnostics())
        frame = 640 * 480
        self.assertGreater(counts["single-list"], frame // 20, "no background to compare")
        # Within a pixel of error per chunk level, the silhouettes are the same: a few percent.
        self.assertLess(abs(counts["chunked"] - counts["single-list"]),
                        max(0.03 * counts["single-list"], 0.005 * frame),
                        "background pixels: single list %(single-list)d, chunks %(chunked)d"
                        % counts)


class FullScreenChunks(NamedMapRun, viewer.ViewerTestCase):
    """Game modes need Xorg's dummy driver (Xvfb has none)."""

    SERVER_KIND = "xorg"

    def test_game_mode_draws_the_chunks_with_its_own_texture(self):
        side = map_side(1024)
        self.app = self.start_on_map(side)
        line = triangle_line(side)
        self.app.key("F1")
        # The scene set-up in the new context: the texture again, the triangle line again.
        self.app.wait_stdout(line, 2, timeout=90)
        self.assertEqual(self.app.count(TEXTURE_LINE), 2, self.app.diagnostics())

        def full_screen_frame():
            if not self.app.running():
                raise AssertionError("viewer ended in the game mode" + self.app.diagnostics())
            image = self.app.capture(root=True)
            return image if image.count(OVERLAY_RGB, 3, (30, 0, 200, 20)) > 100 else None
        viewer.wait_until(full_screen_frame, viewer.seconds(30), 0.3, "a full-screen frame")
        time.sleep(0.5)
        shot = crop(self.app.capture(root=True, name="large-map-game-mode"), 640, 480)
        self.assertGreater(terrain_share(shot, (0, 150, 640, 480)), 0.3,
                           "no terrain in the game mode" + self.app.diagnostics())
        # Textured: many colours, not the grey of a terrain lit without its texture.
        self.assertGreaterEqual(shot.terrain_colours((0, 150, 640, 480))[1], 12)
        self.assertGreater(background_pixels(shot), 0, "the hook's clear colour in the new context")
        self.assert_no_cracks(shot, "game mode")

        self.app.key("F4")
        viewer.wait_until(lambda: not self.app.other_top_windows(), viewer.seconds(20), 0.1,
                          "the full-screen window to go")
        time.sleep(0.5)
        back = self.app.capture(name="large-map-back-in-window")
        self.assertGreater(terrain_share(back, (0, 150, 640, 480)), 0.3,
                           "no terrain back in the window" + self.app.diagnostics())
        self.app.key("Escape")
        self.assertEqual(self.app.wait_exit(20), 0, self.app.diagnostics())


class ChunksOutOfMemory(viewer.ViewerTestCase):

    def test_chunks_that_memory_cannot_hold_give_one_line_and_status_255(self):
        # A flat 4096 x 4096 map under a 700 MiB address space: its heights and normals (268 MB)
        # load, its chunks at every level (over 800 MB more) cannot be had. The sanitizer runtime
        # reserves far more address space than that, so there the case cannot be made.
        if viewer.sanitized_build():
            return
        side = 4096
        app = viewer.Viewer(self.server, name="chunks-out-of-memory")
        self._viewers.append(app)
        with open(app.path(MAP_NAME), "wb") as f:
            f.write(struct.pack("<BBBHHBHHHHBB", 0, 0, 3, 0, 0, 0, 0, 0, side, side, 8, 0))
            f.write(bytes(side * side))

        def limit_address_space():
            resource.setrlimit(resource.RLIMIT_AS, (700 << 20, 700 << 20))
        result = subprocess.run([app.binary, MAP_NAME], cwd=app.workdir, env=self.server.env(),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=limit_address_space,
                                timeout=viewer.seconds(60))
        out, err = result.stdout.decode(), result.stderr.decode()
        # The rescale's line: the field itself did load, so the refusal is the chunks'.
        self.assertIn("terrainScale:: ", out, err)
        self.assertEqual(result.returncode, 255, err)
        self.assertEqual(err, "terrain-viewer: cannot read heightmap '%s': out of memory\n" % MAP_NAME)
        self.assertNotIn(TEXTURE_LINE, out)



class SceneBeyondTheAddressSpace(viewer.ViewerTestCase):

    def run_limited(self, app, limit):
        """(status, stdout, stderr) of the viewer on the map with the address space held to limit
        bytes, ended (by its pid) once it has drawn for a moment."""
        def limit_address_space():
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        process = subprocess.Popen([app.binary, MAP_NAME], cwd=app.workdir, env=self.server.env(),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, preexec_fn=limit_address_space)
        try:
            out, err = process.communicate(timeout=viewer.seconds(20))
        except subprocess.TimeoutExpired:
            process.kill()
            out, err = process.communicate()
        return process.returncode, out.decode(), err.decode()

    def mapped_bytes_when_drawing(self, app):
        """VmSize of the viewer on the map, unconstrained, once its first frame is drawn: what
        the whole run takes, the window and the driver's share included."""
        process = subprocess.Popen([app.binary, MAP_NAME], cwd=app.workdir, env=self.server.env(),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            deadline = time.time() + viewer.seconds(60)
            while not os.path.exists(app.path("img.raw")) and time.time() < deadline:
                self.assertIsNone(process.poll(), "the viewer ended on a map that fits")
                time.sleep(0.1)
            time.sleep(2)   # the first frames
            with open("/proc/%d/status" % process.pid) as f:
                size = [line for line in f if line.startswith("VmSize:")][0]
            return int(size.split()[1]) * 1024
        finally:
            process.kill()
            process.wait()
            os.remove(app.path("img.raw"))

    def test_a_scene_the_address_space_cannot_hold_is_refused_before_the_window(self):
        # A 2048 x 2048 map: its field and chunks fit anywhere here; it is the window, the
        # texture and the driver's share (hundreds of MiB, more with every rasteriser thread)
        # that a limit just below the run's own size leaves no room for. Without the check the
        # window opened and the driver ran out inside (its own "Out of memory" lines, a failed
        # context, or a crash). The sanitizer runtime reserves terabytes of address space.
        if viewer.sanitized_build():
            return
        app = viewer.Viewer(self.server, name="scene-beyond-the-address-space")
        self._viewers.append(app)
        write_mountain_map(app.path(MAP_NAME), 2048)
        needed = self.mapped_bytes_when_drawing(app)

        status, out, err = self.run_limited(app, needed - (384 << 20))
        self.assertEqual(status, 255, err)
        self.assertEqual(err, "terrain-viewer: cannot read heightmap '%s': out of memory\n" % MAP_NAME)
        self.assertIn("terrainScale:: ", out)   # the field loaded
        self.assertNotIn(TEXTURE_LINE, out)     # no scene set-up: no window was made

        # With room for what the run takes, and for the chunk and page caches (256 MiB each by
        # default) and the pages' textures in the driver (16 / 9 of their cache) to fill as a
        # flight goes on, the check lets it through.
        status, out, err = self.run_limited(app, needed + (384 << 20) + (512 << 20) + (256 << 20) * 16 // 9)
        self.assertIn(TEXTURE_LINE, out, err)
        self.assertNotIn("out of memory", err.lower())


def available_memory():
    """MemAvailable in bytes, or None when the kernel does not say."""
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) * 1024
    return None


class LargestNamedMap(viewer.ViewerTestCase):
    """The largest named map: 16384 x 16384 16-bit grey samples of fractal noise with detail at
    every sample (build/noise-map-fixture). The viewer opens it and draws its first frame, its
    peak resident memory at most 24 bytes a sample, the decode, the field, the chunks, the texture
    and the driver's share included. Plain build only: the sanitizer runtime's shadow memory
    alone would exceed the figure, and the load takes minutes there."""

    SIDE = 16384
    BYTES_PER_SAMPLE = 24
    # Address space beyond the figure, for the GL driver's reservations (hundreds of MiB and more
    # for each rasteriser thread, hardly any of it written): the limit only keeps a run that goes
    # far past the figure from taking the machine's memory before the check below can judge it.
    ADDRESS_SPACE_HEADROOM = 8 << 30

    def test_the_first_frame_within_24_bytes_a_sample(self):
        if viewer.sanitized_build():
            return
        samples = self.SIDE * self.SIDE
        budget = self.BYTES_PER_SAMPLE * samples
        available = available_memory()
        if available is not None and available < budget + (1 << 30):
            self.skipTest("%.1f GiB of memory available, the case needs %.1f"
                          % (available / 2.0 ** 30, (budget + (1 << 30)) / 2.0 ** 30))
        app = viewer.Viewer(self.server, name="largest-map")
        self._viewers.append(app)
        map_path = app.path("noise.png")
        subprocess.run([os.path.join(viewer.build_dir(), "noise-map-fixture"), map_path, str(self.SIDE),
                        str(self.SIDE)], check=True, timeout=viewer.seconds(300))

        handle, count_file = tempfile.mkstemp(prefix="terrain-frames-")
        os.write(handle, bytes(8))
        os.close(handle)
        self.addCleanup(os.remove, count_file)
        env = dict(self.server.env(), TERRAIN_FRAME_COUNT_FILE=count_file,
                   LD_PRELOAD=os.path.join(viewer.build_dir(), "libframe-counter.so"))

        def limit_address_space():
            limit = budget + self.ADDRESS_SPACE_HEADROOM
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        started = time.monotonic()
        process = subprocess.Popen([app.binary, "noise.png"], cwd=app.workdir, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, preexec_fn=limit_address_space)

        def frames():
            with open(count_file, "rb") as f:
                return struct.unpack("=Q", f.read(8))[0]

        try:
            deadline = started + viewer.seconds(180)
            while frames() == 0 and process.poll() is None and time.monotonic() < deadline:
                time.sleep(0.05)
            first_frame = time.monotonic() - started
            drawn = frames() > 0
            peak = None
            if process.poll() is None:
                with open("/proc/%d/status" % process.pid) as f:
                    peak = [int(line.split()[1]) * 1024 for line in f if line.startswith("VmHWM:")][0]
        finally:
            process.kill()
            out, err = process.communicate()
        out, err = out.decode(errors="replace"), err.decode(errors="replace")
        self.assertIn("noise.png: %d x %d samples" % (self.SIDE, self.SIDE), out, err)
        self.assertTrue(drawn, "no first frame after %.1f s%s" % (first_frame, "\n" + err[-2000:]))
        print("\nlargest named map: first frame after %.1f s, peak resident %.2f bytes a sample"
              % (first_frame, peak / samples))
        self.assertLessEqual(peak, budget, "peak resident %.2f bytes a sample" % (peak / samples))


if __name__ == "__main__":
    viewer.main()
