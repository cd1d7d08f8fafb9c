"""Drives the real terrain viewer for the end-to-end tests: runs it in a fresh
working directory with the default data, sends X key and mouse events through
xdotool, captures what the X server shows (xwd) and reads the viewer's TGA
screenshots. Python standard library only.

Images here are always top row first, pixels left to right, R, G, B bytes.
"""

import argparse
import ctypes
import ctypes.util
import os
import pty
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unittest
import zlib

from xserver import XServer, XServerError

TITLE = "Heightmapped Terrain"
OVERLAY_RGB = (0, 204, 255)  # glColor3f(0.0, 0.8, 1.0) in 8-bit channels
TEXTURE_LINE = "Creating/Generating texture ... "
TRIANGLE_LINE = "131076 triangles created"  # the 256 x 256 default heightmap
IMG_RAW_BYTES = 1024 * 1024 * 3

BUILD_DIR = None  # set by main() from --build-dir


# ---------------------------------------------------------------- settings

def build_dir():
    if BUILD_DIR is None:
        raise RuntimeError("run the test with --build-dir <cmake build directory>")
    return BUILD_DIR


def sanitized_build():
    """True when the build directory was configured with TERRAIN_SANITIZE."""
    try:
        with open(os.path.join(build_dir(), "CMakeCache.txt")) as f:
            return re.search(r"^TERRAIN_SANITIZE:BOOL=(ON|1|TRUE|YES)$", f.read(),
                             re.MULTILINE | re.IGNORECASE) is not None
    except OSError:
        return False


def timeout_scale():
    """Sanitizer builds run several times slower: stretch every wait."""
    value = os.environ.get("TERRAIN_E2E_TIMEOUT_SCALE")
    if value:
        return float(value)
    return 4.0 if sanitized_build() else 1.0


def seconds(base):
    return base * timeout_scale()


def in_ci():
    return os.environ.get("CI", "").lower() not in ("", "0", "false", "no")


def artifact_dir(*parts):
    """Where the pictures a test looked at are kept (PNG), for a person to see:
    build/e2e-artifacts/, or a temporary folder if the build is read-only."""
    path = os.path.join(build_dir(), "e2e-artifacts", *parts)
    try:
        os.makedirs(path, exist_ok=True)
        if not os.access(path, os.W_OK):
            raise PermissionError(path)
    except OSError:
        path = os.path.join(tempfile.gettempdir(), "terrain-e2e-artifacts-%d" % os.getuid(), *parts)
        os.makedirs(path, exist_ok=True)
    return path


# ---------------------------------------------------------------- images

