"""Memory that runs out during start-up and scene set-up, through the whole viewer: an
operator new preloaded into it (build/libfailing-new.so, from failing_new.cpp) makes the n-th
large request of the viewer's own code fail, for each n in turn. Every run must either end
with status 255 (-1), saying at most one line, or start and draw normally and end with 0 on
Esc; none may abort (134) or crash.

Failures that have their own outcome keep it: the height field's own arrays (-3) end the run
silently (the heightmap's pixels are read a row at a time, each row too small to count here), and a tile or water image that
cannot be decoded for want of memory gives the loader's "Error: Out of memory." and its flat
colour (or untextured water), and the run goes on. Every other failure gives one line naming
what could not be allocated and the map's size.

Plain builds only: the sanitizers bring their own allocator, which the preloaded one cannot
replace, so a sanitizer build has no such library and this test only says so."""

import os
import re
import tempfile
import time

import viewer
from checked_viewer import CheckedTestCase

# Requests of at least this many bytes count: every array, image and buffer of start-up.
LARGE = 65536
# A smaller size, tried on a sample of its requests, reaches the synthesis's per-thread scratch
# and plan (a worker that cannot get its scratch leaves its rows to the others).
SMALL = 4096
SMALL_SAMPLE = 24

OUT_OF_MEMORY_LINE = re.compile(
    r"^terrain-viewer: out of memory: cannot allocate (the [a-z ]+) for a 256 x 256 heightmap$")
LOADER_LINE = "Error: Out of memory."


def library_path():
    return os.path.join(viewer.build_dir(), "libfailing-new.so")


class AllocationFailures(CheckedTestCase):

    def setUp(self):
        super().setUp()
        self.reports = tempfile.mkdtemp(prefix="terrain-failing-new-")

    def run_failing(self, threshold, fail_at):
        """One viewer run with request fail_at (0: none) failing. Returns (outcome, detail,
        requests counted, the request that failed): outcome "exit" with the stderr lines,
        or "ran" (drawn, then Esc gave 0) with the stderr lines."""
        report = os.path.join(self.reports, "report-%d-%d" % (threshold, fail_at))
        run = self.start_checked(name="failing-new-%d-%d" % (threshold, fail_at), env={
            "LD_PRELOAD": library_path(),
            "TERRAIN_FAIL_NEW_ABOVE": str(threshold),
            "TERRAIN_FAIL_NEW_AT": str(fail_at),
            "TERRAIN_FAIL_NEW_REPORT": report,
            # The first frame's mark on stderr says the start-up is over.
            "TERRAIN_STARTUP_TIMES": "1",
        })
        deadline = time.monotonic() + viewer.seconds(60)
        while run.running() and "startup first-frame " not in run.stderr():
            if time.monotonic() > deadline:
                self.fail("no first frame and no exit after 60 s" + run.diagnostics())
            time.sleep(0.05)
        if run.running():
            run.key("Escape")
            status, outcome = run.finish(0), "ran"
        else:
            status, outcome = run.wait_exit(), "exit"
            run.assert_no_sanitizer_report()
            self.assertEqual(status, 255, "request %d failing: exit status %s, expected 255 (or a "
                             "normal run)%s" % (fail_at, status, run.diagnostics()))
        lines = [line for line in run.stderr_lines() if not line.startswith("startup ")]
        counted = failed = None
        with open("%s.%d" % (report, run.pid())) as f:
            for line in f:
                name, value = line.split()
                if name == "requests":
                    counted = int(value)
                elif name == "failed":
                    failed = int(value)
        run.stop()
        return outcome, lines, counted, failed

    def check_run(self, fail_at, outcome, lines):
        """The stderr of one run fits its outcome; returns what the line names, "silent" or
        "loader"."""
        if outcome == "exit":
            self.assertLessEqual(len(lines), 1, "more than one line: %r" % lines)
            if not lines:
                return "silent"
            match = OUT_OF_MEMORY_LINE.match(lines[0])
            self.assertIsNotNone(match, "request %d failing printed %r" % (fail_at, lines[0]))
            return match.group(1)
        self.assertTrue(all(line == LOADER_LINE for line in lines),
                        "request %d failing, the run went on and printed %r" % (fail_at, lines))
        return "loader" if lines else "none"

    def test_each_large_request_of_start_up_failing_in_turn(self):
        if viewer.sanitized_build():
            print("\nsanitizer build: its allocator cannot be replaced, nothing to run")
            return
        self.assertTrue(os.path.exists(library_path()), "no %s: build the failing-new target"
                        % library_path())
        outcome, lines, total, failed = self.run_failing(LARGE, 0)
        self.assertEqual((outcome, lines, failed), ("ran", [], 0))
        # The heightmap's heights and normals, four tiles and the water image (file and pixels
        # each), the texture image.
        self.assertGreaterEqual(total, 13, "fewer large requests than start-up makes")
        print("\n%d requests of %d bytes or more" % (total, LARGE))

        kinds = {}
        for n in range(1, total + 1):
            with self.subTest(fail_at=n):
                outcome, lines, counted, failed = self.run_failing(LARGE, n)
                self.assertEqual(failed, n, "request %d never came (%d counted)" % (n, counted))
                kind = self.check_run(n, outcome, lines)
                kinds.setdefault(kind, []).append(n)
        print("outcomes by request: %s" % ", ".join("%s %s" % (kind, numbers)
                                                    for kind, numbers in sorted(kinds.items())))
        # The heightmap's own arrays fail silently; the texture image is named; a tile the
        # loader cannot decode is its "Out of memory." and the run goes on.
        self.assertIn("silent", kinds)
        self.assertIn("the terrain texture", kinds)
        self.assertIn("loader", kinds)

    def test_a_sample_of_the_smaller_requests_failing(self):
        if viewer.sanitized_build():
            print("\nsanitizer build: its allocator cannot be replaced, nothing to run")
            return
        _, _, total, _ = self.run_failing(SMALL, 0)
        self.assertGreater(total, SMALL_SAMPLE)
        # Evenly spread, the first and the last included; the synthesis's workers make most of
        # them, so which request comes n-th varies from run to run.
        chosen = sorted({1 + k * (total - 1) // (SMALL_SAMPLE - 1) for k in range(SMALL_SAMPLE)})
        print("\n%d requests of %d bytes or more, trying %s" % (total, SMALL, chosen))
        for n in chosen:
            with self.subTest(fail_at=n):
                outcome, lines, _, failed = self.run_failing(SMALL, n)
                self.assertEqual(failed, n)
                self.check_run(n, outcome, lines)


if __name__ == "__main__":
    viewer.main()
