"""Start-up benchmark: the viewer from exec to its first frame, phase by phase, beside a bare
GLUT window (build/bare-glut-window: the same display mode, position and size, nothing drawn)
reaching its own first frame, the two run one after the other in the same run.

Both programs print their phase marks on standard error when TERRAIN_STARTUP_TIMES is set
(src/timing/startup_times.h): "startup <phase> <start> <end>" in CLOCK_MONOTONIC nanoseconds, a
start of 0 standing for the start of the process. This script reads the same clock just before
it starts a process and puts that instant there. The texture's tiles, synthesis and "img.raw" run
on a thread of their own beside the list compile, so the phases do not add up to the total; the
upload's phase includes any wait for that thread. The viewer is ended (SIGKILL, by its pid) once its
first frame is marked; its peak resident memory is then read from the kernel (wait4, the figure
/usr/bin/time -v prints).

Sizes other than 256 use a map made of mirrored copies of the default heightmap (so the ground
has no seams), given in place of the default one ("heightmap/Four Big Mountains.tga" in a
temporary working directory), or named on the command line with --named. Needs an X display:

    python3 tests/e2e/xserver.py -- python3 bench/startup/startup_benchmark.py --build-dir build

Prints one table per size (medians over the repetitions) and a summary with the ratios.
"""

import argparse
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HEIGHTMAP = os.path.join("heightmap", "Four Big Mountains.tga")
# In the order they start (a named map is loaded, and its chunks built, before the window);
# tiles, synthesis and img.raw run beside list.
PHASES = ["exec", "glut-init", "window", "load", "rescale+normals", "chunks", "tiles", "synthesis", "img.raw",
          "list", "upload", "water", "first-frame"]


def read_default_heightmap(build_dir):
    """(width, depth, rows bottom first) of the build's 8-bit default heightmap."""
    with open(os.path.join(build_dir, HEIGHTMAP), "rb") as f:
        data = f.read()
    id_length, colour_map_type, image_type = data[0], data[1], data[2]
    width, depth = struct.unpack("<HH", data[12:16])
    bits = data[16]
    if colour_map_type != 0 or image_type != 3 or bits != 8:
        raise SystemExit("the default heightmap is not the 8-bit grey TGA this script expects")
    start = 18 + id_length
    return width, depth, [data[start + r * width:start + (r + 1) * width] for r in range(depth)]


def mirrored_heightmap(build_dir, side):
    """An 8-bit grey TGA of side x side samples: the default map repeated, every other copy
    mirrored, so neighbouring copies meet without a step."""
    width, depth, rows = read_default_heightmap(build_dir)
    columns = []
    for row in rows:
        line = bytearray()
        copy = 0
        while len(line) < side:
            line += row if copy % 2 == 0 else row[::-1]
            copy += 1
        columns.append(bytes(line[:side]))
    body = bytearray()
    copy = 0
    while len(body) < side * side:
        block = columns if copy % 2 == 0 else columns[::-1]
        for line in block:
            body += line
        copy += 1
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 3, 0, 0, 0, 0, 0, side, side, 8, 0)
    return header + bytes(body[:side * side])


def make_workdir(build_dir, side, named):
    """A working directory with the tiles and the map; returns (directory, viewer arguments)."""
    workdir = tempfile.mkdtemp(prefix="terrain-startup-%d-" % side)
    shutil.copytree(os.path.join(build_dir, "textures"), os.path.join(workdir, "textures"))
    if side == 256 and not named:
        os.makedirs(os.path.join(workdir, "heightmap"))
        shutil.copy(os.path.join(build_dir, HEIGHTMAP), os.path.join(workdir, HEIGHTMAP))
        return workdir, []
    content = mirrored_heightmap(build_dir, side)
    if named:
        path = os.path.join(workdir, "map-%d.tga" % side)
        with open(path, "wb") as f:
            f.write(content)
        return workdir, [path]
    os.makedirs(os.path.join(workdir, "heightmap"))
    with open(os.path.join(workdir, HEIGHTMAP), "wb") as f:
        f.write(content)
    return workdir, []


