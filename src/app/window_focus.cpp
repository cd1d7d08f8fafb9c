// X11 focus hand-back, with the Xlib and GLX functions looked up in the already loaded libraries
// (the toolkit brings libX11 and libGL), so the viewer links no X library of its own.
#include "app/window_focus.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

template <typename Function>
Function lookUp(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

void focusCurrentWindow() {
    using CurrentDisplay = Display* (*)();
    using CurrentDrawable = XID (*)();
    using GetAttributes = Status (*)(Display*, Window, XWindowAttributes*);
    using SetInputFocus = int (*)(Display*, Window, int, Time);
    using Flush = int (*)(Display*);

    const auto currentDisplay = lookUp<CurrentDisplay>("glXGetCurrentDisplay");
    const auto currentDrawable = lookUp<CurrentDrawable>("glXGetCurrentDrawable");
    const auto getAttributes = lookUp<GetAttributes>("XGetWindowAttributes");
    const auto setInputFocus = lookUp<SetInputFocus>("XSetInputFocus");
    const auto flush = lookUp<Flush>("XFlush");
    if (!currentDisplay || !currentDrawable || !getAttributes || !setInputFocus || !flush) return;

    Display* display = currentDisplay();
    const Window window = currentDrawable();   // a GLX window drawable is the X window itself
    if (display == nullptr || window == 0) return;
    // Focusing a window that is not viewable is a BadMatch error, which would end the process.
    XWindowAttributes attributes;
    if (getAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return;
    setInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    flush(display);
}
