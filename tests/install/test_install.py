"""The viewer as an installed desktop program: `cmake --install` into a temporary prefix and the
Debian package that `cpack -G DEB` writes, checked with Debian's own tools (desktop-file-validate,
groff and man, dpkg-deb, lintian), and the package's programs run from its extracted tree, the
viewer under a private X server. Nothing is installed on this machine: no dpkg -i, no root
changes. Python standard library only, with the end-to-end helpers of tests/e2e.

    python3 tests/install/test_install.py --build-dir build
"""

import atexit
import gzip
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import tty
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import viewer  # noqa: E402  (the end-to-end helpers, found through the path above)
from viewer import IMG_RAW_BYTES  # noqa: E402

PACKAGE = "heightmapped-terrain"
ICON_SIZE = 128
SCREENSHOT_BYTES = 18 + 640 * 480 * 4

# Every file the install writes, relative to the prefix; the manual pages get ".gz" in the package.
INSTALLED_FILES = [
    "bin/terrain-texgen",
    "bin/terrain-viewer",
    "lib/%s/heightmapped-terrain-gdal.so" % PACKAGE,
    "share/applications/%s.desktop" % PACKAGE,
    "share/doc/%s/README.md" % PACKAGE,
    "share/doc/%s/changelog.gz" % PACKAGE,
    "share/doc/%s/copyright" % PACKAGE,
    "share/%s/heightmap/Four Big Mountains.tga" % PACKAGE,
    "share/%s/textures/grass.bmp" % PACKAGE,
    "share/%s/textures/liquid_water.bmp" % PACKAGE,
    "share/%s/textures/rock.bmp" % PACKAGE,
    "share/%s/textures/steep.bmp" % PACKAGE,
    "share/icons/hicolor/%dx%d/apps/%s.png" % (ICON_SIZE, ICON_SIZE, PACKAGE),
    "share/man/man1/terrain-texgen.1",
    "share/man/man1/terrain-viewer.1",
]
MANUAL_PAGES = ("terrain-viewer", "terrain-texgen")
# The image types the viewer reads, as the desktop entry offers it for them (image/x-targa is the
# older name of image/x-tga that some file managers still give; image/tiff covers GeoTIFF elevation
# data, the one elevation format with a registered type).
MIME_TYPES = ["image/png", "image/x-tga", "image/x-targa", "image/tiff"]
# The elevation data module, the one installed file that links GDAL.
ELEVATION_MODULE = "lib/%s/heightmapped-terrain-gdal.so" % PACKAGE
DATA_FOLDER = "share/%s" % PACKAGE



