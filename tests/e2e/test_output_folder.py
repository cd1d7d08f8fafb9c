"""Where a named heightmap's img.raw and screenshots go, through the real viewer: --output-dir
(made when missing, private to the user; a folder that cannot be made ends the run with 255 and
one line), the per-user folder for --desktop, and the per-user folder in place of a working
directory that cannot be written, announced in one line."""

import os
import stat
import tempfile
import shutil

import viewer
import badfiles
from checked_viewer import CheckedTestCase, CheckedViewer
from viewer import IMG_RAW_BYTES

SCREENSHOT_BYTES = 18 + 640 * 480 * 4
USER_FOLDER = os.path.join("heightmapped-terrain", "demo")


def small_map():
    return badfiles.png_grey(badfiles.mountain_heights(64, 64), depth=16, scale=257)


class OutputFolder(CheckedTestCase):

    def data_home(self):
        """A fresh $XDG_DATA_HOME, removed after the test."""
        folder = tempfile.mkdtemp(prefix="terrain-data-home-")
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def run_map(self, name, args, data_home, read_only=False):
        run = self.start_checked(name=name, heightmap=False, textures=False, files={"map.png": small_map()},
                                 args=args, read_only=read_only, env={"XDG_DATA_HOME": data_home})
        run.wait_drawn()
        return run

    def shoot_and_quit(self, run, folder):
        """F12, then Esc: the screenshot lands in folder and the run ends with 0."""
        run.key("F12")
        viewer.wait_until(lambda: os.path.exists(os.path.join(folder, "zorvikscreen0.tga"))
                          and os.path.getsize(os.path.join(folder, "zorvikscreen0.tga")) == SCREENSHOT_BYTES,
                          viewer.seconds(20), 0.2, "the screenshot in %s%s" % (folder, run.diagnostics()))
        run.key("Escape")
        run.finish(0)

    def test_files_go_to_the_output_folder_made_private(self):
        data_home = self.data_home()
        run = self.run_map("output-dir", ["map.png", "--output-dir", "out/shots"], data_home)
        folder = run.path("out/shots")
        viewer.wait_until(lambda: os.path.exists(os.path.join(folder, "img.raw"))
                          and os.path.getsize(os.path.join(folder, "img.raw")) == IMG_RAW_BYTES,
                          viewer.seconds(20), 0.2, "img.raw in the output folder" + run.diagnostics())
        self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode) & 0o077, 0, "the folder is not private")
        self.shoot_and_quit(run, folder)
        self.assertEqual(sorted(os.listdir(run.workdir)), [".stderr", "map.png", "out"])
        self.assertEqual(sorted(os.listdir(folder)), ["img.raw", "zorvikscreen0.tga"])
        self.assertEqual(run.stderr(), "", run.diagnostics())
        self.assertEqual(os.listdir(data_home), [])

    def test_an_output_folder_that_cannot_be_made_ends_the_run(self):
        run = self.start_checked(name="output-dir-file", heightmap=False, textures=False,
                                 files={"map.png": small_map(), "taken": b"a file"},
                                 args=["map.png", "--output-dir", "taken/shots"])
        run.finish(255)
        lines = run.stderr_lines()
        self.assertEqual(len(lines), 1, run.diagnostics())
        self.assertIn("cannot create the output folder 'taken/shots'", lines[0])
        self.assertEqual(run.find_windows(), [], "a window opened")

    def test_desktop_runs_write_into_the_user_folder_silently(self):
        data_home = self.data_home()
        run = CheckedViewer(self.server, name="desktop", heightmap=False, textures=False,
                            files={"map.png": small_map()}, env={"XDG_DATA_HOME": data_home})
        self._viewers.append(run)
        # The file manager hands over an absolute path.
        run.args = ["--desktop", run.path("map.png")]
        run.start().wait_drawn()
        folder = os.path.join(data_home, USER_FOLDER)
        self.shoot_and_quit(run, folder)
        self.assertTrue(os.path.exists(os.path.join(folder, "img.raw")))
        self.assertEqual(run.stderr(), "", run.diagnostics())
        self.assertEqual(sorted(os.listdir(run.workdir)), [".stderr", "map.png"])

    def test_a_read_only_working_directory_gives_way_to_the_user_folder(self):
        data_home = self.data_home()
        run = self.run_map("read-only-named", ["map.png"], data_home, read_only=True)
        folder = os.path.join(data_home, USER_FOLDER)
        self.shoot_and_quit(run, folder)
        self.assertEqual(os.path.getsize(os.path.join(folder, "img.raw")), IMG_RAW_BYTES)
        lines = run.stderr_lines()
        self.assertEqual(len(lines), 1, "one line, once" + run.diagnostics())
        self.assertIn("cannot be written", lines[0])
        self.assertIn(folder, lines[0])
        self.assertEqual(sorted(os.listdir(run.workdir)), [".stderr", "map.png"])


if __name__ == "__main__":
    viewer.main()
