"""The viewer under the sanitizer build: a whole session (start-up, camera keys and mouse,
F12, Esc) ends with status 0 and no report, with leak detection on and suppressions naming
only the GL driver and X libraries; and a fault put into the running viewer (a heap
overflow, a leak, undefined behaviour) does make the run fail, so a clean run means
something. In a build without sanitizers the session still runs and the suppression file
is still checked; the fault injection needs the sanitizer runtime and is left out."""

import os
import re
import subprocess
import tempfile
import shutil
import time

import viewer
from checked_viewer import CheckedTestCase, sanitizer_reports

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPRESSIONS = os.path.join(HERE, "lsan.supp")
SCENE = (0, 150, 640, 480)

# What a suppression may name: the GL driver and its compiler, Mesa's GLX and dispatch
# libraries, and the X client libraries. Nothing of the project, and not libglut, whose
# frames sit under every callback of the viewer.
ALLOWED_LIBRARY = re.compile(
    r"^(\w*_dri\.so|libgallium\w*|libLLVM[\w.-]*|libGLX_mesa\.so|libglapi\.so|"
    r"libX\w*\.so|libxcb[\w-]*\.so)$")

# Interposed on glReadPixels, which the viewer calls for F12: the fault chosen by
# TERRAIN_INJECTED_FAULT happens inside the viewer's process, in a frame the suppressions
# do not name. Built with -fsanitize=undefined so that UBSan sees its integer overflow;
# the heap overflow goes through memset, which the ASan runtime checks.
INJECTOR_SOURCE = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

typedef void (*ReadPixels)(int, int, int, int, unsigned, unsigned, void*);
void* volatile injectedKeep;

