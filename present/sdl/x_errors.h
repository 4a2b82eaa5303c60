// The X errors the window lives through: those about a window the window manager has already
// destroyed. Installed by window_sdl.cpp once SDL's X11 driver is up.
#pragma once

// Where the window is on X11: from now on an error about a window that no longer exists passes
// without a word; every other error goes on to the handler before (SDL's, then Xlib's, which
// prints it and ends the program). Anywhere else it does nothing.
void xErrorsOpen();
