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

// Set by the handler below while restoreKeyboardFocus waits for the server's answer.
bool focusFailed = false;

int noteFocusError(Display*, XErrorEvent*) {
    focusFailed = true;
    return 0;
}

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
    using Sync = int (*)(Display*, Bool);
    using ErrorHandler = int (*)(Display*, XErrorEvent*);
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    const auto setInputFocus = lookUp<SetInputFocus>("XSetInputFocus");
    const auto sync = lookUp<Sync>("XSync");
    const auto setErrorHandler = lookUp<SetErrorHandler>("XSetErrorHandler");
    Display* display = currentDisplay();
    if (!focus.known || !setInputFocus || !sync || !setErrorHandler || display == nullptr) return;

    // Xlib's own handler ends the process on an error, so one of ours catches the answer to
    // this request alone: the queue is synced before it is installed and after the request.
    sync(display, False);
    focusFailed = false;
    const ErrorHandler previous = setErrorHandler(noteFocusError);
    setInputFocus(display, focus.window, focus.revertTo, CurrentTime);
    sync(display, False);
    setErrorHandler(previous);
    if (focusFailed) {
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
