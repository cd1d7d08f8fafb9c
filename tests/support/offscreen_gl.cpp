// The surfaceless EGL context of the GL tests, every entry point looked up at run time.
#include "support/offscreen_gl.h"

#include "support/offscreen_framebuffer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace test_support {

namespace {

// Brings up a GL context in strict order: library, entry points, display, context, framebuffer.
// Each step needs the one before it, so the first failure records its reason in why_ and returns
// with ready_ still false. The constructor doesn't throw for these failures; callers have to ask
// ready() before using GL. The destructor works from whatever state the constructor reached.
template <typename Function>
Function symbol(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}

}  // namespace

OffscreenGl::OffscreenGl() {
    library_ = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        why_ = "libEGL.so.1 cannot be loaded";
        return;
    }
    const auto getProcAddress = symbol<PFNEGLGETPROCADDRESSPROC>(library_, "eglGetProcAddress");
    // An extension function, so it is asked for through eglGetProcAddress instead of dlsym; the
    // null test covers a library without that lookup.
    const auto getPlatformDisplay =
        getProcAddress ? reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(getProcAddress("eglGetPlatformDisplayEXT"))
                       : nullptr;
    const auto initialize = symbol<PFNEGLINITIALIZEPROC>(library_, "eglInitialize");
    const auto bindApi = symbol<PFNEGLBINDAPIPROC>(library_, "eglBindAPI");
    const auto createContext = symbol<PFNEGLCREATECONTEXTPROC>(library_, "eglCreateContext");
    const auto makeCurrent = symbol<PFNEGLMAKECURRENTPROC>(library_, "eglMakeCurrent");
    // Kept in a member because the destructor needs it after the other pointers have gone out of
    // scope.
    terminate_ = symbol<PFNEGLTERMINATEPROC>(library_, "eglTerminate");
    // One test for all the lookups, since calling through a null pointer would crash.
    if (!getPlatformDisplay || !initialize || !bindApi || !createContext || !makeCurrent || !terminate_) {
        why_ = "EGL entry points missing";
        return;
    }
    display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display_ == EGL_NO_DISPLAY || !initialize(display_, &major, &minor)) {
        why_ = "no surfaceless EGL display";
        return;
    }
    // A compatibility context (the default for desktop GL), without a config or surface.
    if (!bindApi(EGL_OPENGL_API)) {
        why_ = "desktop GL not available through EGL";
        return;
    }
    const EGLContext context = createContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
    // Both surfaces are EGL_NO_SURFACE, and the context must be current before the framebuffer's
    // GL calls can work.
    if (context == EGL_NO_CONTEXT || !makeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        why_ = "no surfaceless GL context";
        return;
    }
    // Without a surface there is no default framebuffer, and GL refuses to draw at all.
    if (!bindOffscreenFramebuffer(64, 64)) {
        why_ = "no 64 x 64 framebuffer object";
        return;
    }
    // Set last, so true means every step succeeded.
    ready_ = true;
}

OffscreenGl::~OffscreenGl() {
    // An early return can leave either member unset, and then there is nothing to terminate.
    if (display_ != EGL_NO_DISPLAY && terminate_) terminate_(display_);
}

bool runningInCi() {
    const char* value = std::getenv("CI");
    if (value == nullptr) return false;
    std::string lowered(value);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered != "" && lowered != "0" && lowered != "false" && lowered != "no";
}

}  // namespace test_support
