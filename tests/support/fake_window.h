// The scripted window of the tests: a clock that moves only when told to, input set directly
// or by a script of timed actions, and an end of program that unwinds instead of exiting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "window_state.h"

// Thrown by endProgram; runGame unwinds to the test that started it.
struct ProgramEnded {
  int status;
};

// Back to a fresh window: time `start` (seconds since boot), nothing held, buffer empty, pointer
// outside the window, no script, the clock moving only when set.
void fakeReset(double start = 1000.0);

double fakeNow();
void fakeSetTime(double seconds);
void fakeAdvance(double seconds);
// The clock moves on by this much at every input read and wait, so scripted waits progress.
void fakeSetPollStep(double seconds);
// The clock moves on by this much at every reading of it, as a real clock does between readings.
void fakeSetReadStep(double seconds);
// From now until the next reset the game reads the system clock (counter.h) instead of the
// scripted one; fakeNow tells its time then, and fakeSetTime and fakeAdvance do nothing.
void fakeUseSystemClock();
// The game's clock readings since the reset.
long fakeClockReads();

void fakePointer(int x, int y);  // inside the drawing area
void fakePointerOutside();
void fakeFocus(bool active);
void fakeButton(int bit, bool down);
void fakeKey(int scanCode, bool down);
void fakeType(int code);  // a character 1-255, or kExtended | e
void fakeTypeText(const std::string& text);

// Runs `action` at the first input read or wait at or after `time`.
void fakeAt(double time, std::function<void()> action);
// Runs `action` at every input read or wait from now on (after the timed actions).
void fakeEveryPoll(std::function<void()> action);
// Runs `action` each time the window is told the page it shows changed, until the next reset.
void fakeOnPageChanged(std::function<void()> action);
// Counts windowPoll calls since the reset.
long fakePolls();

// What the game asked of the window.
struct FakeRequests {
  int beeps = 0;
  int beepHertz = 0, beepMilliseconds = 0;  // of the last beep
  int pointerX = -2, pointerY = -2, visibility = -2;
  int pointerRequests = 0;
  int opened = 0;
  int pageChanges = 0;  // times the window was told the page it shows changed
};
const FakeRequests& fakeRequests();

// Runs runGame until it ends the program; returns the exit status.
int runGameToEnd();
