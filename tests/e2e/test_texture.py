"""The synthesised terrain texture from outside: the viewer writes "img.raw" at
start-up, and terrain-texgen, run alone on the same data, writes the same bytes."""

import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

import viewer
from viewer import IMG_RAW_BYTES, TEXTURE_LINE


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class TextureFile(viewer.SharedViewerTestCase):

    VIEWER_NAME = "texture"

    def test_1_viewer_writes_img_raw_at_start_up(self):
        # The first frame is drawn after the scene set-up, so the file is complete.
        path = self.app.wait_file("img.raw", IMG_RAW_BYTES, timeout=10)
        self.assertEqual(os.path.getsize(path), IMG_RAW_BYTES)
        self.assertEqual(self.app.stdout().splitlines().count(TEXTURE_LINE), 1,
                         self.app.diagnostics())
        with open(path, "rb") as f:
            data = f.read()
        # Not a blank buffer: a synthesised landscape has many colours.
        self.assertGreater(len(set(data[i:i + 3] for i in range(0, len(data), 3 * 97))), 50)

    def test_2_texgen_writes_the_same_bytes(self):
        tool = os.path.join(viewer.build_dir(), "terrain-texgen")
        self.assertTrue(os.access(tool, os.X_OK), "no %s" % tool)
        workdir = tempfile.mkdtemp(prefix="terrain-texgen-")
        try:
            viewer.copy_default_data(workdir)
            # No X server, no GL: the tool must not need a display.
            env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
            result = subprocess.run([tool], cwd=workdir, env=env, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, timeout=viewer.seconds(120))
            self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
            produced = os.path.join(workdir, "img.raw")
            self.assertEqual(os.path.getsize(produced), IMG_RAW_BYTES)
            self.assertEqual(digest(produced), digest(self.app.path("img.raw")),
                             "terrain-texgen and the viewer disagree on img.raw")
        finally:
            shutil.rmtree(workdir, ignore_errors=True)

    def test_9_escape_exits_0(self):
        self.app.key("Escape")
        self.assertEqual(self.app.wait_exit(10), 0, self.app.diagnostics())


if __name__ == "__main__":
    viewer.main()
