// Where a named map's frame spends its time, for the test hook's page lines (test_hooks.h): each
// phase of the frame timed on a steady clock in microseconds, the time between one frame and the
// next included (the event loop's), so that a slow frame can be told apart from a median one.
// Pure arithmetic over the times it is given; the frame reads the clock.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The phases in the order a frame runs them. Outside: from the end of one frame to the start of
// the next (the toolkit's event loop and the idle step). Lookup: the texture pages' lookups and
// binds; Upload: those that uploaded a page first, with its mipmaps; Draw: the draw calls.
enum class FramePhase {
    Outside,
    Camera,      // motion, water, frame rate, projection and view
    Clear,       // glClear (under llvmpipe its time follows the last frame's triangles)
    Selection,   // the error bound (the triangle budget's bisection) and the selection walk
    Collect,     // the chunk builders' arrays taken in, this frame's asked for
    Morph,
    Evict,       // deleting the evicted pages' textures
    Lookup,
    Upload,
    Draw,
    Exchange,    // the page makers' pages stored, their requests taken
    EndFrame,    // the chunk cache's eviction
    Overlay,     // water and the text overlay
    Swap,
    Count
};
constexpr int kFramePhaseCount = int(FramePhase::Count);

// The phases' names as the page lines print them.
extern const char* const kFramePhaseNames[kFramePhaseCount];

// One frame's figures: when it started and how long each phase took (microseconds).
struct FramePhaseTimes {
    int64_t startMicroseconds = 0;
    std::array<int64_t, kFramePhaseCount> microseconds{};
    int uploads = 0;   // pages uploaded
};

// Splits time into phases: every mark gives the time since the previous mark to its phase.
class FramePhaseClock {
public:
    // A frame starts at now: the time since the previous frame's last mark goes to Outside (none
    // for the first frame), and the previous frame's figures are cleared.
    void startFrame(int64_t now);
    // The time since the previous mark, to phase.
    void mark(FramePhase phase, int64_t now);
    void countUpload() { ++times.uploads; }
    const FramePhaseTimes& frame() const { return times; }

private:
    FramePhaseTimes times;
    int64_t last = 0;
    bool started = false;
};

// " uploads U outside X camera X ... swap X": the frame's upload count and each phase's
// microseconds, in phase order, each field after one space.
std::string framePhaseText(const FramePhaseTimes& times);

// A steady clock's microseconds since an arbitrary fixed point (the first call's time).
int64_t steadyMicroseconds();