void glReadPixels(int x, int y, int width, int height, unsigned format, unsigned type,
                  void* pixels) {
    const char* fault = getenv("TERRAIN_INJECTED_FAULT");
    if (fault && strcmp(fault, "heap-overflow") == 0) {
        volatile size_t size = 16;
        char* block = malloc(size);
        memset(block, 0, size + 1);
        free(block);
    } else if (fault && strcmp(fault, "leak") == 0) {
        injectedKeep = malloc(4096);
        injectedKeep = 0;
    } else if (fault && strcmp(fault, "undefined") == 0) {
        volatile int big = INT_MAX;
        volatile int sum = big + (int)strlen(fault);
        (void)sum;
    }
    ((ReadPixels)dlsym(RTLD_NEXT, "glReadPixels"))(x, y, width, height, format, type, pixels);
}
"""


def suppression_rules(path):
    """[(pattern, comment lines above it)] from an LSan suppression file."""
    rules, comments = [], []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line:
                comments = [c for c in comments if c.startswith("#")]
                continue
            if line.startswith("#"):
                comments.append(line)
                continue
            kind, _, pattern = line.partition(":")
            rules.append((kind, pattern, list(comments)))
    return rules


class SuppressionFile(CheckedTestCase):

    def test_suppressions_name_only_driver_and_x_libraries(self):
        rules = suppression_rules(SUPPRESSIONS)
        self.assertTrue(rules)
        project_names = set()
        for root, _, names in os.walk(os.path.join(HERE, "..", "..", "src")):
            project_names.update(os.path.splitext(n)[0] for n in names)
        for kind, pattern, comments in rules:
            with self.subTest(rule=pattern):
                self.assertEqual(kind, "leak")
                self.assertRegex(pattern, ALLOWED_LIBRARY)
                self.assertTrue(comments, "suppression %s has no comment naming it" % pattern)
                self.assertFalse(any(name and name in pattern for name in project_names))
                self.assertNotIn("glut", pattern)

    def test_the_environment_turns_leak_detection_on(self):
        if not viewer.sanitized_build():
            print("\nnot a sanitizer build: environment not needed")
            return
        lsan = os.environ.get("LSAN_OPTIONS", "")
        asan = os.environ.get("ASAN_OPTIONS", "")
        self.assertIn("detect_leaks=1", asan, "source scripts/sanitizer-env.sh")
        self.assertIn("halt_on_error=1", os.environ.get("UBSAN_OPTIONS", ""))
        self.assertIn("suppressions=" + os.path.realpath(SUPPRESSIONS),
                      lsan.replace("suppressions=" + SUPPRESSIONS,
                                   "suppressions=" + os.path.realpath(SUPPRESSIONS)))


class SanitizedSession(CheckedTestCase):

    def test_a_whole_session_ends_clean(self):
        print("\nsanitizer build: %s" % ("yes" if viewer.sanitized_build() else "no"))
        # Show which suppressions were used, for the log: the run prints the table at exit.
        lsan = os.environ.get("LSAN_OPTIONS", "")
        env = {"LSAN_OPTIONS": lsan + ":print_suppressions=1"} if lsan else {}
        run = self.start_checked(name="sanitized-session", env=env)
        run.wait_drawn()
        start = run.capture()
        for key, seconds in (("Up", 0.6), ("Left", 0.4), ("Down", 0.3), ("Right", 0.5)):
            run.hold(key, seconds)
        run.drag((320, 300), (400, 260))
        run.mouse_move(320, 300)
        run.x("xdotool", "click", "3")        # fly/walk toggle, and back
        run.x("xdotool", "click", "3")
        run.hold("Up", 0.3)
        run.key("F12")
        run.wait_file("zorvikscreen0.tga", 18 + 640 * 480 * 4, timeout=20)
        self.assertGreater(start.differing_fraction(run.capture(), SCENE), 0.05,
                           "the camera keys did not move the view" + run.diagnostics())
        run.key("Escape")
        run.finish(0)
        table = [line for line in run.stderr_lines() if re.match(r"^\s+\d+\s+\d+\s+\S", line)]
        print("suppressed leaks at exit (count, bytes, rule):\n  " + "\n  ".join(table or ["none"]))
        lines = [line for line in run.stderr_lines()
                 if not line.startswith("---") and line.strip()
                 and not line.startswith("Suppressions used:")
                 and not re.match(r"^\s+(count|\d+)\s", line)]
        self.assertEqual(lines, [], run.diagnostics())


class InjectedFaults(CheckedTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.tmp = tempfile.mkdtemp(prefix="terrain-inject-")
        cls.injector = None
        if viewer.sanitized_build():
            source = os.path.join(cls.tmp, "inject.c")
            with open(source, "w") as f:
                f.write(INJECTOR_SOURCE)
            cls.injector = os.path.join(cls.tmp, "inject.so")
            subprocess.run(["cc", "-shared", "-fPIC", "-O0", "-g", "-fno-builtin",
                            "-fno-omit-frame-pointer", "-fsanitize=undefined",
                            "-fno-sanitize-recover=all", "-o", cls.injector, source, "-ldl"],
                           check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)
        super().tearDownClass()

    def faulty_run(self, fault, name):
        preload = os.environ.get("LD_PRELOAD", "")
        env = {"LD_PRELOAD": self.injector + (":" + preload if preload else ""),
               "TERRAIN_INJECTED_FAULT": fault}
        run = self.start_checked(name=name, env=env)
        run.wait_drawn()
        return run

    def assert_caught(self, run, report):
        status = run.wait_exit(30)
        reports = sanitizer_reports(run.stderr())
        print("\n%s: exit status %s, %s" % (run.name, status, reports[0] if reports else "no report"))
        self.assertNotEqual(status, 0, run.diagnostics())
        self.assertTrue(any(report in line for line in reports), run.diagnostics())
        # And the check every reliability test applies rejects the run.
        with self.assertRaises(AssertionError):
            run.finish(0)

    def test_faults_in_the_viewer_fail_the_run(self):
        if self.injector is None:
            print("\nnot a sanitizer build: no runtime to catch an injected fault")
            return
        with self.subTest(fault="heap-overflow"):
            run = self.faulty_run("heap-overflow", "injected-heap-overflow")
            run.key("F12")
            self.assert_caught(run, "ERROR: AddressSanitizer: heap-buffer-overflow")
        with self.subTest(fault="undefined"):
            run = self.faulty_run("undefined", "injected-undefined")
            run.key("F12")
            self.assert_caught(run, "runtime error: signed integer overflow")
        with self.subTest(fault="leak"):
            run = self.faulty_run("leak", "injected-leak")
            run.key("F12")
            time.sleep(0.5)
            self.assertTrue(run.running(), run.diagnostics())
            run.key("Escape")
            self.assert_caught(run, "ERROR: LeakSanitizer: detected memory leaks")
            self.assertIn("glReadPixels", run.stderr(), "the leak's stack is not shown")


if __name__ == "__main__":
    viewer.main()
