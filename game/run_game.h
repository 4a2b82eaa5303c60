// The program's entry procedure and the steps it goes through into play. runGame is started by
// main() (app/main.cpp) on the game's own thread and by the tests through runGameToEnd; the
// frame loads of the bench, the fingerprint test and the soak (tests/support/frame_loads.h),
// and the rules' and HUD's tests, take its steps without the prompt or the start screen.
#pragma once

#include <cstdint>

// Start-up, the difficulty prompt, the start screen and the frame loop; never returns.
[[noreturn]] void runGame();

// Start-up: the arithmetic the rules are written for, then the screen of the field's size with
// its two pages. The first call of a run.
void startUp();

// A new game at `difficulty` (difficultyFromNumber's tenths) as it waits for its start screen:
// every field zero but the difficulty and the chow rate.
void newGame(std::int32_t difficulty);

// Play begins on the field a level screen (or a load) set up: the frames are drawn on page 0
// while page 1 shows, the pointer is hidden and the frame counter starts.
void enterPlay();

// One pass of the frame loop: the rules, the drawing, the palette edition's frame counter and the
// flip. True when Escape is down at its end. Called by runGame and the frame loads.
bool playFrame();
