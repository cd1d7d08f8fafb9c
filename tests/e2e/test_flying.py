"""Flying over a named heightmap with real keys: the start view clears every sample (an
exaggerated height range, water half way up), the camera moves the same distance a second at two
frame rates, Shift and + speed it up, the sun stays put while the eye turns, the far plane holds
the map from thousands of units away, Home brings the start view back, and the haze fades only
the distance. The eye's position is
read from the camera lines of the test hook (TERRAIN_TEST_CAMERA_LINES)."""

import math
import re
import time

import badfiles
import viewer
from viewer import ViewerTestCase

SCENE = (0, 160, 640, 480)   # below the overlay's band
CAMERA_LINE = re.compile(r"^camera (-?\d+\.\d+) (-?\d+\.\d+) (-?\d+\.\d+) at (\d+) ms$", re.MULTILINE)
CLEAR_RGB = (255, 0, 255)


def ramp_heights(side=256):
    """Rows rising steadily along x, so every normal leans the same way (bottom row first)."""
    return [[column * 255 // (side - 1) for column in range(side)] for _ in range(side)]


class Flying(ViewerTestCase):

    def flight(self, name, rows, args=(), env=None):
        """A viewer on map.tga made of rows, with the camera lines on, drawn."""
        variables = {"TERRAIN_TEST_CAMERA_LINES": "1"}
        variables.update(env or {})
        run = viewer.Viewer(self.server, heightmap=False, textures=False, name=name,
                            args=["map.tga"] + list(args), env=variables)
        self._viewers.append(run)
        with open(run.path("map.tga"), "wb") as f:
            f.write(badfiles.heightmap_8bit(rows))
        run.start()
        run.wait_drawn()
        time.sleep(0.5)
        return run

    def camera_lines(self, run, count):
        """The first count camera lines: [(x, y, z, ms)]."""
        viewer.wait_until(lambda: len(CAMERA_LINE.findall(run.stdout())) >= count, viewer.seconds(20), 0.1,
                          lambda: "%d camera lines%s" % (count, run.diagnostics()))
        return [tuple(float(v) for v in found) for found in CAMERA_LINE.findall(run.stdout())[:count]]

    def eye(self, run, lines_before):
        """The eye now: a tap of Left prints it (a turn moves no eye)."""
        run.key("Left")
        return self.camera_lines(run, lines_before + 1)[lines_before][:3]

    def speed_while_held(self, run, lines_before, key, duration):
        """World units a second of the eye while key is held, from its press and release lines."""
        run.hold(key, duration)
        press, release = self.camera_lines(run, lines_before + 2)[lines_before:lines_before + 2]
        distance = math.dist(press[:3], release[:3])
        return distance / ((release[3] - press[3]) / 1000.0)

    def finish(self, run):
        run.key("Escape")
        self.assertEqual(run.wait_exit(10), 0, run.diagnostics())
        self.assertEqual(run.stderr(), "", run.diagnostics())

    def test_start_view_clears_every_sample_and_shows_the_map(self):
        # The texture's layers are set out over heights 0 to 40: above that the ground is drawn
        # black, so the tall map's picture is not judged, only where its eye is.
        for name, side, args, highest in (("tall", 512, ["--height-range", "0", "500"], 500.0),
                                          ("half-water", 256, ["--water-level", "0.5"], 40.0)):
            with self.subTest(map=name):
                run = self.flight("flying-start-" + name, badfiles.mountain_heights(side, side), args)
                picture = run.capture(name="flying-start-" + name)
                if name != "tall":
                    self.assertLess(picture.fraction_dark(SCENE), 0.5, "the start view is black" + run.diagnostics())
                    share, distinct = picture.terrain_colours(SCENE)
                    self.assertGreater(share, 0.2, run.diagnostics())
                    self.assertGreater(distinct, 10, run.diagnostics())
                x, y, z = self.eye(run, 0)
                # Above the highest sample (and the water, which lies below it here), over the map's
                # +z edge, half way across.
                self.assertGreater(y, highest + 1.75, run.diagnostics())
                self.assertAlmostEqual(z, side / 2, delta=1.0)
                self.assertAlmostEqual(x, -0.5, delta=1.0)
                self.finish(run)

    def test_distance_a_second_is_the_same_at_two_frame_rates(self):
        rows = badfiles.mountain_heights()
        speeds = {}
        for delay in ("0", "90"):
            run = self.flight("flying-speed-%s" % delay, rows, ["--no-water"],
                              env={"TERRAIN_TEST_FRAME_DELAY_MS": delay} if delay != "0" else None)
            # Backwards: up and away from the map, where no ground rule lifts the eye.
            speeds[delay] = self.speed_while_held(run, 0, "Down", 1.5)
            if delay == "0":
                # + doubles the speed; Shift held with the arrow multiplies it by ten.
                run.key("plus")
                doubled = self.speed_while_held(run, 2, "Down", 1.0)
                self.assertAlmostEqual(doubled / speeds[delay], 2.0, delta=0.3, msg=run.diagnostics())
                run.key("minus")
                run.key_down("shift")
                try:
                    fast = self.speed_while_held(run, 4, "Down", 0.8)
                finally:
                    run.key_up("shift")
                self.assertAlmostEqual(fast / speeds[delay], 10.0, delta=1.5, msg=run.diagnostics())
            self.finish(run)
        for delay, speed in speeds.items():
            self.assertAlmostEqual(speed, 60.0, delta=9.0, msg="frame delay %s ms: %.1f units/s" % (delay, speed))

    def test_the_sun_stays_put_while_the_eye_turns(self):
        run = self.flight("flying-sun", ramp_heights(), ["--no-water", "--height-range", "0", "100"])
        # Into the map, then straight down (the pitch stops at 1.57): the middle pixel then shows
        # the ground point under the eye whichever way the eye is turned.
        run.hold("Up", 0.5)
        for _ in range(4):
            run.drag((320, 40), (320, 460))
        time.sleep(0.3)

        def middle():
            image = run.capture()
            pixels = [p for _, _, p in image.pixels((316, 236, 325, 245))]
            return tuple(sum(p[c] for p in pixels) / len(pixels) for c in range(3)), image

        colours = []
        for turn in range(3):
            if turn:
                run.hold("Right", 1.6)   # about 0.5 radians
                time.sleep(0.3)
            colour, image = middle()
            image.save_png(viewer.artifact_dir() + "/flying-sun-turn-%d.png" % turn)
            colours.append(colour)
        self.assertGreater(max(colours[0]), 60, "the ground below is dark%s" % run.diagnostics())
        for colour in colours[1:]:
            self.assertLess(max(abs(a - b) for a, b in zip(colour, colours[0])), 8,
                            "the ground below changed colour as the eye turned: %s" % colours)
        self.finish(run)

    def test_far_plane_holds_the_map_from_far_away_and_home_comes_back(self):
        run = self.flight("flying-far", badfiles.mountain_heights(), ["--no-water", "--speed", "2500"],
                          env={"TERRAIN_TEST_CLEAR_COLOUR": "1 0 1"})
        start = run.capture(name="flying-far-start")
        # Backwards along the view: the map stays in the middle of the view as it recedes.
        run.hold("Down", 1.2)
        time.sleep(0.3)
        far = run.capture(name="flying-far-away")
        x, y, z = self.eye(run, 2)
        self.assertGreater(math.dist((x, y, z), (0.0, 20.0, 0.0)), 2000.0, run.diagnostics())
        middle = (220, 140, 420, 340)
        box_pixels = (middle[2] - middle[0]) * (middle[3] - middle[1])
        drawn = box_pixels - far.count(CLEAR_RGB, 8, middle)
        self.assertGreater(drawn, 300, "the map is gone from %.0f units away%s"
                           % (math.dist((x, y, z), (0, 20, 0)), run.diagnostics()))
        # Home: the start view again.
        run.key("Home")
        time.sleep(0.5)
        back = run.capture(name="flying-far-home")
        self.assertLess(start.differing_fraction(back, SCENE), 0.02, run.diagnostics())
        self.assertGreater(start.differing_fraction(far, SCENE), 0.3, run.diagnostics())
        self.finish(run)

    def test_haze_fades_the_distance_only(self):
        pictures = {}
        for name, args in (("clear", []), ("haze", ["--haze"])):
            run = self.flight("flying-" + name, badfiles.mountain_heights(), ["--no-water"] + args)
            pictures[name] = run.capture(name="flying-haze-" + name)
            self.finish(run)
        # The fog starts 40 % of the way to the map's farthest corner: the near ground at the
        # bottom is untouched, the far side of the map fades.
        near, far = (0, 420, 640, 480), (0, 160, 640, 260)
        self.assertLess(pictures["clear"].differing_fraction(pictures["haze"], near), 0.02)
        self.assertGreater(pictures["clear"].differing_fraction(pictures["haze"], far, threshold=8), 0.2)


if __name__ == "__main__":
    viewer.main()
