// The program's entry procedure: start-up, the difficulty prompt, the start screen and the
// frame loop. Called by the window backend on the game's own thread; never returns.
#pragma once

[[noreturn]] void runGame();

// One pass of the frame loop: the rules, the drawing, the palette edition's frame counter and the
// flip. True when Escape is down at its end. Called by runGame, the frame bench and the soak.
bool playFrame();
