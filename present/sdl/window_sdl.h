// The programs' window on SDL2, for main(): open it, then run its event and present loop on the
// main thread while the game runs on a thread of its own.
#pragma once

// Opens the window titled `title` and its renderer. False, after saying why on stderr, when
// there is no display or nothing to draw with.
bool sdlWindowOpen(const char* title);

// Handles the window's events, publishes input the moment it arrives, carries out the game's
// requests and presents the visible page, until the game ends the program.
[[noreturn]] void sdlWindowRun();
