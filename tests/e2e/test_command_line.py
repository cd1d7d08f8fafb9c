"""The viewer's command line from outside: --help, --version, usage errors and refused named
heightmaps answered the same with or without an X display (the toolkit starts only after them),
a named heightmap that cannot be used (one line, status 255, no scene), the hint for a missing
default heightmap on a terminal only, and the tiles found beside the program when the working
directory has none."""

import os
import pty
import re
import resource
import shutil
import subprocess
import tempfile
import unittest
import zlib

import viewer
import badfiles
from checked_viewer import place
from viewer import IMG_RAW_BYTES, ViewerTestCase


def program(name="terrain-viewer"):
    return os.path.join(viewer.build_dir(), name)


def project_version():
    with open(os.path.join(viewer.build_dir(), "CMakeCache.txt")) as f:
        return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", f.read(), re.MULTILINE).group(1)


def run(command, env, cwd=None, timeout=60):
    """(status, stdout, stderr) of a run with no terminal anywhere."""
    result = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=viewer.seconds(timeout))
    return (result.returncode, result.stdout.decode("utf-8", "replace"),
            result.stderr.decode("utf-8", "replace"))


def without_display():
    return {k: v for k, v in os.environ.items() if k != "DISPLAY"}


class WithoutDisplay(unittest.TestCase):
    """The command line and a named heightmap are settled before the toolkit opens a display:
    only what passes them meets the toolkit's own failure (status 1)."""

    def test_help_and_version_need_no_display(self):
        version = project_version()
        cases = [
            ("terrain-viewer", ["--help"], "usage: terrain-viewer [GLUT options] [HEIGHTMAP]\n"),
            ("terrain-viewer", ["-h", "--bogus"], "usage: terrain-viewer [GLUT options] [HEIGHTMAP]\n"),
            ("terrain-viewer", ["--version"], "terrain-viewer (Heightmapped Terrain) %s\n" % version),
            ("terrain-texgen", ["--help"], "usage: terrain-texgen [OPTIONS] [HEIGHTMAP [OUTPUT]]\n"),
            ("terrain-texgen", ["--version"], "terrain-texgen (Heightmapped Terrain) %s\n" % version),
        ]
        for name, arguments, first_line in cases:
            with self.subTest(program=name, arguments=arguments):
                status, out, err = run([program(name)] + arguments, without_display())
                self.assertEqual((status, err), (0, ""))
                self.assertTrue(out.startswith(first_line), out)
                if arguments[0] != "--version":
                    for part in ("--demo", "--height-range", "Exit status") if name == "terrain-viewer" \
                            else ("--threads", "--height-range", "Exit status"):
                        self.assertIn(part, out)

    def test_usage_errors_and_refused_maps_need_no_display(self):
        workdir = tempfile.mkdtemp(prefix="terrain-e2e-no-display-")
        self.addCleanup(shutil.rmtree, workdir, True)
        place(workdir, "bad.png", b"heights: 1, 2, 3, 4\n")
        usage = "usage: terrain-viewer [GLUT options] [HEIGHTMAP]"
        cases = [
            (["--bogus"], 2, ["terrain-viewer: unknown option '--bogus'", usage]),
            (["a.png", "b.png"], 2, ["terrain-viewer: more than one heightmap: 'a.png' and 'b.png'", usage]),
            (["bad.png", "-geometry"], 2, ["terrain-viewer: '-geometry' needs a value", usage]),
            (["missing.png"], 255, ["terrain-viewer: cannot read heightmap 'missing.png': no such file"]),
            (["bad.png"], 255, ["terrain-viewer: cannot read heightmap 'bad.png': not a TGA or PNG image"]),
            # The toolkit's options and their values are stepped over to find the map's name.
            (["-geometry", "320x200", "-sync", "-display", ":99", "bad.png", "-iconic"], 255,
             ["terrain-viewer: cannot read heightmap 'bad.png': not a TGA or PNG image"]),
        ]
        for arguments, expected_status, expected_lines in cases:
            with self.subTest(arguments=arguments):
                status, out, err = run([program()] + arguments, without_display(), cwd=workdir)
                self.assertEqual(status, expected_status, err)
                self.assertEqual(out, "")
                lines = err.splitlines()
                self.assertEqual(lines[:len(expected_lines)], expected_lines, err)
                if expected_status == 255:
                    self.assertEqual(len(lines), 1, err)

    def test_what_passes_meets_the_toolkit_next(self):
        # A map that loads, and the demo: on to glutInit, which finds no display.
        workdir = tempfile.mkdtemp(prefix="terrain-e2e-no-display-")
        self.addCleanup(shutil.rmtree, workdir, True)
        place(workdir, "good.png", badfiles.png_grey(badfiles.mountain_heights(64, 64)))
        env = without_display()
        env["XDG_DATA_HOME"] = os.path.join(workdir, "data-home")
        for arguments in (["good.png"], ["--demo"]):
            with self.subTest(arguments=arguments):
                status, out, err = run([program()] + arguments, env, cwd=workdir)
                self.assertEqual(status, 1, err)
                self.assertNotIn("usage", err)
                self.assertNotIn("cannot read heightmap", err)


