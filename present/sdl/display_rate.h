// The refresh period of the display the window is on, as the display server has it now. Used by
// the window's geometry (window_geometry.cpp), at each change and once a second.
#pragma once

#include <SDL.h>

#include "pacing.h"

// Zero where the display does not say. On X11 read from RandR, on Wayland from the wl_output's
// mode events: SDL 2.26 reads the desktop mode once, at start, and keeps its rate after a mode
// change.
pacing::Duration displayRefreshPeriod(SDL_Window* window);