class Image:
    """RGB picture, top row first."""

    def __init__(self, width, height, rgb):
        assert len(rgb) == width * height * 3, (width, height, len(rgb))
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def pixels(self, box=None):
        """Yields (x, y, (r, g, b)) over box = (x0, y0, x1, y1), ends exclusive."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        x0, y0 = max(0, x0), max(0, y0)
        x1, y1 = min(self.width, x1), min(self.height, y1)
        for y in range(y0, y1):
            row = (y * self.width) * 3
            for x in range(x0, x1):
                i = row + x * 3
                yield x, y, (self.rgb[i], self.rgb[i + 1], self.rgb[i + 2])

    def count(self, colour, tolerance=3, box=None):
        """Pixels within `tolerance` of `colour` in every channel."""
        r, g, b = colour
        return sum(1 for _, _, (pr, pg, pb) in self.pixels(box)
                   if abs(pr - r) <= tolerance and abs(pg - g) <= tolerance
                   and abs(pb - b) <= tolerance)

    def positions(self, colour, tolerance=3, box=None):
        r, g, b = colour
        return [(x, y) for x, y, (pr, pg, pb) in self.pixels(box)
                if abs(pr - r) <= tolerance and abs(pg - g) <= tolerance
                and abs(pb - b) <= tolerance]

    def distinct_colours(self, box=None, quantum=16):
        """Number of distinct colours after dropping the low bits (noise)."""
        return len({(r // quantum, g // quantum, b // quantum)
                    for _, _, (r, g, b) in self.pixels(box)})

    def terrain_colours(self, box=None, spread=24):
        """(share, distinct) of the box's pixels that carry colour and are not
        blue-dominant, i.e. textured land rather than grey (untextured, lit
        white), black (nothing drawn) or the water; distinct counts their
        colours with the low bits dropped."""
        total = 0
        kept = set()
        count = 0
        for _, _, (r, g, b) in self.pixels(box):
            total += 1
            if max(r, g, b) - min(r, g, b) >= spread and not (b > r and b > g):
                count += 1
                kept.add((r // 16, g // 16, b // 16))
        return (count / total if total else 0.0), len(kept)

    def fraction_dark(self, box=None, limit=8):
        total = dark = 0
        for _, _, (r, g, b) in self.pixels(box):
            total += 1
            dark += max(r, g, b) <= limit
        return dark / total if total else 1.0

    def differing_fraction(self, other, box=None, threshold=24):
        """Share of pixels in box whose largest channel difference exceeds threshold."""
        assert (self.width, self.height) == (other.width, other.height)
        total = differ = 0
        for x, y, (r, g, b) in self.pixels(box):
            o = other.pixel(x, y)
            total += 1
            differ += max(abs(r - o[0]), abs(g - o[1]), abs(b - o[2])) > threshold
        return differ / total if total else 0.0

    def save_png(self, path):
        """Writes an 8-bit RGB PNG (for looking at the pictures by eye)."""
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
        stride = self.width * 3
        raw = b"".join(b"\0" + self.rgb[y * stride:(y + 1) * stride] for y in range(self.height))
        png = (b"\x89PNG\r\n\x1a\n"
               + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
        with open(path, "wb") as f:
            f.write(png)
        return path


def _mask_shift(mask):
    """(shift, mask >> shift) for one channel mask of a TrueColor visual."""
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift, mask


def read_xwd(data):
    """Decodes an xwd dump (TrueColor/DirectColor ZPixmap, 16/24/32 bits per pixel).
    The header and colour map are big-endian CARD32s; the pixel bytes follow
    the byte order the header names."""
    if len(data) < 100:
        raise ValueError("xwd dump too short")
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, _depth, width, height, _xoffset, byte_order,
     _bitmap_unit, _bit_order, _bitmap_pad, bits_per_pixel, bytes_per_line, visual_class,
     red_mask, green_mask, blue_mask, _bits_per_rgb, _colormap_entries, ncolors,
     _window_width, _window_height, _window_x, _window_y, _border) = fields
    if version != 7 or pixmap_format != 2:
        raise ValueError("not a version-7 ZPixmap xwd dump")
    if visual_class not in (4, 5) or bits_per_pixel not in (16, 24, 32):
        raise ValueError("unsupported xwd visual %d / %d bits" % (visual_class, bits_per_pixel))
    offset = header_size + ncolors * 12
    if len(data) < offset + bytes_per_line * height:
        raise ValueError("xwd dump truncated")
    step = bits_per_pixel // 8
    endian = "little" if byte_order == 0 else "big"
    shifts = [_mask_shift(m) for m in (red_mask, green_mask, blue_mask)]
    out = bytearray(width * height * 3)
    fast = (step == 4 and endian == "little" and
            (red_mask, green_mask, blue_mask) == (0xFF0000, 0xFF00, 0xFF))
    o = 0
    for y in range(height):
        row = offset + y * bytes_per_line
        if fast:  # B, G, R, X in memory
            line = data[row:row + width * 4]
            out[o:o + width * 3:3] = line[2::4]
            out[o + 1:o + width * 3:3] = line[1::4]
            out[o + 2:o + width * 3:3] = line[0::4]
            o += width * 3
            continue
        for x in range(width):
            value = int.from_bytes(data[row + x * step:row + x * step + step], endian)
            for shift, mask in shifts:
                channel = (value >> shift) & mask
                out[o] = channel * 255 // mask if mask else 0
                o += 1
    return Image(width, height, out)


class Tga:
    """An uncompressed true-colour TGA as read here, independent of the viewer's reader."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if len(data) < 18:
            raise ValueError("TGA shorter than its header")
        (self.id_length, self.colour_map_type, self.image_type, _cm_first, cm_length,
         cm_entry_bits, _x0, _y0, self.width, self.height, self.bits_per_pixel,
         self.descriptor) = struct.unpack("<BBBHHBHHHHBB", data[:18])
        if self.image_type != 2 or self.bits_per_pixel not in (24, 32):
            raise ValueError("not an uncompressed 24/32-bit TGA")
        start = 18 + self.id_length + (cm_length * ((cm_entry_bits + 7) // 8)
                                       if self.colour_map_type else 0)
        step = self.bits_per_pixel // 8
        size = self.width * self.height * step
        body = data[start:start + size]
        if len(body) != size:
            raise ValueError("TGA pixel data truncated")
        self.file_size = len(data)
        top_first = bool(self.descriptor & 0x20)
        right_to_left = bool(self.descriptor & 0x10)
        rgb = bytearray(self.width * self.height * 3)
        self.alpha = bytearray(self.width * self.height) if step == 4 else None
        for row in range(self.height):
            src_row = row if top_first else self.height - 1 - row
            line = body[src_row * self.width * step:(src_row + 1) * self.width * step]
            if right_to_left:
                line = b"".join(line[i:i + step] for i in range(len(line) - step, -1, -step))
            o = row * self.width * 3
            rgb[o:o + self.width * 3:3] = line[2::step]
            rgb[o + 1:o + self.width * 3:3] = line[1::step]
            rgb[o + 2:o + self.width * 3:3] = line[0::step]
            if self.alpha is not None:
                self.alpha[row * self.width:(row + 1) * self.width] = line[3::step]
        self.image = Image(self.width, self.height, rgb)


# ---------------------------------------------------------------- X input focus

FOCUS_NONE = 0  # X's None: no window gets keys
FOCUS_POINTER_ROOT = 1  # PointerRoot: keys go to the window under the pointer
REVERT_TO_POINTER_ROOT = 1


class XFocus:
    """The X input focus through Xlib itself (ctypes), where None and PointerRoot must be told
    apart and PointerRoot set, which xdotool cannot do."""

    def __init__(self, server):
        path = ctypes.util.find_library("X11") or "libX11.so.6"
        self._x = ctypes.CDLL(path)
        self._x.XOpenDisplay.restype = ctypes.c_void_p
        self._x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self._x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                           ctypes.POINTER(ctypes.c_int)]
        self._x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                           ctypes.c_ulong]
        self._x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self._x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._display = self._x.XOpenDisplay(server.display.encode())
        if not self._display:
            raise AssertionError("cannot open %s with Xlib" % server.display)

    def get(self):
        """(focus window, revert-to) as the server has them now."""
        window, revert = ctypes.c_ulong(), ctypes.c_int()
        self._x.XGetInputFocus(self._display, ctypes.byref(window), ctypes.byref(revert))
        return window.value, revert.value

    def set(self, window, revert=REVERT_TO_POINTER_ROOT):
        self._x.XSetInputFocus(self._display, window, revert, 0)
        self._x.XSync(self._display, 0)

    def close(self):
        if self._display:
            self._x.XCloseDisplay(self._display)
            self._display = None


