// Whether SDL's video driver can show the window, and when not, why not: each driver SDL tried
// with its reason. Used by window_sdl.cpp as the window opens.
#pragma once

#include <string>

// Whether the driver SDL started shows a window somewhere. The drivers that draw nowhere
// (offscreen, dummy, evdev) count only where SDL_VIDEODRIVER names them.
bool videoDriverShows();

// "x11: not available, no connection to an X server; wayland: not available; ...": the drivers SDL
// tries (those SDL_VIDEODRIVER names, or else all it has) up to the first that starts, each tried
// again on its own for SDL's word on why it failed. Leaves the video system stopped.
std::string videoDriverFailures();

// Keeps SDL off its Wayland driver where the compositor offers no seat: SDL 2.26 crashes inside
// SDL_Init there. False, after saying why on stderr, when Wayland is the only driver asked for.
// Called before SDL_Init.
bool videoDriversAvoidSeatless(const char* title);
