// Start-up phase marks on standard error, on CLOCK_MONOTONIC.
#include "timing/startup_times.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// The end of this thread's latest phase; 0 before its first.
thread_local long long lastMark = 0;

long long monotonicNanoseconds() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

}  // namespace

bool startupTimesEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("TERRAIN_STARTUP_TIMES");
        return value != nullptr && value[0] != '\0';
    }();
    return enabled;
}

long long startupClock() { return startupTimesEnabled() ? monotonicNanoseconds() : 0; }

void markStartupPhase(const char* phase) { markStartupPhase(phase, lastMark); }

void markStartupPhase(const char* phase, long long start) {
    if (!startupTimesEnabled()) return;
    const long long end = monotonicNanoseconds();
    lastMark = end;
    // Unbuffered stderr: the line is out before the next phase starts.
    std::fprintf(stderr, "startup %s %lld %lld\n", phase, start, end);
}
