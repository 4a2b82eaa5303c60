// The Wayland connection as SDL 2.26 does not report it: a compositor without a seat, where SDL
// crashes inside SDL_Init, and a connection lost, which SDL reports only as a quit event, the
// close control's. Used as the window opens (video_drivers.cpp) and by its events.
#pragma once

#include <SDL.h>

#include <string>

// Whether the Wayland compositor SDL would connect to (WAYLAND_DISPLAY, else wayland-0) offers
// a seat. True where no compositor answers: then there is nothing SDL could crash on; and where
// SDL is handed a connection (WAYLAND_SOCKET), which only one may take.
bool waylandOffersSeat();

// Why the window's Wayland connection is lost (the compositor has gone, a protocol error, a
// read error); empty while it holds, and on any other video driver.
std::string waylandConnectionLost(SDL_Window* window);