def readme_pictures():
    """The pictures the source README links (docs/...), installed beside its copy."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")) as f:
        return sorted(set(re.findall(r"!\[[^\]]*\]\((docs/[^)]+)\)", f.read())))


INSTALLED_FILES += ["share/doc/%s/%s" % (PACKAGE, picture) for picture in readme_pictures()]


def desktop_command(entry, files=()):
    """The desktop entry's Exec line as a launcher runs it: %f is the one file opened, and
    nothing when the entry is started from the menu."""
    with open(entry) as f:
        fields = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
    command = []
    for word in fields["Exec"].split():
        if word == "%f":
            command += list(files)[:1]
        else:
            command.append(word)
    return command


# The Depends field must name these libraries (GL may come as GLVND's libOpenGL).
LIBRARY_DEPENDS = {
    "GL": r"\b(libopengl0|libgl1)\b",
    "GLU": r"\blibglu1(-mesa)?\b",
    "GLUT": r"\b(libglut[0-9.]*|freeglut3)\b",
    # From the elevation data module, which the programs load only for elevation files.
    "GDAL": r"\blibgdal[0-9]+\b",
}


# ---------------------------------------------------------------- helpers

_scratch = tempfile.mkdtemp(prefix="terrain-install-test-")
atexit.register(shutil.rmtree, _scratch, True)


def scratch(name):
    path = os.path.join(_scratch, name)
    os.makedirs(path, exist_ok=True)
    return path


def run(command, timeout=300, **kwargs):
    """Runs a command, returning (status, stdout, stderr) as text."""
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, timeout=viewer.seconds(timeout), **kwargs)
    return (result.returncode, result.stdout.decode("utf-8", "replace"),
            result.stderr.decode("utf-8", "replace"))


def checked(command, **kwargs):
    status, out, err = run(command, **kwargs)
    if status != 0:
        raise AssertionError("%s failed with status %d:\n%s%s" % (" ".join(command), status, out, err))
    return out


def tool(name, package):
    """The path of a tool from a Debian package; skipped (a failure in CI) when it is missing."""
    path = shutil.which(name)
    if path is None:
        raise unittest.SkipTest("%s is not installed (%s)" % (name, package))
    return path


def project_version():
    with open(os.path.join(viewer.build_dir(), "CMakeCache.txt")) as f:
        return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", f.read(), re.MULTILINE).group(1)


def source_dir():
    with open(os.path.join(viewer.build_dir(), "CMakeCache.txt")) as f:
        return re.search(r"^HeightmappedTerrain_SOURCE_DIR:STATIC=(.+)$", f.read(),
                         re.MULTILINE).group(1)


def files_under(root):
    """Relative paths of every file (not folder) under root, sorted."""
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)


def machine_paths():
    """Paths of this machine that no installed file may hold: the source and build folders."""
    paths = set()
    for path in (source_dir(), viewer.build_dir()):
        paths.add(os.path.abspath(path))
        paths.add(os.path.realpath(path))
    return sorted(paths)


def files_holding(root, needles):
    """{relative path: [needles found]} over every file under root."""
    hits = {}
    encoded = [n.encode() for n in needles]
    for name in files_under(root):
        with open(os.path.join(root, name), "rb") as f:
            data = f.read()
        found = [n.decode() for n in encoded if n in data]
        if found:
            hits[name] = found
    return hits


def texture_made_by(texgen, data_folder):
    """img.raw's bytes as terrain-texgen makes them from a folder holding the default data."""
    output = os.path.join(tempfile.mkdtemp(dir=_scratch), "texture.raw")
    checked([texgen, "heightmap/Four Big Mountains.tga", output], cwd=data_folder)
    with open(output, "rb") as f:
        return f.read()


_cache = {}


def reference_texture():
    """The default scene's texture from the build tree's terrain-texgen and data."""
    if "texture" not in _cache:
        _cache["texture"] = texture_made_by(os.path.join(viewer.build_dir(), "terrain-texgen"),
                                            viewer.build_dir())
        assert len(_cache["texture"]) == IMG_RAW_BYTES
    return _cache["texture"]


def install_tree():
    """cmake --install of the build into a fresh temporary prefix (once per run)."""
    if "prefix" not in _cache:
        prefix = os.path.join(scratch("install"), "prefix")
        checked([os.environ.get("TERRAIN_CMAKE", "cmake"), "--install", viewer.build_dir(),
                 "--prefix", prefix])
        _cache["prefix"] = prefix
    return _cache["prefix"]


def debian_package():
    """(the .deb cpack writes, the folder it is extracted into), made once per run. cpack writes
    into a temporary folder so the build folder is left as it is."""
    if "deb" not in _cache:
        output = scratch("cpack")
        checked([os.environ.get("TERRAIN_CPACK", "cpack"), "-G", "DEB", "-B", output,
                 "--config", os.path.join(viewer.build_dir(), "CPackConfig.cmake")], timeout=600)
        debs = [n for n in os.listdir(output) if n.endswith(".deb")]
        assert len(debs) == 1, "cpack wrote %r" % debs
        deb = os.path.join(output, debs[0])
        root = scratch("extracted")
        checked(["dpkg-deb", "-x", deb, root])
        _cache["deb"] = (deb, root)
    return _cache["deb"]


def plain_text(rendered):
    """A terminal rendering without its overstrike bold and underline."""
    return re.sub(r".\x08", "", rendered)


def render_manual_page(path):
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    env.pop("MAN_KEEP_FORMATTING", None)
    return plain_text(checked([tool("man", "man-db"), "-l", "-P", "cat", path], env=env))


def long_options(text):
    """The long options a text names, less --help and --version, which a usage may leave out."""
    return set(re.findall(r"(?<![\w-])--[a-z][a-z-]*[a-z]", text)) - {"--help", "--version"}


# ---------------------------------------------------------------- cmake --install

