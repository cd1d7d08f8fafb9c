"""Viewer runs for the reliability tests, on top of viewer.py: a working directory whose
files a test replaces or removes, a working directory the viewer cannot write to, a check
of standard error for sanitizer reports, and the viewer's resident memory.

A read-only working directory has to hold for root too (CI runs as root, and root ignores
directory permissions): the viewer then runs in a private mount namespace where its
directory is bind-mounted read-only. Without that capability it runs as an unprivileged
user; a non-root caller needs only the permission bits.
"""

import hashlib
import os
import re
import shlex
import shutil
import stat
import subprocess
import tempfile

import viewer

# Lines that only a sanitizer runtime prints: any of them fails a run.
SANITIZER_REPORT = re.compile(
    r"ERROR: (Address|Leak|Memory|Thread)Sanitizer|runtime error:|"
    r"SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer|AddressSanitizer:DEADLYSIGNAL")


def sanitizer_reports(text):
    """The lines of text that belong to a sanitizer report."""
    return [line for line in text.splitlines() if SANITIZER_REPORT.search(line)]


def _works(command):
    try:
        return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=20).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


_READ_ONLY_METHOD = None


def read_only_method():
    """How a read-only working directory is made here: "mount" (private read-only bind
    mount, needs CAP_SYS_ADMIN), "user" (run as nobody, needs root), or "mode" (chmod 555,
    enough for a non-root caller)."""
    global _READ_ONLY_METHOD
    if _READ_ONLY_METHOD is None:
        probe = tempfile.mkdtemp(prefix="terrain-ro-probe-")
        try:
            script = ('mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" "$0" && '
                      '! touch "$0/x" 2>/dev/null')
            if os.geteuid() != 0:
                _READ_ONLY_METHOD = "mode"
            elif shutil.which("unshare") and _works(
                    ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, probe]):
                _READ_ONLY_METHOD = "mount"
            elif shutil.which("setpriv"):
                _READ_ONLY_METHOD = "user"
            else:
                _READ_ONLY_METHOD = "none"
        finally:
            shutil.rmtree(probe, ignore_errors=True)
    return _READ_ONLY_METHOD


class _ServerWithEnv:
    """The test's X server, handing the viewer a few more environment variables."""

    def __init__(self, server, extra):
        self._server = server
        self._extra = dict(extra)

    def env(self, extra=None):
        env = self._server.env(self._extra)
        if extra:
            env.update(extra)
        return env

    def __getattr__(self, name):
        return getattr(self._server, name)


