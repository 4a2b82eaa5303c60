// The reads a frame makes hundreds of times, measured alone: the pointer and the clock.
#pragma once

// pointer/readPointer/0 and /1 (off and over the window); clock/monotonic, clock/scripted,
// clock/system and clock/readClock.
void registerReadingBenchmarks();
