// The window backend contract, implemented by three backends chosen at link time: the SDL2 window
// of the programs (window_game_thread.cpp), the scripted fake of the tests, benchmarks and soak
// (tests/support), and the window with no window of the icon painter (present/headless).
// Everything here is called on the game thread; a backend reaches the game only through
// window_state.h.
#pragma once

#include <cstdint>

// Called once by openScreen. False when there is no window to show the pages in.
bool windowOpen(int depth);

// Called by every input read and every wait of the services. The SDL window keeps the shared
// state fresh on its own thread and does nothing here; the fake plays its script.
void windowPoll();

// The game clock's source: a counter that never decreases, counting from before the program
// started. The game clock starts it once, at its first reading, before any other reading
// (where the counter is calibrated, this is when: the SDL window takes some 20 ms), and learns
// its frequency in counts a second (0 when there is no such counter, in which case
// windowMilliseconds is used instead).
std::uint64_t windowStartCounter();
std::uint64_t windowCounter();
std::uint64_t windowMilliseconds();

// Lets the game thread rest (only the line editor's 25 ms wait for a key uses it).
void windowPause(double seconds);

// Requests carried out by the window, never waited for. x < 0: the pointer is not moved; x, y
// are otherwise drawing-area pixels already clamped. visibility 0 hides, > 0 shows, < 0 keeps.
void windowSetPointer(std::int32_t x, std::int32_t y, std::int32_t visibility);
void windowBeep(int hertz, int milliseconds);

// Called after the page the window shows changed (a flip, or drawing on the shown page): a
// window that rests while nothing changes must look again.
void windowPageChanged();

// Ends the process with the status; the window goes with it.
[[noreturn]] void windowEnd(int status);
