// The X keyboard, on X11: the focus around a full-screen mode, and how a held key's repeats are
// reported. The Xlib and GLX entry points are looked up at run time in the libraries the toolkit
// has loaded, so nothing here links X; where they are not loaded, every function does nothing.
#pragma once

// Where the keyboard focus was: an X window id, or X's None (0) or PointerRoot (1), with the
// revert-to mode it was set with.
struct KeyboardFocus {
    bool known = false;
    unsigned long window = 0;
    int revertTo = 0;
};

// The focus as the X server has it now, on the display of the current GL context.
KeyboardFocus currentKeyboardFocus();

// Sets the focus back to a saved one; waits until the server has done it, so every key pressed
// before is already queued and every key pressed after goes to the saved window. A saved window
// that is gone, or not viewable, would be an X error: the focus then goes to PointerRoot, where
// keys follow the pointer, rather than stay with a full-screen window about to be destroyed.
void restoreKeyboardFocus(const KeyboardFocus& focus);

// Asks the X server, for this process's connection alone, to report a held key's repeats as
// presses without releases between them (XKB's detectable auto-repeat), so that a repeat can be
// told from a new press without asking the server whether the key is down at the time the event
// is handled. True when the server does so.
bool reportKeyRepeatsAsPresses();
