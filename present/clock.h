// The system's fresh clock behind the game clock: counts of 2^-30 s from the system's start,
// never decreasing. Read by the SDL window's windowCounter and the benchmarks' real-clock loads.
#pragma once

#include <cstdint>

// A power of two, so a count converts to seconds exactly.
inline constexpr std::uint64_t kClockFrequency = std::uint64_t{1} << 30;

// Chooses the clock's source; called before the first reading, later calls do nothing.
void startClock();
// A fresh reading.
std::uint64_t clockCount();