class UsageAndRefusedHeightmaps(ViewerTestCase):

    def test_usage_errors_give_the_usage_and_status_2(self):
        cases = {
            "unknown option": (["--bogus"], "terrain-viewer: unknown option '--bogus'"),
            "two heightmaps": (["a.png", "b.png"],
                               "terrain-viewer: more than one heightmap: 'a.png' and 'b.png'"),
            "map option without a map": (["--no-water"], "terrain-viewer: --no-water needs a HEIGHTMAP"),
        }
        for name, (arguments, first_line) in cases.items():
            with self.subTest(case=name):
                status, out, err = run([program()] + arguments, self.server.env(),
                                       cwd=tempfile.gettempdir())
                self.assertEqual(status, 2, err)
                self.assertEqual(out, "")
                lines = err.splitlines()
                self.assertEqual(lines[0], first_line)
                self.assertTrue(lines[1].startswith("usage: terrain-viewer"), err)

    def test_each_refused_heightmap_gives_one_line_and_status_255(self):
        cases = badfiles.bad_named_heightmaps(badfiles.mountain_heights())
        workdir = tempfile.mkdtemp(prefix="terrain-e2e-refused-")
        self.addCleanup(shutil.rmtree, workdir, True)
        with_display = self.server.env(viewer_allocation_limit())
        no_display = {k: v for k, v in with_display.items() if k != "DISPLAY"}
        for name, (content, reason) in cases.items():
            path = "maps/%s.png" % name
            place(workdir, path, content)
            for display, env in (("with a display", with_display), ("without a display", no_display)):
                with self.subTest(heightmap=name, display=display):
                    status, out, err = run([program(), path], env, cwd=workdir)
                    self.assertEqual(status, 255, err)
                    self.assertEqual(out, "")   # no rescale, no scene set-up
                    self.assertEqual(err, "terrain-viewer: cannot read heightmap '%s': %s\n" % (path, reason))
        self.assertFalse(os.path.exists(os.path.join(workdir, "img.raw")))

    def test_a_map_that_memory_cannot_hold_gives_one_line_and_status_255(self):
        # The largest map the viewer takes, 8192 x 8192 (a small file: its rows are all zero),
        # with the address space held to 512 MiB: its heights and normals need over 1 GiB. The
        # sanitizer runtime reserves far more address space than that and reports a failed
        # allocation instead of letting it fail, so there the case cannot be made.
        if viewer.sanitized_build():
            return
        workdir = tempfile.mkdtemp(prefix="terrain-e2e-memory-")
        self.addCleanup(shutil.rmtree, workdir, True)
        side = 8192
        rows = [bytes(side)] * side
        with open(os.path.join(workdir, "big.png"), "wb") as f:
            compressor = zlib.compressobj(9)
            data = b"".join(compressor.compress(b"\0" + row) for row in rows) + compressor.flush()
            f.write(badfiles.PNG_SIGNATURE + badfiles.png_header(side, side, 8)
                    + badfiles.png_chunk(b"IDAT", data) + badfiles.png_chunk(b"IEND", b""))

        def limit_address_space():
            resource.setrlimit(resource.RLIMIT_AS, (512 << 20, 512 << 20))
        result = subprocess.run([program(), "big.png"], cwd=workdir, env=self.server.env(),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=limit_address_space,
                                timeout=viewer.seconds(60))
        self.assertEqual(result.returncode, 255, result.stderr)
        self.assertEqual(result.stderr.decode(), "terrain-viewer: cannot read heightmap 'big.png': out of memory\n")

    def test_a_file_over_the_size_cap_says_the_file_is_too_large(self):
        # A 16 x 16 picture in a file of 1 GiB + 1 byte (sparse: no disk is used): it is the file
        # that is too large, not the image.
        workdir = tempfile.mkdtemp(prefix="terrain-e2e-padded-")
        self.addCleanup(shutil.rmtree, workdir, True)
        path = os.path.join(workdir, "padded.png")
        with open(path, "wb") as f:
            f.write(badfiles.png_grey(badfiles.mountain_heights(16, 16)))
        os.truncate(path, (1 << 30) + 1)
        for env in (self.server.env(), without_display()):
            status, out, err = run([program(), "padded.png"], env, cwd=workdir)
            self.assertEqual((status, out), (255, ""), err)
            self.assertEqual(err, "terrain-viewer: cannot read heightmap 'padded.png': "
                                  "file is too large (more than 1 GiB)\n")

    def test_missing_default_heightmap_hints_on_a_terminal_only(self):
        workdir = os.path.realpath(tempfile.mkdtemp(prefix="terrain-e2e-empty-"))
        self.addCleanup(shutil.rmtree, workdir, True)
        status, out, err = run([program()], self.server.env(), cwd=workdir)
        self.assertEqual((status, out, err), (255, "", ""))

        master, slave = pty.openpty()
        try:
            process = subprocess.Popen([program()], cwd=workdir, env=self.server.env(),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=slave)
            os.close(slave)
            slave = None
            status = process.wait(viewer.seconds(60))
            text = b""
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:   # EIO once the viewer's end is closed
                    break
                if not chunk:
                    break
                text += chunk
        finally:
            if slave is not None:
                os.close(slave)
            os.close(master)
        self.assertEqual(status, 255)
        self.assertEqual(text.decode().replace("\r\n", "\n"),
                         "terrain-viewer: no 'heightmap/Four Big Mountains.tga' in the working "
                         "directory '%s'; name a HEIGHTMAP, or use --demo (see terrain-viewer "
                         "--help)\n" % workdir)

    def test_tiles_come_from_beside_the_program_when_the_working_directory_has_none(self):
        # The default heightmap named from a folder with no textures/: a 256 x 256 map's fitted
        # texture is the default one, which it only is with the build tree's tiles.
        run_ = viewer.Viewer(self.server, heightmap=False, textures=False, name="named-no-tiles",
                             args=["mine.tga"])
        self._viewers.append(run_)
        shutil.copy(os.path.join(viewer.build_dir(), badfiles.HEIGHTMAP_NAME), run_.path("mine.tga"))
        run_.start().wait_drawn()
        run_.wait_file("img.raw", IMG_RAW_BYTES)
        with open(run_.path("img.raw"), "rb") as f:
            self.assertTrue(f.read() == default_texture(), "not the default texture: tiles not found")
        self.assertFalse(os.path.exists(run_.path("textures")))
        run_.key("Escape")
        self.assertEqual(run_.wait_exit(10), 0, run_.diagnostics())
        self.assertEqual(run_.stderr(), "")


def viewer_allocation_limit():
    """In the sanitizer build an allocation beyond 256 MiB is itself a report: a header the
    reader believed would fail the run."""
    options = os.environ.get("ASAN_OPTIONS", "")
    return {"ASAN_OPTIONS": (options + ":" if options else "")
            + "max_allocation_size_mb=256:allocator_may_return_null=0"}


_default_texture = []


def default_texture():
    """The default scene's texture, from terrain-texgen in the build folder."""
    if not _default_texture:
        workdir = tempfile.mkdtemp(prefix="terrain-e2e-texgen-")
        try:
            viewer.copy_default_data(workdir)
            status, _, err = run([program("terrain-texgen")], without_display(), cwd=workdir)
            assert status == 0, err
            with open(os.path.join(workdir, "img.raw"), "rb") as f:
                _default_texture.append(f.read())
        finally:
            shutil.rmtree(workdir, ignore_errors=True)
    return _default_texture[0]


if __name__ == "__main__":
    viewer.main()
