"""Heightmaps a user may leave in place of the default one, through the whole viewer: each
bad file ends the run with status 255 (-1) before any scene is set up, silently and without
a crash or sanitizer report; the accepted pixel depths and origins start the viewer and give
the texture of the equivalent 8-bit heightmap."""

import os
import select
import threading
import time
import unittest

import viewer
import badfiles
from badfiles import HEIGHTMAP_NAME
from checked_viewer import CheckedTestCase, CheckedViewer, digest, texgen_digest
from viewer import IMG_RAW_BYTES


# In the sanitizer build any single allocation above this many MiB is itself a report, so
# a header claiming 65535 x 65535 pixels that the reader believed would fail the run.
ALLOCATION_LIMIT_MB = 256


def allocation_limit_env():
    options = os.environ.get("ASAN_OPTIONS", "")
    return {"ASAN_OPTIONS": (options + ":" if options else "")
            + "max_allocation_size_mb=%d:allocator_may_return_null=0" % ALLOCATION_LIMIT_MB}


class BadHeightmaps(CheckedTestCase):

    def test_each_bad_heightmap_ends_the_viewer_with_255_before_a_frame(self):
        cases = badfiles.bad_heightmaps(badfiles.mountain_heights())
        print("\n%d bad heightmaps: %s" % (len(cases), ", ".join(cases)))
        for name, content in cases.items():
            with self.subTest(heightmap=name):
                run = self.start_checked(name="heightmap-" + name,
                                         files={HEIGHTMAP_NAME: content},
                                         env=allocation_limit_env())
                # 255 is -1 as an exit status; a crash would be a signal or another code.
                run.finish(255, timeout=60)
                # No scene set-up: no console line, no texture file; the loader and the
                # shell print nothing for a refused heightmap.
                self.assertEqual(run.stdout(), "", run.diagnostics())
                self.assertEqual(run.stderr(), "", run.diagnostics())
                self.assertFalse(os.path.exists(run.path("img.raw")))
                run.stop()


class HeightmapFedThroughAPipe(CheckedTestCase):
    """A FIFO whose writer sends a header claiming 65535 x 65535 x 32 bits, then zeros
    without end: the reader cannot know the size left, so it must not take the header's
    word for it (17 GB)."""

    MEMORY_LIMIT_KIB = 512 * 1024

    # Only regular files are read as heightmaps, so a pipe that feeds bytes without end is
    # refused before any read; without that the reader would gather it up to the claimed size.
    def test_an_endless_pipe_behind_a_lying_header_costs_no_memory(self):
        run = CheckedViewer(self.server, name="heightmap-endless-pipe",
                            files={HEIGHTMAP_NAME: "fifo"})
        self._viewers.append(run)
        # Opened read-write so it counts as a writer before the viewer opens it, and the
        # header is already waiting in the pipe when the viewer reads.
        pipe = os.open(run.path(HEIGHTMAP_NAME), os.O_RDWR | os.O_NONBLOCK)
        os.write(pipe, badfiles.tga_header(2, 65535, 65535, 32))
        stop = threading.Event()

        def feed():
            zeros = bytes(65536)
            while not stop.is_set():
                if select.select([], [pipe], [], 0.2)[1]:
                    try:
                        os.write(pipe, zeros)
                    except BlockingIOError:
                        pass
        feeder = threading.Thread(target=feed, daemon=True)
        feeder.start()
        try:
            run.start()
            peak = 0
            deadline = time.monotonic() + viewer.seconds(20)
            while run.running() and time.monotonic() < deadline:
                peak = max(peak, run.resident_kib() or 0)
                if peak > self.MEMORY_LIMIT_KIB:
                    break
                time.sleep(0.1)
            self.assertLessEqual(peak, self.MEMORY_LIMIT_KIB,
                                 "the viewer took %d MiB reading the pipe" % (peak // 1024))
            run.finish(255, timeout=10)
        finally:
            run.stop()
            stop.set()
            feeder.join(5)
            os.close(pipe)


class AcceptedHeightmaps(CheckedTestCase):
    """16, 24 and 32 bits per pixel and a top-left origin: the viewer starts, draws, writes
    the texture of the same heights given as an 8-bit bottom-up file, and exits 0 on Esc."""

    def test_each_accepted_heightmap_starts_the_viewer(self):
        rows = badfiles.mountain_heights()
        bytes24, grey_rows = badfiles.heightmap_24bit(rows)
        cases = {
            "16-bit": (badfiles.heightmap_16bit(rows), rows),
            "24-bit": (bytes24, grey_rows),
            "32-bit": (badfiles.heightmap_32bit(rows), rows),
            "top-left-origin": (badfiles.heightmap_top_left(rows), rows),
        }
        references = {}
        for name, (content, equivalent) in cases.items():
            with self.subTest(heightmap=name):
                key = badfiles.flatten(equivalent)
                if key not in references:
                    references[key] = texgen_digest({HEIGHTMAP_NAME: badfiles.heightmap_8bit(equivalent)})
                run = self.start_checked(name="heightmap-" + name,
                                         files={HEIGHTMAP_NAME: content})
                run.wait_drawn()
                run.wait_file("img.raw", IMG_RAW_BYTES, timeout=30)
                picture = run.capture(name="heightmap-" + name)
                self.assertLess(picture.fraction_dark((0, 150, 640, 480)), 0.9,
                                "the scene is black" + run.diagnostics())
                run.key("Escape")
                run.finish(0)
                self.assertEqual(run.stderr(), "", run.diagnostics())
                self.assertEqual(digest(run.path("img.raw")), references[key],
                                 "the texture differs from that of the equivalent 8-bit "
                                 "heightmap: the heights were read differently")
                run.stop()

    def test_degenerate_but_valid_heightmaps_start_the_viewer(self):
        # One sample, one row, one column, all samples equal (the rescale's 0 / 0).
        def heightmap(width, depth, height_of):
            return badfiles.heightmap_8bit([[height_of(column, row) for column in range(width)]
                                            for row in range(depth)])
        cases = {
            "1x1": heightmap(1, 1, lambda c, r: 7),
            "1x256": heightmap(1, 256, lambda c, r: r),
            "256x1": heightmap(256, 1, lambda c, r: c),
            "constant": heightmap(256, 256, lambda c, r: 100),
        }
        for name, content in cases.items():
            with self.subTest(heightmap=name):
                run = self.start_checked(name="heightmap-" + name,
                                         files={HEIGHTMAP_NAME: content})
                run.wait_drawn()
                run.hold("Up", 0.3)
                run.key("F12")
                run.wait_file("zorvikscreen0.tga", 18 + 640 * 480 * 4, timeout=20)
                run.key("Escape")
                run.finish(0)
                self.assertEqual(run.stderr(), "", run.diagnostics())
                run.stop()


if __name__ == "__main__":
    viewer.main()