class InstallTree(unittest.TestCase):
    """cmake --install into a temporary prefix."""

    @classmethod
    def setUpClass(cls):
        cls.prefix = install_tree()

    def test_file_list(self):
        self.assertEqual(files_under(self.prefix), sorted(INSTALLED_FILES))
        for name in INSTALLED_FILES:
            mode = os.stat(os.path.join(self.prefix, name)).st_mode & 0o777
            self.assertEqual(mode, 0o755 if name.startswith("bin/") else 0o644, name)

    def test_desktop_entry_validates_opens_maps_and_starts_the_demo(self):
        entry = os.path.join(self.prefix, "share/applications/%s.desktop" % PACKAGE)
        status, out, err = run([tool("desktop-file-validate", "desktop-file-utils"), entry])
        self.assertEqual((status, out + err), (0, ""))
        with open(entry) as f:
            fields = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        self.assertEqual(fields["Exec"], "terrain-viewer --desktop %f")
        self.assertEqual(fields["MimeType"], ";".join(MIME_TYPES) + ";")
        self.assertEqual(desktop_command(entry), ["terrain-viewer", "--desktop"])
        self.assertEqual(desktop_command(entry, ["/maps/alps.png"]), ["terrain-viewer", "--desktop", "/maps/alps.png"])
        self.assertEqual(fields["Terminal"], "false")
        # The README's pictures beside the installed README, where its links point.
        with open(os.path.join(self.prefix, "share/doc/%s/README.md" % PACKAGE)) as f:
            linked = set(re.findall(r"!\[[^\]]*\]\(([^)]+)\)", f.read()))
        self.assertTrue(linked)
        for picture in linked:
            self.assertTrue(os.path.isfile(os.path.join(self.prefix, "share/doc", PACKAGE, picture)), picture)
        # The icon name resolves to the installed icon.
        self.assertTrue(os.path.isfile(os.path.join(
            self.prefix, "share/icons/hicolor/%dx%d/apps/%s.png" % (ICON_SIZE, ICON_SIZE, fields["Icon"]))))

    def test_icon_is_the_default_texture_seen_from_above(self):
        icon = os.path.join(self.prefix, "share/icons/hicolor/%dx%d/apps/%s.png"
                            % (ICON_SIZE, ICON_SIZE, PACKAGE))
        with open(icon, "rb") as f:
            header = f.read(33)
        self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual((int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")),
                         (ICON_SIZE, ICON_SIZE))
        # Decoded by an outside reader: each pixel is the mean of its block of texels, texture
        # row 0 at the bottom.
        convert = tool("convert", "imagemagick")
        pixels = subprocess.run([convert, icon, "-depth", "8", "rgb:-"], stdout=subprocess.PIPE,
                                check=True, timeout=60).stdout
        self.assertEqual(len(pixels), ICON_SIZE * ICON_SIZE * 3)
        texture = reference_texture()
        block = 1024 // ICON_SIZE
        worst = 0
        for row in range(ICON_SIZE):
            first_texture_row = (ICON_SIZE - 1 - row) * block
            for column in range(ICON_SIZE):
                for channel in range(3):
                    total = sum(texture[((i * 1024) + j) * 3 + channel]
                                for i in range(first_texture_row, first_texture_row + block)
                                for j in range(column * block, (column + 1) * block))
                    got = pixels[(row * ICON_SIZE + column) * 3 + channel]
                    worst = max(worst, abs(got - total / (block * block)))
        self.assertLessEqual(worst, 0.5 + 1e-9)

    def test_manual_pages_render_without_warnings(self):
        groff = tool("groff", "groff-base")
        version = project_version()
        sections = {
            "terrain-viewer": ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FILES",
                               "ENVIRONMENT", "EXIT STATUS", "SEE ALSO"],
            "terrain-texgen": ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "SEE ALSO"],
        }
        for page in MANUAL_PAGES:
            with self.subTest(page=page):
                path = os.path.join(self.prefix, "share/man/man1/%s.1" % page)
                status, out, err = run([groff, "-man", "-Tutf8", "-ww", "-z", path])
                self.assertEqual((status, out + err), (0, ""))
                text = render_manual_page(path)
                headings = [line for line in text.splitlines() if re.match(r"^[A-Z][A-Z ]+$", line)]
                self.assertEqual(headings, sections[page])
                self.assertIn("Heightmapped Terrain %s" % version, text)
        viewer_page = render_manual_page(os.path.join(self.prefix, "share/man/man1/terrain-viewer.1"))
        exit_statuses = viewer_page.split("EXIT STATUS", 1)[1].split("SEE ALSO", 1)[0]
        self.assertEqual(re.findall(r"^ {7}(\d+)\s", exit_statuses, re.MULTILINE), ["0", "1", "2", "255"])
        for key in ("F1", "F4", "F12", "Esc"):
            self.assertIn(key, viewer_page)

    def test_no_installed_file_holds_a_path_of_this_machine(self):
        self.assertEqual(files_holding(self.prefix, machine_paths() + [self.prefix]), {})

    def test_installed_texgen_gives_the_build_texture_from_the_installed_data(self):
        self.assertEqual(texture_made_by(os.path.join(self.prefix, "bin/terrain-texgen"),
                                         os.path.join(self.prefix, DATA_FOLDER)),
                         reference_texture())


