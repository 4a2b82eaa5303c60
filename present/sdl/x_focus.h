// The X server's keyboard focus, for when no window manager runs: SDL then hears of no focus
// change and its window never counts as focused, though its events still come. Used by the
// window's events (window_events.cpp).
#pragma once

#include <SDL.h>

// Whether the X server sends the keyboard to this window: the focus is the window, or it
// follows the pointer and the pointer is over the window. False on other video drivers.
bool xFocusIsTheWindows(SDL_Window* window);
// Whether an event SDL passes on is the X server's news of a focus change. SDL drops those that
// concern a focus following the pointer, such as another client taking the focus from it.
bool xFocusChanged(const SDL_SysWMEvent& event);
