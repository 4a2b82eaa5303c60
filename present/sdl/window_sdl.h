// The programs' window on SDL2, for main(): it opens the window, then runs its event and present
// loop on the main thread while the game runs on a thread of its own.
#pragma once

// Opens the window titled `title` and its way of drawing, calls `started` (where main starts the
// game's thread), then handles the window's events, publishes input the moment it arrives,
// carries out the game's requests and presents the visible page, until the game ends the
// program. Returns 1, after saying why on stderr, when there is no display or nothing to draw
// with.
int sdlWindowRun(const char* title, void (*started)());
