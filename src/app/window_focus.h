// The X keyboard and pointer, on X11: the focus around a full-screen mode, how a held key's
// repeats are reported, which keys are down, and the pointer grab a held button makes. The Xlib and GLX entry points are looked up at run time in the libraries the toolkit
// has loaded, so nothing here links X; where they are not loaded, every function does nothing.
#pragma once

#include <set>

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

// Of the toolkit's special-key codes given, those the server has down now. A key it has no X
// name for, or every key when X is not loaded, is reported down, so that nothing is forgotten
// for want of an answer.
std::set<int> specialKeysDown(const std::set<int>& glutKeys);

// Releases the pointer grab this client holds, the one a mouse button held down in one of its
// windows makes, so that the toolkit can grab the pointer for a full-screen window at once
// instead of waiting for the button to come up. Does nothing when there is none.
void releasePointerGrab();

// Unmaps the X window of the current GL context (the toolkit's window whose context it is) and
// waits until the server has done it, so that every event sent to it before is queued by then
// and none can follow.
void unmapCurrentWindow();
