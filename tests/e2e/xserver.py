"""Private X server for the GL and end-to-end tests: Xorg on the dummy video
driver where it can run (full-screen game modes work there), Xvfb otherwise.

As a module: XServer(kind).start() ... stop(). As a command:
    python3 xserver.py [--kind auto|xorg|xvfb] -- COMMAND [ARGS...]
runs COMMAND with DISPLAY set to a fresh private server and returns its status.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

try:
    import ctypes
    _libc = ctypes.CDLL(None, use_errno=True)
except OSError:  # no C library to ask: the server then outlives a killed test
    _libc = None

HERE = os.path.dirname(os.path.abspath(__file__))
XORG_CONFIG = os.path.join(HERE, "xorg-dummy.conf")
DUMMY_DRIVER = "/usr/lib/xorg/modules/drivers/dummy_drv.so"

# Display numbers tried, away from :0 and the low numbers a desktop or an
# ssh forwarding would use.
FIRST_DISPLAY = 40
LAST_DISPLAY = 199
START_TIMEOUT = 30.0  # seconds until the server must answer xdpyinfo
STOP_TIMEOUT = 10.0  # seconds between SIGTERM and SIGKILL


class XServerError(RuntimeError):
    pass


def display_in_use(number):
    """A display is taken when its lock file or its socket exists."""
    return (os.path.exists("/tmp/.X%d-lock" % number)
            or os.path.exists("/tmp/.X11-unix/X%d" % number))


def xorg_unavailable_reason():
    """None when an Xorg dummy server is worth trying, else why not."""
    if shutil.which("Xorg") is None:
        return "Xorg is not installed (xserver-xorg-core)"
    if not os.path.exists(DUMMY_DRIVER):
        return "the dummy video driver is not installed (xserver-xorg-video-dummy)"
    if os.geteuid() != 0:
        # Xorg.wrap refuses -config with an absolute path, and usually the
        # console, for other users.
        return "Xorg with a private config needs root here"
    return None


def answers(display, env=None):
    """True when the X server on `display` accepts a client."""
    try:
        result = subprocess.run(["xdpyinfo", "-display", display],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                env=env, timeout=10)
    except subprocess.TimeoutExpired:
        return False
    return result.returncode == 0


class XServer:
    """One private X server, started on a free display and stopped by its pid."""

    def __init__(self, kind="auto", screen=None):
        """screen: (width, height) of the root window; 1024 x 768 by default.
        Under Xorg the modes offered are the config's modes that fit in it."""
        if kind not in ("auto", "xorg", "xvfb"):
            raise ValueError("kind must be auto, xorg or xvfb")
        self.requested = kind
        self.screen = tuple(screen) if screen else (1024, 768)
        self.kind = None  # "xorg" or "xvfb" once started
        self.display = None  # ":N" once started
        self.process = None
        self.fallback_reason = None  # why auto did not get Xorg
        self._tmpdir = None
        self.log_path = None

    # -- life cycle -------------------------------------------------------

    def start(self):
        # TERRAIN_XSERVER=xvfb makes "auto" take Xvfb (to try the fallback).
        if self.requested == "auto" and os.environ.get("TERRAIN_XSERVER") == "xvfb":
            self.fallback_reason = "TERRAIN_XSERVER=xvfb"
            self._start("xvfb")
            return self
        if self.requested in ("auto", "xorg"):
            reason = xorg_unavailable_reason()
            if reason is None:
                try:
                    self._start("xorg")
                    return self
                except XServerError as error:
                    reason = str(error)
            if self.requested == "xorg":
                raise XServerError("cannot start Xorg with the dummy driver: " + reason)
            self.fallback_reason = reason
        if shutil.which("Xvfb") is None:
            raise XServerError("Xvfb is not installed (xvfb)")
        self._start("xvfb")
        return self

    def _xorg_config(self):
        """The committed config, or a copy of it sized to self.screen."""
        if self.screen == (1024, 768):
            return XORG_CONFIG
        width, height = self.screen
        with open(XORG_CONFIG) as f:
            text = f.read()
        modes = [m for m in re.findall(r'"(\d+)x(\d+)"', text.split("Modes", 1)[1].split("\n", 1)[0])]
        fitting = ['"%sx%s"' % m for m in modes if int(m[0]) <= width and int(m[1]) <= height]
        if '"%dx%d"' % self.screen not in fitting:
            raise XServerError("the Xorg config has no %dx%d mode" % self.screen)
        fitting.remove('"%dx%d"' % self.screen)
        text = re.sub(r"^(\s*)Modes .*$", r"\1Modes " + " ".join(['"%dx%d"' % self.screen] + fitting),
                      text, count=1, flags=re.MULTILINE)
        text = re.sub(r"^(\s*)Virtual .*$", r"\g<1>Virtual %d %d" % self.screen, text,
                      count=1, flags=re.MULTILINE)
        path = os.path.join(self._tmpdir, "xorg.conf")
        with open(path, "w") as f:
            f.write(text)
        return path

    def _command(self, kind, display):
        if kind == "xorg":
            return ["Xorg", display, "-config", self._xorg_config(),
                    "-configdir", os.path.join(self._tmpdir, "conf.d"),
                    "-noreset", "-nolisten", "tcp", "-novtswitch", "-sharevts",
                    "-logfile", self.log_path, "-quiet"]
        return ["Xvfb", display, "-screen", "0", "%dx%dx24" % self.screen,
                "-noreset", "-nolisten", "tcp"]

    def _start(self, kind):
        self._tmpdir = tempfile.mkdtemp(prefix="terrain-x-")
        os.mkdir(os.path.join(self._tmpdir, "conf.d"))  # empty: ignore the host's snippets
        self.log_path = os.path.join(self._tmpdir, kind + ".log")
        last_error = "no free display number"
        number = FIRST_DISPLAY + (os.getpid() % 50)
        for _ in range(LAST_DISPLAY - FIRST_DISPLAY + 1):
            number = number + 1 if number < LAST_DISPLAY else FIRST_DISPLAY
            if display_in_use(number):
                continue
            display = ":%d" % number
            output = open(os.path.join(self._tmpdir, kind + ".out"), "wb")
            process = subprocess.Popen(self._command(kind, display), stdin=subprocess.DEVNULL,
                                       env=self._server_env(),
                                       stdout=output, stderr=subprocess.STDOUT,
                                       cwd=self._tmpdir, start_new_session=True,
                                       preexec_fn=self._die_with_parent)
            output.close()
            status = self._wait_ready(process, display)
            if status == "ready":
                self.kind, self.display, self.process = kind, display, process
                return
            self._kill(process)
            if status == "taken":
                continue  # another server won the race for this number
            last_error = "%s did not come up on %s: %s" % (kind, display, self._log_tail(kind))
            break
        self._cleanup_tmp()
        raise XServerError(last_error)

    def _wait_ready(self, process, display):
        deadline = time.monotonic() + START_TIMEOUT
        while time.monotonic() < deadline:
            if process.poll() is not None:
                text = self._log_tail(None)
                if "already active" in text or "server already running" in text.lower():
                    return "taken"
                return "died"
            if answers(display, env=self._client_env(display)):
                return "ready"
            time.sleep(0.2)
        return "timeout"

    def _log_tail(self, kind):
        text = ""
        for name in os.listdir(self._tmpdir):
            if name.endswith(".out") or name.endswith(".log"):
                try:
                    with open(os.path.join(self._tmpdir, name), "rb") as f:
                        text += f.read().decode("utf-8", "replace")[-3000:]
                except OSError:
                    pass
        return text.strip()

    @staticmethod
    def _die_with_parent():
        """Runs in the child before exec: SIGTERM it when the test process dies,
        so a test killed by a timeout leaves no server behind."""
        if _libc is not None:
            _libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG

    @staticmethod
    def _kill(process):
        if process.poll() is not None:
            return
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(STOP_TIMEOUT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

    def _cleanup_tmp(self):
        if self._tmpdir:
            shutil.rmtree(self._tmpdir, ignore_errors=True)
            self._tmpdir = None

    def stop(self):
        if self.process is not None:
            self._kill(self.process)
            self.process = None
        self._cleanup_tmp()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # -- clients ----------------------------------------------------------

    @staticmethod
    def _server_env():
        """The server runs without the test run's preloads and sanitizer settings."""
        env = {k: v for k, v in os.environ.items()
               if k not in ("LD_PRELOAD", "DISPLAY") and not k.endswith("SAN_OPTIONS")}
        return env

    @staticmethod
    def _client_env(display):
        env = dict(os.environ)
        env["DISPLAY"] = display
        env.pop("XAUTHORITY", None)  # the private server runs without access control
        env.pop("WAYLAND_DISPLAY", None)
        env["LIBGL_ALWAYS_SOFTWARE"] = "1"  # Mesa's llvmpipe, whatever the host has
        return env

    def env(self, extra=None):
        """Environment for a client of this server."""
        env = self._client_env(self.display)
        if extra:
            env.update(extra)
        return env

    def describe(self):
        text = "%s on %s" % (self.kind, self.display)
        if self.fallback_reason:
            text += " (no Xorg: %s)" % self.fallback_reason.splitlines()[0]
        return text


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kind", default="auto", choices=("auto", "xorg", "xvfb"))
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    server = XServer(args.kind)
    try:
        server.start()
    except XServerError as error:
        print("xserver.py: %s" % error, file=sys.stderr)
        return 1
    print("xserver.py: %s" % server.describe(), file=sys.stderr, flush=True)
    try:
        return subprocess.call(command, env=server.env())
    finally:
        server.stop()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
