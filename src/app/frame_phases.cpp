// The frame's phase clock and its line.
#include "app/frame_phases.h"

#include <chrono>
#include <cstdio>

// Charges each stretch of a frame to one phase: startFrame opens a fresh record, mark fills it and
// framePhaseText prints it. These names are indexed by FramePhase value, so their order must
// follow the enum.
const char* const kFramePhaseNames[kFramePhaseCount] = {
    "outside", "camera", "clear",    "selection", "collect", "morph", "evict",
    "lookup",  "upload", "draw",     "exchange",  "endframe", "overlay", "swap",
};

void FramePhaseClock::startFrame(int64_t now) {
    const int64_t outside = started ? now - last : 0;
    times = FramePhaseTimes();
    times.startMicroseconds = now;
    times.microseconds[size_t(FramePhase::Outside)] = outside;
    last = now;
    started = true;
}

void FramePhaseClock::mark(FramePhase phase, int64_t now) {
    // Adds rather than assigns, since a phase can be marked repeatedly: a start at 100, then Draw
    // at 130, Lookup at 150 and Draw at 190 give Draw 70 and Lookup 20.
    times.microseconds[size_t(phase)] += now - last;
    last = now;
}

std::string framePhaseText(const FramePhaseTimes& times) {
    char field[48];
    std::snprintf(field, sizeof field, " uploads %d", times.uploads);
    std::string text = field;
    for (int phase = 0; phase < kFramePhaseCount; ++phase) {
        std::snprintf(field, sizeof field, " %s %lld", kFramePhaseNames[phase],
                      static_cast<long long>(times.microseconds[size_t(phase)]));
        text += field;
    }
    return text;
}

int64_t steadyMicroseconds() {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point origin = Clock::now();
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - origin).count();
}
