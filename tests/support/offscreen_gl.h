// A GL context without any window system for tests: Mesa's surfaceless EGL platform, found at
// run time (libEGL is not linked), made current with no surface and drawing into a small
// framebuffer object (64 x 64 colour and depth). Matrices, state queries, feedback mode and
// pixel reads work in it.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <gtest/gtest.h>

#include <string>

namespace test_support {

class OffscreenGl {
public:
    OffscreenGl();
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }

private:
    void* library_ = nullptr;   // kept loaded for the process: GL dispatch points into it
    EGLDisplay display_ = EGL_NO_DISPLAY;
    PFNEGLTERMINATEPROC terminate_ = nullptr;
    bool ready_ = false;
    std::string why_;
};

// Whether the environment variable CI says this is a CI run: set, and not "", "0", "false" or
// "no" in any case, as the end-to-end harness reads it.
bool runningInCi();

}  // namespace test_support

// For a GL test's SetUp (or body): without the offscreen context the test is skipped, or, in
// CI, where every GL test must run, it fails.
#define REQUIRE_OFFSCREEN_GL(gl)                                                                 \
    do {                                                                                         \
        if (!(gl).ready()) {                                                                     \
            if (::test_support::runningInCi()) FAIL() << "no offscreen GL in CI: " << (gl).why(); \
            GTEST_SKIP() << "no offscreen GL: " << (gl).why();                                   \
        }                                                                                        \
    } while (0)
