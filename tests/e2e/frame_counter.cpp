// A glXSwapBuffers for LD_PRELOAD that counts the frames a program shows, for the long-run test
// (test_reliability_longrun.py), which measures the viewer's memory over a number of frames
// rather than a number of seconds. Each call adds one to a 64-bit count in native byte order held
// in the first 8 bytes of the file TERRAIN_FRAME_COUNT_FILE names (the test makes it), then calls
// the real glXSwapBuffers. Without the variable, or when the file cannot be mapped, it only
// forwards the call. The file is opened at the first swap, so the X tools a test runs with the
// same environment never touch it.
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

using SwapBuffers = void (*)(Display*, GLXDrawable);

// The shared mapping of the count, or null when there is none.
uint64_t* mapCount() {
    const char* path = std::getenv("TERRAIN_FRAME_COUNT_FILE");
    if (path == nullptr || *path == '\0') return nullptr;
    const int file = open(path, O_RDWR | O_CLOEXEC);
    if (file < 0) return nullptr;
    void* mapped = MAP_FAILED;
    if (ftruncate(file, sizeof(uint64_t)) == 0)
        mapped = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    close(file);
    return mapped == MAP_FAILED ? nullptr : static_cast<uint64_t*>(mapped);
}

}  // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    // Function-local statics: set up once, at the first frame.
    static const SwapBuffers real = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    static uint64_t* const count = mapCount();
    if (real != nullptr) real(display, drawable);
    if (count != nullptr) __atomic_add_fetch(count, 1, __ATOMIC_RELAXED);
}
