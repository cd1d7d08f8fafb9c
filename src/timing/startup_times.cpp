// Start-up phase marks on standard error, on CLOCK_MONOTONIC.
#include "timing/startup_times.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

bool startupTimesEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("TERRAIN_STARTUP_TIMES");
        return value != nullptr && value[0] != '\0';
    }();
    return enabled;
}

void markStartupPhase(const char* phase) {
    if (!startupTimesEnabled()) return;
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long nanoseconds = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    // Unbuffered stderr: the line is out before the next phase starts.
    std::fprintf(stderr, "startup %s %lld\n", phase, nanoseconds);
}