def run_once(command, workdir, kill_after_first_frame, timeout):
    """Runs command until its first frame is marked. Returns ({phase: (start, end) in ms from
    the start of the process}, peak resident memory in bytes)."""
    env = dict(os.environ, TERRAIN_STARTUP_TIMES="1")
    start = time.monotonic_ns()
    process = subprocess.Popen(command, cwd=workdir, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    marks = {}
    other = []
    deadline = time.monotonic() + timeout
    try:
        for line in process.stderr:
            fields = line.decode(errors="replace").split()
            if len(fields) == 4 and fields[0] == "startup" and fields[2].isdigit() and fields[3].isdigit():
                begin = int(fields[2]) if int(fields[2]) != 0 else start
                marks.setdefault(fields[1], ((begin - start) / 1e6, (int(fields[3]) - start) / 1e6))
                if fields[1] == "first-frame":
                    break
            else:
                other.append(line.decode(errors="replace").rstrip())
            if time.monotonic() > deadline:
                break
        if kill_after_first_frame and process.poll() is None:
            os.kill(process.pid, signal.SIGKILL)
    finally:
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = status
        process.stderr.close()
    if "first-frame" not in marks:
        raise SystemExit("%s: no first frame (status %d): %s" % (command[0], status, "\n".join(other)))
    return marks, usage.ru_maxrss * 1024


def phase_lengths(marks):
    """Each phase's length in ms."""
    return {phase: end - begin for phase, (begin, end) in marks.items()}


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--sizes", type=int, nargs="+", default=[256, 1024, 4096])
    parser.add_argument("--repetitions", type=int, default=5,
                        help="runs of each program per size (default 5; 4096 takes at most 3)")
    parser.add_argument("--named", action="store_true",
                        help="name the map on the command line (terrain-viewer map.tga) instead of "
                             "putting it in place of the default heightmap")
    parser.add_argument("--timeout", type=float, default=300.0)
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)
    viewer = os.path.join(build_dir, "terrain-viewer")
    bare = os.path.join(build_dir, "bare-glut-window")
    if not os.environ.get("DISPLAY"):
        raise SystemExit("no DISPLAY: run under tests/e2e/xserver.py --")

    print("cores %d, load average %.1f %.1f %.1f at the start" % ((os.cpu_count() or 0,) + os.getloadavg()))
    summary = []
    for side in args.sizes:
        workdir, extra = make_workdir(build_dir, side, args.named)
        repetitions = min(args.repetitions, 3) if side >= 4096 else args.repetitions
        try:
            viewer_runs, bare_runs = [], []
            for _ in range(repetitions):
                bare_runs.append(run_once([bare], workdir, False, args.timeout))
                viewer_runs.append(run_once([viewer] + extra, workdir, True, args.timeout))
        finally:
            shutil.rmtree(workdir, ignore_errors=True)

        print("\n%d x %d%s, %d runs each, medians in ms" % (side, side, " (named)" if args.named else "",
                                                           repetitions))
        print("%-16s %10s %10s" % ("phase", "viewer", "bare"))
        viewer_lengths = [phase_lengths(marks) for marks, _ in viewer_runs]
        bare_lengths = [phase_lengths(marks) for marks, _ in bare_runs]
        for phase in PHASES:
            v = [lengths[phase] for lengths in viewer_lengths if phase in lengths]
            b = [lengths[phase] for lengths in bare_lengths if phase in lengths]
            if v or b:
                print("%-16s %10s %10s" % (phase, "%.1f" % median(v) if v else "-", "%.1f" % median(b) if b else "-"))
        viewer_total = median([marks["first-frame"][1] for marks, _ in viewer_runs])
        bare_total = median([marks["first-frame"][1] for marks, _ in bare_runs])
        viewer_peak = median([peak for _, peak in viewer_runs])
        bare_peak = median([peak for _, peak in bare_runs])
        samples = side * side
        print("%-16s %10.1f %10.1f" % ("exec to frame", viewer_total, bare_total))
        print("%-16s %10.1f %10.1f" % ("peak RSS (MiB)", viewer_peak / 2**20, bare_peak / 2**20))
        summary.append((side, viewer_total, bare_total, viewer_peak, bare_peak, samples))

    print("\nsummary")
    print("%-6s %12s %12s %7s %14s %14s %16s" % ("side", "viewer ms", "bare ms", "ratio", "peak MiB",
                                                 "bytes/sample", "above bare/sample"))
    for side, viewer_total, bare_total, viewer_peak, bare_peak, samples in summary:
        print("%-6d %12.1f %12.1f %7.2f %14.1f %14.1f %16.1f" % (
            side, viewer_total, bare_total, viewer_total / bare_total, viewer_peak / 2**20,
            viewer_peak / samples, (viewer_peak - bare_peak) / samples))
    print("load average %.1f %.1f %.1f at the end" % os.getloadavg())


if __name__ == "__main__":
    main()
