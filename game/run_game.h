// The program's entry procedure: start-up, the difficulty prompt, the start screen and the
// frame loop. Called by the window backend on the game's own thread; never returns.
#pragma once

[[noreturn]] void runGame();

// The palette edition's frame counter, as each frame of the loop runs it: the "FPS: " line
// before the flip and the count after it. Nothing in the true-colour edition.
void printFrameRate();
void countFrame();
