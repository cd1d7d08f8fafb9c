"""A long run of the viewer under Xorg's dummy driver: 22 game-mode entries and returns
(F1/F2/F3, then F4) back to back, with camera moves and F12 screenshots in both contexts, then
a fixed number of frames of flying about in the window; the viewer's resident memory is sampled
throughout. Each entry synthesises the texture again and compiles a new display list in the new
full-screen context: the memory must level off after the first entries, not grow with their
number, nor with the frames drawn afterwards, and Esc must still end the run with 0.

Each step waits for what the viewer shows, never for a clock: an entry is done when its scene
set-up line is printed and its full-screen window is mapped at the mode's size; frames are counted
by libframe-counter.so (frame_counter.cpp), preloaded into the viewer, which counts its buffer
swaps.

TERRAIN_LONG_RUN_SECONDS (plain build only; CI leaves it unset) adds a soak: that many seconds
of flying about and screenshots after the entries, memory checked over that time. The samples
are printed and kept in e2e-artifacts/long-run-memory.txt of the build directory."""

import collections
import os
import struct
import tempfile
import threading
import time

import viewer
from checked_viewer import CheckedTestCase
from viewer import TEXTURE_LINE, TRIANGLE_LINE

ENTRIES = 22
MODES = {"F1": (640, 480), "F2": (800, 600), "F3": (1024, 768)}
FRAMES_PER_VISIT = 30     # frames drawn in each full-screen context and back in the window
FLIGHT_FRAMES = 6000      # frames of flying about in the window after the entries
SAMPLE_INTERVAL = 0.25    # seconds between VmRSS samples
SOAK_SECONDS = os.environ.get("TERRAIN_LONG_RUN_SECONDS")

# Largest allowed rise of the peak resident memory, in MiB: from the first quarter of the
# entries to their second half, and from the first quarter of the flight (or soak) to its second
# half. A plain build levels off within a few MiB; one texture (3 MiB) or one display list kept
# per entry adds well over this across the later entries (a copy of the texture kept per entry
# rose by 50 MiB, 66 MiB in the sanitizer build). The sanitizer build's allocator (quarantine,
# shadow memory) moves by tens of MiB on its own, so it gets a looser bound; its leak check at
# exit covers the rest there.
GROWTH_BOUND_MIB = 16
SANITIZED_GROWTH_BOUND_MIB = 48


# One VmRSS reading: seconds since the first frame, frames drawn, KiB, entries done, and the phase.
Sample = collections.namedtuple("Sample", "seconds frames rss_kib entries phase")


def frame_counter_library():
    return os.path.join(viewer.build_dir(), "libframe-counter.so")


