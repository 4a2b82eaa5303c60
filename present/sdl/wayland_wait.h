// The window's wait for events on Wayland, on the display's socket instead of in SDL: SDL 2.26's
// own wait leaks there (wayland_wait.cpp says how). Main thread only, but for waylandWake.
#pragma once

#include <SDL.h>

#include <chrono>

// Takes over the waits for `window` when it is a Wayland one; false elsewhere, or when the
// display's socket cannot be had, and SDL's wait stays in use.
bool waylandWaitOpen(SDL_Window* window);
bool waylandWaitInUse();
// Sends what was asked of the compositor, then blocks until its socket has something to read,
// waylandWake was called (now or since the last wait), a signal came, or `wait` passed. The
// events themselves are SDL's to read (SDL_PollEvent). A connection that broke hands the waits
// back to SDL, whose quit tells the program.
void waylandWaitFor(std::chrono::nanoseconds wait);
// Any thread: ends the wait under way, or the next one. False when the waits are SDL's.
bool waylandWake();
