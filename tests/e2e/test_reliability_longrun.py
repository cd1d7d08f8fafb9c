"""A long run of the viewer under Xorg's dummy driver: several minutes of camera moves, F12
screenshots and game-mode entries and returns (F1/F2/F3, then F4), with the viewer's
resident memory sampled throughout. Each entry synthesises the texture again and compiles
a new display list in the new full-screen context; the memory must level off after the
first entries, not grow with their number, and Esc must still end the run with 0.

TERRAIN_LONG_RUN_SECONDS sets the length (default 270 s); the samples are printed and kept
in e2e-artifacts/long-run-memory.txt of the build directory."""

import os
import threading
import time

import viewer
from checked_viewer import CheckedTestCase
from viewer import TEXTURE_LINE, TRIANGLE_LINE

DURATION = float(os.environ.get("TERRAIN_LONG_RUN_SECONDS", "270"))
ENTRIES = 22                      # game-mode entries, spread evenly over the run
MODES = {"F1": (640, 480), "F2": (800, 600), "F3": (1024, 768)}
SAMPLE_INTERVAL = 1.0             # seconds between VmRSS samples

# Largest allowed rise of the peak resident memory from the first quarter of the run to its
# second half, in MiB. A plain build levels off within a few MiB; one texture (3 MiB) and
# one display list kept per entry would add well over this across the later entries. The
# sanitizer build's allocator (quarantine, shadow memory) moves by tens of MiB on its own,
# so it gets a looser bound; its leak check at exit covers the rest there.
GROWTH_BOUND_MIB = 16
SANITIZED_GROWTH_BOUND_MIB = 48


class LongRun(CheckedTestCase):

    SERVER_KIND = "xorg"

    def setUp(self):
        super().setUp()
        self.samples = []           # (seconds since start, VmRSS KiB, entries so far)
        self.entries = 0
        self.shots = 0
        self._sampling = True

    def sample(self, run, started):
        while self._sampling:
            rss = run.resident_kib()
            if rss is not None:
                self.samples.append((time.monotonic() - started, rss, self.entries))
            time.sleep(SAMPLE_INTERVAL)

    def camera_moves(self, run, step):
        keys = ("Up", "Left", "Down", "Right")
        run.hold(keys[step % 4], 0.25)
        if step % 3 == 0:
            run.drag((300, 300), (340 + 10 * (step % 5), 280))

    def screenshot(self, run, sizes):
        name = "zorvikscreen%d.tga" % self.shots
        run.key("F12")
        path = run.wait_file(name, timeout=30)
        self.shots += 1
        size = os.path.getsize(path)
        self.assertIn(size, [18 + w * h * 4 for w, h in sizes], "%s has %d bytes" % (name, size))
        os.remove(path)             # keep the directory small; the number stays used

    def enter(self, run, key):
        """Presses F1/F2/F3 and waits for the scene set-up and the full-screen window."""
        triangles = run.count(TRIANGLE_LINE)
        run.key(key)
        run.wait_stdout(TRIANGLE_LINE, triangles + 1, timeout=120)

        def full_screen_window():
            windows = run.other_top_windows()
            return windows[0] if len(windows) == 1 else None
        _, width, height = viewer.wait_until(full_screen_window, viewer.seconds(20), 0.1,
                                             "one full-screen window" + run.diagnostics())
        self.assertEqual((width, height), MODES[key], "the game-mode window's size")
        self.entries += 1

    def leave(self, run):
        run.key("F4")
        viewer.wait_until(lambda: not run.other_top_windows(), viewer.seconds(20), 0.1,
                          "the full-screen window to go" + run.diagnostics())

    def test_memory_levels_off_over_many_game_mode_entries(self):
        sanitized = viewer.sanitized_build()
        env = {}
        if sanitized:
            # A small quarantine keeps freed blocks from dominating the resident size.
            options = os.environ.get("ASAN_OPTIONS", "")
            env["ASAN_OPTIONS"] = (options + ":" if options else "") + "quarantine_size_mb=16"
        run = self.start_checked(name="long-run", env=env)
        run.wait_drawn()
        started = time.monotonic()
        sampler = threading.Thread(target=self.sample, args=(run, started), daemon=True)
        sampler.start()
        try:
            period = DURATION / ENTRIES
            step = 0
            for entry in range(ENTRIES):
                key = ("F1", "F2", "F3")[entry % 3]
                self.enter(run, key)
                self.camera_moves(run, step)
                step += 1
                if entry % 4 == 1:
                    self.screenshot(run, [MODES[key]])
                self.leave(run)
                self.camera_moves(run, step)
                step += 1
                if entry % 4 == 3:
                    self.screenshot(run, [(640, 480), (640, 360)])
                # Fly about in the window until this entry's share of the run is over.
                while time.monotonic() - started < (entry + 1) * period:
                    self.assertTrue(run.running(), run.diagnostics())
                    self.camera_moves(run, step)
                    step += 1
                    time.sleep(1.0)
            time.sleep(2 * SAMPLE_INTERVAL)
        finally:
            self._sampling = False
            sampler.join(5)
        run.key("Escape")
        run.finish(0, timeout=60)
        self.assertEqual(run.count(TEXTURE_LINE), ENTRIES + 1, run.diagnostics())
        self.assertEqual(run.count(TRIANGLE_LINE), ENTRIES + 1, run.diagnostics())

        total = self.samples[-1][0]
        first_quarter = [rss for t, rss, _ in self.samples if t < total / 4]
        second_half = [rss for t, rss, _ in self.samples if t >= total / 2]
        growth_mib = (max(second_half) - max(first_quarter)) / 1024.0
        bound = SANITIZED_GROWTH_BOUND_MIB if sanitized else GROWTH_BOUND_MIB
        lines = ["long run: %.0f s, %d game-mode entries, %d screenshots, %s build"
                 % (total, self.entries, self.shots, "sanitizer" if sanitized else "plain"),
                 "VmRSS before the first entry %.1f MiB; peak first quarter %.1f MiB, "
                 "peak second half %.1f MiB: growth %.1f MiB (bound %d MiB)"
                 % (self.samples[0][1] / 1024.0, max(first_quarter) / 1024.0,
                    max(second_half) / 1024.0, growth_mib, bound),
                 "   t/s   VmRSS/MiB  entries"]
        lines += ["%6.0f %11.1f %8d" % (t, rss / 1024.0, n) for t, rss, n in self.samples]
        report = "\n".join(lines)
        print("\n" + report)
        with open(os.path.join(viewer.artifact_dir(), "long-run-memory.txt"), "w") as f:
            f.write(report + "\n")
        self.assertLess(growth_mib, bound, "resident memory still growing:\n" + report)


if __name__ == "__main__":
    viewer.main()
