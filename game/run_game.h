// The program's entry procedure: start-up, the difficulty prompt, the start screen and the
// frame loop. Called by the window backend on the game's own thread; never returns.
#pragma once

[[noreturn]] void runGame();
