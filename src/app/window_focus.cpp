// X11 focus save and restore, key-repeat reporting, the keys down and the pointer grab, with the Xlib and GLX functions looked up
// in the already loaded libraries (the toolkit brings libX11 and libGL), so the viewer links no X
// library of its own.
#include "app/window_focus.h"

#include <GL/freeglut_std.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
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

namespace {

// The X name of a GLUT special key; NoSymbol for the keys not listed.
KeySym keySymFor(int glutKey) {
    if (glutKey >= GLUT_KEY_F1 && glutKey <= GLUT_KEY_F12) return XK_F1 + KeySym(glutKey - GLUT_KEY_F1);
    switch (glutKey) {
        case GLUT_KEY_LEFT: return XK_Left;
        case GLUT_KEY_UP: return XK_Up;
        case GLUT_KEY_RIGHT: return XK_Right;
        case GLUT_KEY_DOWN: return XK_Down;
        case GLUT_KEY_PAGE_UP: return XK_Page_Up;
        case GLUT_KEY_PAGE_DOWN: return XK_Page_Down;
        case GLUT_KEY_HOME: return XK_Home;
        case GLUT_KEY_END: return XK_End;
        case GLUT_KEY_INSERT: return XK_Insert;
        default: return NoSymbol;
    }
}

}  // namespace

std::set<int> specialKeysDown(const std::set<int>& glutKeys) {
    using QueryKeymap = int (*)(Display*, char[32]);
    using KeysymToKeycode = KeyCode (*)(Display*, KeySym);
    const auto queryKeymap = lookUp<QueryKeymap>("XQueryKeymap");
    const auto keysymToKeycode = lookUp<KeysymToKeycode>("XKeysymToKeycode");
    Display* display = currentDisplay();
    if (!queryKeymap || !keysymToKeycode || display == nullptr) return glutKeys;
    // One bit per X key code, 8 codes a byte, lowest code in the lowest bit.
    char keymap[32] = {};
    queryKeymap(display, keymap);
    std::set<int> down;
    for (const int key : glutKeys) {
        const KeySym symbol = keySymFor(key);
        const KeyCode code = symbol == NoSymbol ? 0 : keysymToKeycode(display, symbol);
        if (code == 0 || (keymap[code / 8] & (1 << (code % 8))) != 0) down.insert(key);
    }
    return down;
}

void releasePointerGrab() {
    using UngrabPointer = int (*)(Display*, Time);
    const auto ungrabPointer = lookUp<UngrabPointer>("XUngrabPointer");
    Display* display = currentDisplay();
    if (!ungrabPointer || display == nullptr) return;
    ungrabPointer(display, CurrentTime);
}

void unmapCurrentWindow() {
    using CurrentDrawable = XID (*)();
    using UnmapWindow = int (*)(Display*, Window);
    using Sync = int (*)(Display*, Bool);
    const auto currentDrawable = lookUp<CurrentDrawable>("glXGetCurrentDrawable");
    const auto unmapWindow = lookUp<UnmapWindow>("XUnmapWindow");
    const auto sync = lookUp<Sync>("XSync");
    Display* display = currentDisplay();
    if (!currentDrawable || !unmapWindow || !sync || display == nullptr) return;
    const XID window = currentDrawable();
    if (window == None) return;
    unmapWindow(display, window);
    sync(display, False);
}