# ---------------------------------------------------------------- the viewer

def wait_until(condition, timeout, interval=0.1, what="condition"):
    """Polls condition() until it returns a true value, which is returned.
    `what` names the condition in the failure; a callable is asked only then."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %.0f s waiting for %s"
                                 % (timeout, what() if callable(what) else what))
        time.sleep(interval)


def copy_default_data(workdir, heightmap=True, textures=True):
    """Lays the build's default data into workdir, as `cd build` would find it."""
    source = build_dir()
    for name, wanted in (("heightmap", heightmap), ("textures", textures)):
        if wanted:
            src = os.path.join(source, name)
            if not os.path.isdir(src):
                raise AssertionError("the build has no %s/ (the default-data target)" % name)
            shutil.copytree(src, os.path.join(workdir, name))


class Viewer:
    """One run of build/terrain-viewer on a private X server, with the command-line arguments
    args (none by default: the default scene)."""

    def __init__(self, server, heightmap=True, textures=True, name="viewer", args=(), env=None, stdout="pty"):
        """args: the viewer's command-line arguments. env: variables added to the viewer's
        environment. stdout: "pty", a terminal as a user's shell gives it, or "pipe", as when the
        output is piped on, where C stdio holds output in a buffer unless the program flushes it."""
        self.server = server
        self.name = name
        self.args = list(args)
        self.extra_env = dict(env or {})
        self.stdout_kind = stdout
        self.workdir = tempfile.mkdtemp(prefix="terrain-e2e-")
        copy_default_data(self.workdir, heightmap, textures)
        self.binary = os.path.join(build_dir(), "terrain-viewer")
        if not os.access(self.binary, os.X_OK):
            raise AssertionError("no viewer at %s" % self.binary)
        self.process = None
        self._window = None
        self.returncode = None

    # -- process ----------------------------------------------------------

    def start(self):
        # By default standard output is a terminal, as for a user: C stdio then
        # writes each console line as it is printed. Raw mode keeps the bytes as
        # written ("\n" only). A pipe is read the same way.
        if self.stdout_kind == "pipe":
            master, slave = os.pipe()
        else:
            master, slave = pty.openpty()
            tty.setraw(slave)
        self._stdout_bytes = bytearray()
        self._stdout_lock = threading.Lock()
        self._stderr = open(os.path.join(self.workdir, ".stderr"), "wb")
        try:
            self.process = subprocess.Popen([self.binary] + self.args, cwd=self.workdir,
                                            env=self.server.env(self.extra_env),
                                            stdin=subprocess.DEVNULL,
                                            stdout=slave, stderr=self._stderr)
        finally:
            os.close(slave)
        self._reader = threading.Thread(target=self._drain, args=(master,), daemon=True)
        self._reader.start()
        return self

    def _drain(self, master):
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # EIO: the viewer closed its end
                break
            if not chunk:
                break
            with self._stdout_lock:
                self._stdout_bytes += chunk
        os.close(master)

    def stdout(self):
        with self._stdout_lock:
            return self._stdout_bytes.decode("utf-8", "replace")

    def _read(self, name):
        with open(os.path.join(self.workdir, name), "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stderr(self):
        return self._read(".stderr")

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout=10.0):
        try:
            self.returncode = self.process.wait(seconds(timeout))
        except subprocess.TimeoutExpired:
            raise AssertionError("viewer still running after %.0f s" % seconds(timeout))
        self._reader.join(5)  # the rest of its output
        return self.returncode

    def stop(self):
        """Ends the run (by the viewer's own pid) and removes its directory."""
        if self.process is not None:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            self._reader.join(5)
            self._stderr.close()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def diagnostics(self):
        """Text to add to a failure message."""
        def tail(text):
            return text[-2000:] if text else "(empty)"
        status = "running" if self.running() else "exit status %s" % (
            self.process.returncode if self.process else None)
        return "\n[viewer %s, %s]\n--- stdout ---\n%s\n--- stderr ---\n%s" % (
            status, self.server.describe(), tail(self.stdout()), tail(self.stderr()))

    def count(self, text):
        return self.stdout().count(text)

    def wait_stdout(self, text, occurrences=1, timeout=60.0):
        """Waits until `text` has appeared `occurrences` times on stdout."""
        def seen():
            if self.count(text) >= occurrences:
                return True
            if not self.running():
                raise AssertionError("viewer ended while waiting for %r%s"
                                     % (text, self.diagnostics()))
            return False
        wait_until(seen, seconds(timeout), 0.1,
                   lambda: "%r x%d on stdout%s" % (text, occurrences, self.diagnostics()))

    # -- X side ------------------------------------------------------------

    def x(self, *args, check=True, timeout=20):
        result = subprocess.run(list(args), env=self.server.env(), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=timeout)
        if check and result.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(args),
                                                    result.stderr.decode(errors="replace")))
        return result

    def find_windows(self):
        result = self.x("xdotool", "search", "--name", "^%s$" % TITLE, check=False)
        return [int(w) for w in result.stdout.split()]

    def window(self, timeout=60.0):
        """The start-up window's id, found by its exact title."""
        if self._window is None:
            def found():
                windows = self.find_windows()
                if not windows and not self.running():
                    raise AssertionError("viewer ended before its window appeared%s"
                                         % self.diagnostics())
                return windows[0] if windows else None
            self._window = wait_until(found, seconds(timeout), 0.1,
                                      lambda: "the viewer's window" + self.diagnostics())
        return self._window

    def viewable(self, window=None):
        result = self.x("xwininfo", "-id", str(window or self.window()), check=False)
        return b"Map State: IsViewable" in result.stdout

    def geometry(self, window=None):
        """(width, height) of a window."""
        text = self.x("xwininfo", "-id", str(window or self.window())).stdout.decode()
        width = int(re.search(r"Width: (\d+)", text).group(1))
        height = int(re.search(r"Height: (\d+)", text).group(1))
        return width, height

    def other_top_windows(self):
        """[(id, width, height)] of the mapped top-level windows other than the
        start-up window: on a private server, the viewer's game-mode window."""
        text = self.x("xwininfo", "-root", "-children").stdout.decode(errors="replace")
        found = []
        for match in re.finditer(r"^\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+-?\d+\+-?\d+", text,
                                 re.MULTILINE):
            window = int(match.group(1), 16)
            if window != self.window() and self.viewable(window):
                found.append((window, int(match.group(2)), int(match.group(3))))
        return found

    def root_size(self):
        text = self.x("xwininfo", "-root").stdout.decode()
        return (int(re.search(r"Width: (\d+)", text).group(1)),
                int(re.search(r"Height: (\d+)", text).group(1)))

    def capture(self, root=False, name=None):
        """What the X server shows: the start-up window, or the whole screen."""
        target = ["-root"] if root else ["-id", str(self.window())]
        image = read_xwd(self.x("xwd", "-silent", *target, timeout=30).stdout)
        if name:
            image.save_png(os.path.join(artifact_dir(), name + ".png"))
        return image

    def wait_drawn(self, timeout=90.0):
        """Waits for start-up to finish: the window is mapped and a frame with the
        overlay's title line is on screen."""
        self.window(timeout)

        def drawn():
            if not self.running():
                raise AssertionError("viewer ended during start-up%s" % self.diagnostics())
            if not self.viewable():
                return False
            return self.capture().count(OVERLAY_RGB, 3, (30, 0, 200, 20)) > 20
        wait_until(drawn, seconds(timeout), 0.3,
                   lambda: "the first frame with the overlay" + self.diagnostics())
        return self

    def focused(self):
        result = self.x("xdotool", "getwindowfocus", check=False)
        try:
            return int(result.stdout.split()[0]) if result.returncode == 0 else None
        except (IndexError, ValueError):
            return None

    def ensure_focus(self):
        """Keys go to the focused window. With no window manager nothing gives
        the start-up window the focus, and leaving a game mode drops it; a
        game-mode window holds the keyboard grab, so it keeps the focus it has."""
        focus = self.focused()
        if focus == self.window():
            return
        if focus in (None, 0, 1) or self.x("xwininfo", "-id", str(focus),
                                           check=False).returncode != 0:
            self.x("xdotool", "windowfocus", str(self.window()), check=False)

    def focus(self):
        self.x("xdotool", "windowfocus", "--sync", str(self.window()))

    def key(self, *names):
        self.ensure_focus()
        self.x("xdotool", "key", "--delay", "60", *names)

    def key_down(self, name):
        self.ensure_focus()
        self.x("xdotool", "keydown", name)

    def key_up(self, name):
        self.x("xdotool", "keyup", name)

    def hold(self, name, duration):
        self.key_down(name)
        try:
            time.sleep(duration)
        finally:
            self.key_up(name)

    def mouse_move(self, x, y):
        self.x("xdotool", "mousemove", "--window", str(self.window()), str(x), str(y))

    def mouse_down(self, button=1):
        self.x("xdotool", "mousedown", str(button))

    def mouse_up(self, button=1):
        self.x("xdotool", "mouseup", str(button))

    def drag(self, start, end, button=1, steps=10):
        self.mouse_move(*start)
        self.mouse_down(button)
        try:
            for i in range(1, steps + 1):
                self.mouse_move(start[0] + (end[0] - start[0]) * i // steps,
                                start[1] + (end[1] - start[1]) * i // steps)
                time.sleep(0.03)
        finally:
            self.mouse_up(button)

    # -- files it writes --------------------------------------------------

    def path(self, name):
        return os.path.join(self.workdir, name)

    def wait_file(self, name, size=None, timeout=30.0):
        """Waits until the file exists (with `size` bytes when given) and its size
        has stopped changing."""
        path = self.path(name)
        last = [None]

        def ready():
            if not os.path.exists(path):
                return False
            current = os.path.getsize(path)
            settled = current == last[0]
            last[0] = current
            return settled and (size is None or current == size)
        wait_until(ready, seconds(timeout), 0.2, "%s%s" % (name, " of %d bytes" % size
                                                          if size else ""))
        return path


# ---------------------------------------------------------------- test base

class ViewerTestCase(unittest.TestCase):
    """Starts one private X server for the test class (kind from SERVER_KIND:
    "auto", "xorg" or "xvfb"; size from SCREEN) and cleans up every viewer a
    test started."""

    SERVER_KIND = "auto"
    SCREEN = None  # (width, height) of the private screen; 1024 x 768 by default

    @classmethod
    def setUpClass(cls):
        cls.server = XServer(cls.SERVER_KIND, screen=cls.SCREEN)
        try:
            cls.server.start()
        except XServerError as error:
            # Where a test demands Xorg (game modes) and this is CI, that is a failure.
            raise unittest.SkipTest(str(error)) if not in_ci() else AssertionError(str(error))
        sys.stderr.write("\n[%s: X server %s]\n" % (cls.__name__, cls.server.describe()))

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self._viewers = []

    def tearDown(self):
        for viewer in self._viewers:
            viewer.stop()

    def start_viewer(self, **kwargs):
        viewer = Viewer(self.server, **kwargs)
        self._viewers.append(viewer)
        return viewer.start()

    def started_viewer(self):
        """A viewer that has finished start-up and drawn a frame."""
        viewer = self.start_viewer()
        viewer.wait_drawn()
        return viewer


class SharedViewerTestCase(ViewerTestCase):
    """One viewer run (named VIEWER_NAME) shared by the tests of the class, so that start-up is
    paid once. No test relies on another having run before it: a test that finds the viewer
    ended (a test before it pressed Esc, say) gets a fresh one, started, drawn and with
    viewer_started() done. Each test thus passes alone and in any order (main's --shuffle runs
    them in a random one); the numbers in the test names only put the test that ends the viewer
    last, so that one run serves the whole class."""

    VIEWER_NAME = "viewer"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.app = None
        try:
            cls.start_shared_viewer()
        except BaseException:
            # tearDownClass does not run after a failed setUpClass: stop the server here.
            ViewerTestCase.tearDownClass.__func__(cls)
            raise

    @classmethod
    def start_shared_viewer(cls):
        if cls.app is not None:
            cls.app.stop()
        cls.app = Viewer(cls.server, name=cls.VIEWER_NAME)
        try:
            cls.app.start()
            cls.app.wait_drawn()
            cls.viewer_started()
        except BaseException:
            cls.app.stop()
            raise

    @classmethod
    def viewer_started(cls):
        """Work to do once the first frame of a shared run is drawn, before a test uses it."""

    def setUp(self):
        super().setUp()
        if not type(self).app.running():
            type(self).start_shared_viewer()

    @classmethod
    def tearDownClass(cls):
        if cls.app is not None:
            cls.app.stop()
        super().tearDownClass()


class ShuffledLoader(unittest.TestLoader):
    """Loads each class's tests in an order drawn from a seeded random generator."""

    def __init__(self, seed):
        super().__init__()
        self.random = random.Random(seed)

    def getTestCaseNames(self, testCaseClass):
        names = list(super().getTestCaseNames(testCaseClass))
        self.random.shuffle(names)
        return names


def main():
    """Entry point of each test_*.py: takes --build-dir, then runs unittest.
    --shuffle SEED (or TERRAIN_E2E_SHUFFLE) runs each class's tests in the order that SEED
    gives; "random" draws a seed, printed so that the order can be repeated.
    In CI a skipped test counts as a failure; elsewhere the exit status 77 tells
    CTest that something was skipped."""
    global BUILD_DIR
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--build-dir", default=os.environ.get("TERRAIN_BUILD_DIR"))
    parser.add_argument("--shuffle", default=os.environ.get("TERRAIN_E2E_SHUFFLE"))
    args, rest = parser.parse_known_args()
    if not args.build_dir:
        print("usage: %s --build-dir <cmake build directory> [--shuffle SEED|random] "
              "[unittest options]" % sys.argv[0], file=sys.stderr)
        sys.exit(2)
    BUILD_DIR = os.path.abspath(args.build_dir)
    loader = unittest.TestLoader()
    if args.shuffle:
        seed = random.randrange(1 << 32) if args.shuffle == "random" else int(args.shuffle)
        print("tests in shuffled order, seed %d" % seed, file=sys.stderr)
        loader = ShuffledLoader(seed)
    program = unittest.main(module="__main__", argv=[sys.argv[0]] + rest, exit=False,
                            verbosity=2, testLoader=loader)
    result = program.result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped:
        if in_ci():
            print("FAILED: %d test(s) skipped; in CI every end-to-end test must run"
                  % len(result.skipped), file=sys.stderr)
            sys.exit(1)
        sys.exit(77)
    if result.testsRun == 0:
        sys.exit(1)
    sys.exit(0)
