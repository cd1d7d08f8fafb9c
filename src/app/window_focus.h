// Keyboard focus for the window whose GL context is current, on X11.
#pragma once

// Gives the X keyboard focus to the window of the current GL context when that window is
// viewable. Used on return from a full-screen mode: the toolkit gave the full-screen window the
// focus with no revert target, so once it is destroyed the focus is None and, without a window
// manager, no window would receive keys. Does nothing when the X or GLX entry points are not
// loaded in the process (they are looked up at run time, not linked).
void focusCurrentWindow();
