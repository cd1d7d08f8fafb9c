// A glXSwapBuffers for LD_PRELOAD that notes when each swap starts and how long it takes, for the
// flight benchmark (page_flight.py) to time a program that prints no frame lines of its own (the
// default scene), on the same clock as the viewer's page lines would. Each call appends
// "START DURATION\n" (CLOCK_MONOTONIC microseconds) to the file TERRAIN_SWAP_TIMES_FILE names,
// with one write, so a run ended by a kill keeps every line; without the variable it only
// forwards the call.
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

using SwapBuffers = void (*)(Display*, GLXDrawable);

long long monotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int openTimes() {
    const char* path = std::getenv("TERRAIN_SWAP_TIMES_FILE");
    if (path == nullptr || *path == '\0') return -1;
    return open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

}  // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static const SwapBuffers real = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static const int file = openTimes();
    const long long start = monotonicMicroseconds();
    if (real != nullptr) real(display, drawable);
    if (file < 0) return;
    char line[48];
    const int length = std::snprintf(line, sizeof line, "%lld %lld\n", start, monotonicMicroseconds() - start);
    if (length > 0 && write(file, line, size_t(length)) < 0) return;
}