class LongRun(CheckedTestCase):

    SERVER_KIND = "xorg"

    def setUp(self):
        super().setUp()
        self.samples = []           # Sample rows
        self.entries = 0
        self.shots = 0
        self.step = 0
        self.phase = "start-up"
        self._sampling = True
        handle, self.count_file = tempfile.mkstemp(prefix="terrain-frames-")
        os.write(handle, bytes(8))
        os.close(handle)

    def tearDown(self):
        super().tearDown()
        os.remove(self.count_file)

    def frames(self):
        """Buffer swaps the viewer has made so far, in every context."""
        with open(self.count_file, "rb") as f:
            return struct.unpack("=Q", f.read(8))[0]

    def wait_frames(self, run, count):
        """Waits until the viewer has drawn `count` more frames, flying about meanwhile."""
        target = self.frames() + count

        def drawn():
            self.assertTrue(run.running(), run.diagnostics())
            self.camera_moves(run)
            return self.frames() >= target
        # A sanitizer build draws a few frames a second; a stalled viewer draws none.
        viewer.wait_until(drawn, viewer.seconds(60 + count / 5.0), 0.05,
                          lambda: "%d more frames (at %d of %d)%s"
                          % (count, self.frames(), target, run.diagnostics()))

    def sample(self, run, started):
        while self._sampling:
            rss = run.resident_kib()
            if rss is not None:
                self.samples.append(Sample(time.monotonic() - started, self.frames(), rss,
                                           self.entries, self.phase))
            time.sleep(SAMPLE_INTERVAL)

    def camera_moves(self, run):
        keys = ("Up", "Left", "Down", "Right")
        run.hold(keys[self.step % 4], 0.15)
        if self.step % 3 == 0:
            run.drag((300, 300), (340 + 10 * (self.step % 5), 280), steps=4)
        self.step += 1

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

    def soak(self, run, seconds):
        """Flies about and takes a screenshot now and then until `seconds` have passed."""
        until = time.monotonic() + seconds
        visits = 0
        while time.monotonic() < until:
            self.wait_frames(run, FRAMES_PER_VISIT)
            visits += 1
            if visits % 20 == 0:
                self.screenshot(run, [(640, 480), (640, 360)])

    def growth(self, phase, field, total):
        """(peak of the first quarter, peak of the second half, rise) of a phase's VmRSS in MiB,
        the quarters measured on one Sample field ("entries", "frames" or "seconds"), from its
        value at the phase's start to `total` past it."""
        chosen = [s for s in self.samples if s.phase == phase]
        self.assertTrue(chosen, "no memory samples while %s" % phase)
        start = getattr(chosen[0], field)
        first = [s.rss_kib for s in chosen if getattr(s, field) - start <= total / 4]
        second = [s.rss_kib for s in chosen if getattr(s, field) - start > total / 2]
        self.assertTrue(first and second, "too few memory samples while %s" % phase)
        return max(first) / 1024.0, max(second) / 1024.0, (max(second) - max(first)) / 1024.0

    def test_memory_levels_off_over_many_game_mode_entries_and_frames(self):
        library = frame_counter_library()
        self.assertTrue(os.path.exists(library), "no %s: build the frame-counter target" % library)
        sanitized = viewer.sanitized_build()
        soak_seconds = float(SOAK_SECONDS) if SOAK_SECONDS and not sanitized else None
        preload = os.environ.get("LD_PRELOAD")
        env = {"TERRAIN_FRAME_COUNT_FILE": self.count_file,
               "LD_PRELOAD": library + (":" + preload if preload else "")}
        if sanitized:
            # A small quarantine keeps freed blocks from dominating the resident size; the
            # counter is preloaded ahead of the sanitizer runtime.
            options = os.environ.get("ASAN_OPTIONS", "")
            env["ASAN_OPTIONS"] = ((options + ":" if options else "")
                                   + "quarantine_size_mb=16:verify_asan_link_order=0")
        run = self.start_checked(name="long-run", env=env)
        run.wait_drawn()
        started = time.monotonic()
        sampler = threading.Thread(target=self.sample, args=(run, started), daemon=True)
        sampler.start()
        try:
            self.wait_frames(run, FRAMES_PER_VISIT)
            self.phase = "entries"
            for entry in range(ENTRIES):
                key = ("F1", "F2", "F3")[entry % 3]
                self.enter(run, key)
                self.wait_frames(run, FRAMES_PER_VISIT)
                if entry % 4 == 1:
                    self.screenshot(run, [MODES[key]])
                self.leave(run)
                self.wait_frames(run, FRAMES_PER_VISIT)
                if entry % 4 == 3:
                    self.screenshot(run, [(640, 480), (640, 360)])
            entries_done = time.monotonic()
            self.phase = "flight"
            self.wait_frames(run, FLIGHT_FRAMES)
            flight_done = time.monotonic()
            if soak_seconds:
                self.phase = "soak"
                self.soak(run, soak_seconds)
            time.sleep(2 * SAMPLE_INTERVAL)
        finally:
            self._sampling = False
            sampler.join(5)
        run.key("Escape")
        run.finish(0, timeout=60)
        self.assertEqual(run.count(TEXTURE_LINE), ENTRIES + 1, run.diagnostics())
        self.assertEqual(run.count(TRIANGLE_LINE), ENTRIES + 1, run.diagnostics())

        bound = SANITIZED_GROWTH_BOUND_MIB if sanitized else GROWTH_BOUND_MIB
        checks = [("entries", self.growth("entries", "entries", ENTRIES)),
                  ("flight", self.growth("flight", "frames", FLIGHT_FRAMES))]
        if soak_seconds:
            checks.append(("soak", self.growth("soak", "seconds", soak_seconds)))
        total = self.samples[-1].seconds
        lines = ["long run: %.0f s (entries %.0f s, flight %.0f s), %d game-mode entries, "
                 "%d frames, %d screenshots, %s build"
                 % (total, entries_done - started, flight_done - entries_done, self.entries,
                    self.samples[-1].frames, self.shots, "sanitizer" if sanitized else "plain"),
                 "VmRSS before the first entry %.1f MiB" % (self.samples[0].rss_kib / 1024.0)]
        for phase, (first, second, rise) in checks:
            lines.append("%s: peak first quarter %.1f MiB, peak second half %.1f MiB: "
                         "growth %.1f MiB (bound %d MiB)" % (phase, first, second, rise, bound))
        lines.append("   t/s   frames   VmRSS/MiB  entries  phase")
        lines += ["%6.1f %8d %11.1f %8d  %s" % (t, frames, rss / 1024.0, n, phase)
                  for t, frames, rss, n, phase in self.samples]
        report = "\n".join(lines)
        print("\n" + report)
        with open(os.path.join(viewer.artifact_dir(), "long-run-memory.txt"), "w") as f:
            f.write(report + "\n")
        for phase, (_, _, rise) in checks:
            self.assertLess(rise, bound, "resident memory still growing (%s):\n%s"
                            % (phase, report))


if __name__ == "__main__":
    viewer.main()
