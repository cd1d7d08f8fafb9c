// X11 focus save and restore and key-repeat reporting, with the Xlib and GLX functions looked up
// in the already loaded libraries (the toolkit brings libX11 and libGL), so the viewer links no X
// library of its own.
#include "app/window_focus.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

template <typename Function>
Function lookUp(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

Display* currentDisplay() {
    using CurrentDisplay = Display* (*)();
    const auto glXGetCurrentDisplayFunction = lookUp<CurrentDisplay>("glXGetCurrentDisplay");
    return glXGetCurrentDisplayFunction ? glXGetCurrentDisplayFunction() : nullptr;
}

// Xlib's own handler ends the process on an error; this one lets the request fail quietly, and
// the caller reads the outcome back from the server.
int ignoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

KeyboardFocus currentKeyboardFocus() {
    using GetInputFocus = int (*)(Display*, Window*, int*);
    const auto getInputFocus = lookUp<GetInputFocus>("XGetInputFocus");
    Display* display = currentDisplay();
    KeyboardFocus focus;
    if (!getInputFocus || display == nullptr) return focus;
    Window window = None;
    int revertTo = RevertToNone;
    getInputFocus(display, &window, &revertTo);
    focus.known = true;
    focus.window = window;
    focus.revertTo = revertTo;
    return focus;
}

void restoreKeyboardFocus(const KeyboardFocus& focus) {
    using SetInputFocus = int (*)(Display*, Window, int, Time);
    using GetInputFocus = int (*)(Display*, Window*, int*);
    using Sync = int (*)(Display*, Bool);
    using ErrorHandler = int (*)(Display*, XErrorEvent*);
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    const auto setInputFocus = lookUp<SetInputFocus>("XSetInputFocus");
    const auto sync = lookUp<Sync>("XSync");
    const auto setErrorHandler = lookUp<SetErrorHandler>("XSetErrorHandler");
    const auto getInputFocus = lookUp<GetInputFocus>("XGetInputFocus");
    Display* display = currentDisplay();
    if (!focus.known || !setInputFocus || !sync || !setErrorHandler || !getInputFocus || display == nullptr) return;

    // The quiet handler covers this request alone: the queue is synced before it is installed
    // and after the request. Whether the focus went where it was asked is read back.
    sync(display, False);
    const ErrorHandler previous = setErrorHandler(ignoreError);
    setInputFocus(display, focus.window, focus.revertTo, CurrentTime);
    sync(display, False);
    setErrorHandler(previous);
    Window now = None;
    int revertTo = RevertToNone;
    getInputFocus(display, &now, &revertTo);
    if (now != focus.window) {
        setInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        sync(display, False);
    }
}

bool reportKeyRepeatsAsPresses() {
    using SetDetectableAutoRepeat = Bool (*)(Display*, Bool, Bool*);
    const auto setDetectableAutoRepeat = lookUp<SetDetectableAutoRepeat>("XkbSetDetectableAutoRepeat");
    Display* display = currentDisplay();
    if (!setDetectableAutoRepeat || display == nullptr) return false;
    Bool supported = False;
    return setDetectableAutoRepeat(display, True, &supported) == True && supported == True;
}