class CheckedViewer(viewer.Viewer):
    """A viewer run on the default data with changes:
    files: {relative path: bytes | None (remove) | "directory" (a directory in its place)};
    read_only: the working directory cannot be written (see read_only_method);
    free_bytes: the working directory is a file system of its own, holding the data and
    this much free space (needs a private mount namespace);
    env: extra environment variables for the viewer;
    args: the viewer's command-line arguments (passed through read_only's wrapper, not
    through free_bytes')."""

    def __init__(self, server, name="checked", files=None, read_only=False, env=None,
                 heightmap=True, textures=True, free_bytes=None, args=()):
        super().__init__(_ServerWithEnv(server, env or {}), heightmap=heightmap,
                         textures=textures, name=name, args=args)
        self.real_binary = self.binary
        if args and free_bytes is not None:
            raise AssertionError("arguments are not passed through the small disk's wrapper")
        self._wrapper_dir = None
        for relative, content in (files or {}).items():
            place(self.workdir, relative, content)
        self.read_only = read_only
        if read_only:
            self._make_read_only()
        elif free_bytes is not None:
            self._make_small_disk(free_bytes)

    def _make_read_only(self):
        method = read_only_method()
        if method == "none":
            raise AssertionError("no way to make a read-only working directory here")
        # The viewer's stderr file is opened before it starts; create it while we can.
        open(os.path.join(self.workdir, ".stderr"), "wb").close()
        os.chmod(self.workdir, 0o555)
        workdir, binary = shlex.quote(self.workdir), shlex.quote(self.real_binary)
        if method == "mount":
            # After the bind mount the old working directory is still the writable one
            # underneath: change into the mounted one before starting the viewer.
            # "$@" is the viewer and its arguments.
            inner = ('mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" "$0" && '
                     'cd "$0" && exec "$@"')
            line = 'exec unshare --mount --propagation private sh -c %s %s %s "$@"' % (
                shlex.quote(inner), workdir, binary)
        elif method == "user":
            line = 'exec setpriv --reuid=nobody --regid=nogroup --clear-groups %s "$@"' % binary
        else:
            line = 'exec %s "$@"' % binary
        self._write_wrapper(line)

    def _make_small_disk(self, free_bytes):
        if read_only_method() != "mount":
            raise AssertionError("a small file system for the viewer needs a mount namespace")
        # tmpfs counts whole pages per file: its size is the data rounded up, plus free_bytes.
        page = os.sysconf("SC_PAGE_SIZE")
        used = 0
        for root, directories, names in os.walk(self.workdir):
            used += page * (len(directories) + 1)
            for name in names:
                used += -(-os.path.getsize(os.path.join(root, name)) // page) * page
        size = used + free_bytes
        # Inside the namespace: copy the data aside, mount the tmpfs over the directory, copy
        # the data back and start the viewer in the mounted directory.
        inner = ('set -e; aside=$(mktemp -d); cp -a "$0"/. "$aside"/; rm -f "$aside/.stderr"; '
                 'mount -t tmpfs -o size="$2" terrain-small-disk "$0"; cp -a "$aside"/. "$0"/; '
                 'rm -rf "$aside"; cd "$0"; exec "$1"')
        self._write_wrapper("exec unshare --mount --propagation private sh -c %s %s %s %d" % (
            shlex.quote(inner), shlex.quote(self.workdir), shlex.quote(self.real_binary), size))

    def _write_wrapper(self, line):
        self._wrapper_dir = tempfile.mkdtemp(prefix="terrain-run-")
        wrapper = os.path.join(self._wrapper_dir, "run-viewer")
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\n" + line + "\n")
        os.chmod(wrapper, 0o755)
        self.binary = wrapper

    def start(self):
        if self.read_only:
            # The base class opens .stderr for writing in the working directory: done as
            # the test (root), before the directory's write bits matter to the viewer.
            mode = os.stat(self.workdir).st_mode
            os.chmod(self.workdir, mode | stat.S_IWUSR)
            try:
                return super().start()
            finally:
                os.chmod(self.workdir, 0o555)
        return super().start()

    def pid(self):
        return self.process.pid

    def seen_path(self, name):
        """A file of the working directory as the running viewer sees it (through its own
        mount namespace, where its directory may be another file system)."""
        return "/proc/%d/root%s" % (self.process.pid, os.path.join(self.workdir, name))

    def resident_kib(self):
        """VmRSS of the viewer in KiB, or None once it has gone."""
        try:
            with open("/proc/%d/status" % self.process.pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except OSError:
            return None
        return None

    def stderr_lines(self):
        return self.stderr().splitlines()

    def assert_no_sanitizer_report(self):
        reports = sanitizer_reports(self.stderr())
        if reports:
            raise AssertionError("sanitizer report from the viewer: %s%s"
                                 % (reports[0], self.diagnostics()))

    def finish(self, expected_status, timeout=30.0):
        """Waits for the exit and checks its status and that stderr holds no report."""
        status = self.wait_exit(timeout)
        self.assert_no_sanitizer_report()
        if status != expected_status:
            raise AssertionError("exit status %s, expected %s%s"
                                 % (status, expected_status, self.diagnostics()))
        return status

    def stop(self):
        if os.path.isdir(self.workdir):
            os.chmod(self.workdir, 0o755)
        super().stop()
        if self._wrapper_dir:
            shutil.rmtree(self._wrapper_dir, ignore_errors=True)


def place(workdir, relative, content):
    """Puts content at workdir/relative: bytes, None (nothing there), "directory", "fifo"
    (a named pipe no one writes to) or "symlink:<target>"."""
    path = os.path.join(workdir, relative)
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.remove(path)
    if content is None:
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if content == "directory":
        os.mkdir(path)
        return
    if content == "fifo":
        os.mkfifo(path)
        return
    if isinstance(content, str) and content.startswith("symlink:"):
        os.symlink(content[len("symlink:"):], path)
        return
    with open(path, "wb") as f:
        f.write(content)


class CheckedTestCase(viewer.ViewerTestCase):
    """ViewerTestCase whose viewers are CheckedViewers."""

    def start_checked(self, **kwargs):
        run = CheckedViewer(self.server, **kwargs)
        self._viewers.append(run)
        return run.start()


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def texgen_digest(files):
    """Digest of terrain-texgen's texture on the default data with files changed."""
    workdir = tempfile.mkdtemp(prefix="terrain-reference-")
    try:
        viewer.copy_default_data(workdir)
        for relative, content in files.items():
            place(workdir, relative, content)
        result = subprocess.run([os.path.join(viewer.build_dir(), "terrain-texgen")],
                                cwd=workdir, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=viewer.seconds(120))
        if result.returncode != 0:
            raise AssertionError("terrain-texgen failed: %s"
                                 % result.stderr.decode(errors="replace"))
        return digest(os.path.join(workdir, "img.raw"))
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