# ---------------------------------------------------------------- the Debian package

class DebianPackage(unittest.TestCase):
    """cpack -G DEB, read with dpkg-deb and lintian, extracted into a temporary folder."""

    @classmethod
    def setUpClass(cls):
        cls.deb, cls.root = debian_package()

    def field(self, name):
        return checked(["dpkg-deb", "-f", self.deb, name]).strip()

    def test_file_name_and_control_fields(self):
        version = project_version()
        architecture = checked(["dpkg", "--print-architecture"]).strip()
        self.assertEqual(os.path.basename(self.deb), "%s_%s_%s.deb" % (PACKAGE, version, architecture))
        self.assertEqual(self.field("Package"), PACKAGE)
        self.assertEqual(self.field("Version"), version)
        self.assertEqual(self.field("Architecture"), architecture)
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^<>@\s]+@[^<>@\s]+>$")
        self.assertEqual(self.field("Section"), "graphics")
        synopsis, _, extended = self.field("Description").partition("\n")
        self.assertTrue(synopsis and len(synopsis) <= 80, synopsis)
        self.assertGreater(len(extended.splitlines()), 2)

    def test_depends_is_computed_and_names_gl_glu_and_glut(self):
        depends = self.field("Depends")
        sys.stderr.write("\n[Depends: %s]\n" % depends)
        for library, pattern in LIBRARY_DEPENDS.items():
            self.assertRegex(depends, pattern, "no %s library in Depends" % library)
        # dpkg-shlibdeps writes versioned dependencies on the C and C++ runtimes.
        self.assertRegex(depends, r"\blibc6 \(>= [0-9.]+\)")
        self.assertRegex(depends, r"\blibstdc\+\+6 \(>= [0-9.]+\)")

    def test_contents(self):
        expected = sorted("usr/" + name + (".gz" if "/man/" in name else "") for name in INSTALLED_FILES)
        self.assertEqual(files_under(self.root), expected)
        listing = checked(["dpkg-deb", "-c", self.deb]).splitlines()
        self.assertEqual({line.split()[1] for line in listing}, {"root/root"})

    def test_documentation_as_debian_policy_asks(self):
        doc = os.path.join(self.root, "usr/share/doc", PACKAGE)
        with open(os.path.join(doc, "copyright")) as f:
            copyright_text = f.read()
        self.assertTrue(copyright_text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertIn("Copyright: 2026 the Heightmapped Terrain authors", copyright_text)
        self.assertIn("License: Expat\n Permission is hereby granted", copyright_text)
        # gzip -9n: no file name and no time stamp in the header, best compression.
        compressed = [os.path.join(doc, "changelog.gz")] + [
            os.path.join(self.root, "usr/share/man/man1/%s.1.gz" % page) for page in MANUAL_PAGES]
        for path in compressed:
            with self.subTest(file=os.path.relpath(path, self.root)):
                with open(path, "rb") as f:
                    header = f.read(10)
                self.assertEqual(header[:3], b"\x1f\x8b\x08")
                self.assertEqual(header[3] & 0x08, 0, "the header holds a file name")
                self.assertEqual(header[4:8], b"\0\0\0\0", "the header holds a time stamp")
                self.assertEqual(header[8], 2, "not compressed with -9")
        with gzip.open(os.path.join(doc, "changelog.gz"), "rt") as f:
            first_line = f.readline()
        self.assertRegex(first_line, r"^%s \(%s\) \w+; urgency=\w+$" % (PACKAGE, re.escape(project_version())))

    def test_lintian_reports_no_errors(self):
        lintian = tool("lintian", "lintian")
        status, out, err = run([lintian, "--pedantic", "-I", "--tag-display-limit", "0", self.deb],
                               timeout=600)
        tags = [line for line in out.splitlines() if re.match(r"^[EWIPX]: ", line)]
        sys.stderr.write("\n[lintian: %s]\n" % ("\n  ".join([""] + tags) if tags else "no tags"))
        self.assertEqual([t for t in tags if t.startswith("E: ")], [], out + err)
        self.assertIn(status, (0, 2) if tags else (0,), out + err)

    def test_no_packaged_file_holds_a_path_of_this_machine(self):
        self.assertEqual(files_holding(self.root, machine_paths()), {})

    def test_only_the_elevation_module_links_gdal_and_the_packaged_texgen_loads_it(self):
        for name in ("usr/bin/terrain-viewer", "usr/bin/terrain-texgen", "usr/" + ELEVATION_MODULE):
            with self.subTest(file=name):
                libraries = checked(["ldd", os.path.join(self.root, name)])
                self.assertEqual("libgdal" in libraries, name.endswith(".so"), libraries)
        # An elevation file through the extracted tree's module, found as ../lib/heightmapped-terrain/
        # from the program's folder.
        workdir = tempfile.mkdtemp(dir=_scratch)
        checked([os.path.join(viewer.build_dir(), "elevation-fixture"), "geotiff", "dem.tif"], cwd=workdir)
        out = checked([os.path.join(self.root, "usr/bin/terrain-texgen"), "dem.tif", "texture.raw"], cwd=workdir)
        self.assertRegex(out.splitlines()[0], r"^dem\.tif: 256 x 256 samples 30\.0 m apart, ")
        self.assertEqual(os.path.getsize(os.path.join(workdir, "texture.raw")), IMG_RAW_BYTES)

    def test_packaged_texgen_gives_the_build_texture_from_the_packaged_data(self):
        self.assertEqual(texture_made_by(os.path.join(self.root, "usr/bin/terrain-texgen"),
                                         os.path.join(self.root, "usr", DATA_FOLDER)),
                         reference_texture())


# ---------------------------------------------------------------- the demo and the command line

class DemoViewer(viewer.Viewer):
    """The packaged viewer started as the menu starts it: `terrain-viewer --demo` from /, with HOME
    in a temporary folder and XDG_DATA_HOME unset. Its files land in the per-user demo folder."""

    def __init__(self, server, binary, home, args=("--demo",)):
        self.server = server
        self.args = list(args)
        self.name = "demo"
        self.binary = binary
        self.home = home
        self.workdir = os.path.join(home, ".local/share", PACKAGE, "demo")  # where path() looks
        self.logdir = tempfile.mkdtemp(dir=_scratch)
        self.process = None
        self._window = None
        self.returncode = None

    def start(self):
        master, slave = pty.openpty()
        tty.setraw(slave)
        self._stdout_bytes = bytearray()
        self._stdout_lock = threading.Lock()
        self._stderr = open(os.path.join(self.logdir, "stderr"), "wb")
        env = self.server.env({"HOME": self.home})
        env.pop("XDG_DATA_HOME", None)
        try:
            self.process = subprocess.Popen([self.binary] + self.args, cwd="/", env=env,
                                            stdin=subprocess.DEVNULL, stdout=slave, stderr=self._stderr)
        finally:
            os.close(slave)
        self._reader = threading.Thread(target=self._drain, args=(master,), daemon=True)
        self._reader.start()
        return self

    def stderr(self):
        with open(os.path.join(self.logdir, "stderr"), "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stop(self):
        if self.process is not None:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            self._reader.join(5)
            self._stderr.close()


class DemoAndCommandLine(viewer.ViewerTestCase):
    """The packaged programs' command line: the menu's `terrain-viewer --demo`, and --help against
    the manual pages."""

    @classmethod
    def setUpClass(cls):
        cls.deb, cls.root = debian_package()
        cls.program = os.path.join(cls.root, "usr/bin/terrain-viewer")
        super().setUpClass()

    def test_demo_from_the_root_folder_writes_only_into_the_per_user_folder(self):
        home = tempfile.mkdtemp(dir=_scratch)
        root_before = set(os.listdir("/"))
        demo = DemoViewer(self.server, self.program, home)
        self._viewers.append(demo)
        demo.start().wait_drawn()
        demo.key("F12")
        demo.wait_file("zorvikscreen0.tga", SCREENSHOT_BYTES, timeout=20)
        demo.wait_file("img.raw", IMG_RAW_BYTES)
        with open(demo.path("img.raw"), "rb") as f:
            # The tiles were found: the default scene's texture, byte for byte.
            self.assertTrue(f.read() == reference_texture(), "img.raw is not the default texture")
        # The data was read in place: nothing but the two written files under HOME.
        self.assertEqual(files_under(home), [".local/share/%s/demo/img.raw" % PACKAGE,
                                             ".local/share/%s/demo/zorvikscreen0.tga" % PACKAGE])
        self.assertEqual(set(os.listdir("/")) - root_before, set())
        demo.key("Escape")
        self.assertEqual(demo.wait_exit(10), 0, demo.diagnostics())

    def test_desktop_entry_opens_a_map_with_its_files_in_the_per_user_folder(self):
        # As a file manager starts it: the entry's Exec with the file, from /, the file anywhere.
        entry = os.path.join(self.root, "usr/share/applications/%s.desktop" % PACKAGE)
        maps = tempfile.mkdtemp(dir=_scratch)
        heightmap = os.path.join(maps, "my map.tga")
        shutil.copy(os.path.join(self.root, "usr", DATA_FOLDER, "heightmap/Four Big Mountains.tga"), heightmap)
        command = desktop_command(entry, [heightmap])
        self.assertEqual(command[0], "terrain-viewer")
        home = tempfile.mkdtemp(dir=_scratch)
        run = DemoViewer(self.server, self.program, home, args=command[1:])
        self._viewers.append(run)
        run.start().wait_drawn()
        run.key("F12")
        run.wait_file("zorvikscreen0.tga", SCREENSHOT_BYTES, timeout=20)
        run.wait_file("img.raw", IMG_RAW_BYTES)
        # The named map's fitted texture of a 256 x 256 map is the default one, tiles found beside
        # the program.
        with open(run.path("img.raw"), "rb") as f:
            self.assertTrue(f.read() == reference_texture(), "img.raw is not the default texture")
        self.assertEqual(files_under(home), [".local/share/%s/demo/img.raw" % PACKAGE,
                                             ".local/share/%s/demo/zorvikscreen0.tga" % PACKAGE])
        self.assertEqual(os.listdir(maps), ["my map.tga"])
        self.assertEqual(run.stderr(), "")
        run.key("Escape")
        self.assertEqual(run.wait_exit(10), 0, run.diagnostics())

    def test_demo_folder_that_cannot_be_created_gives_one_line_and_status_255(self):
        base = tempfile.mkdtemp(dir=_scratch)
        blocker = os.path.join(base, "a-file")
        with open(blocker, "w") as f:
            f.write("not a folder\n")
        env = self.server.env({"HOME": base, "XDG_DATA_HOME": os.path.join(blocker, "data")})
        status, _, err = run([self.program, "--demo"], timeout=60, cwd="/", env=env)
        self.assertEqual(status, 255, err)
        self.assertEqual(len(err.strip().splitlines()), 1, err)
        self.assertEqual(os.listdir(base), ["a-file"])

    def test_texgen_from_any_folder_finds_the_packaged_tiles(self):
        # A named heightmap from a folder without textures/: the tiles come from
        # ../share/heightmapped-terrain/textures/ beside the program, wherever it was unpacked.
        workdir = tempfile.mkdtemp(dir=_scratch)
        heightmap = os.path.join(self.root, "usr", DATA_FOLDER, "heightmap/Four Big Mountains.tga")
        checked([os.path.join(self.root, "usr/bin/terrain-texgen"), heightmap, "texture.raw"], cwd=workdir)
        with open(os.path.join(workdir, "texture.raw"), "rb") as f:
            self.assertTrue(f.read() == reference_texture(), "not the default texture: tiles not found")

    def test_help_and_manual_pages_name_the_same_options(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        for program in MANUAL_PAGES:
            with self.subTest(program=program):
                help_text = checked([os.path.join(self.root, "usr/bin", program), "--help"], env=env)
                page = render_manual_page(os.path.join(self.root, "usr/share/man/man1/%s.1.gz" % program))
                self.assertEqual(long_options(help_text), long_options(page))


if __name__ == "__main__":
    viewer.main()
