// The counter's rating at the start: its rate against CLOCK_MONOTONIC_RAW from two tight pairs
// at least 20 ms apart. Used by the system counter (counter.cpp), the steering's checks (which
// take their pairs the same way) and the counter's tests.
#pragma once

#include <cstdint>

#include "counter_probe.h"
#include "counter_rate.h"

inline std::uint64_t widthOf(const PairedReading& pair) {
  return pair.ticksAfter - pair.ticksBefore;
}

// The raw clock was read somewhere between the two counter reads: halfway is off by half the
// width at most.
inline std::uint64_t midpointOf(const PairedReading& pair) {
  return pair.ticksBefore + widthOf(pair) / 2;
}

// The tightest pair of a burst. False without a raw clock.
bool tightestOf(const PairedReader& read, PairedReading& tightest);

// What the first rating of the counter found: the scale, the two pairs it is rated from, and the
// narrowest pair seen (in ticks), the yardstick of a tight pair from then on.
struct Calibration {
  CounterScale scale{};
  PairedReading first, last;
  std::uint64_t narrowest = 0;
};
// Rates the counter from two tight pairs at least 20 ms apart: each the tightest of a burst and
// within twice the narrowest pair of the stretch between; a burst that is not is retaken. The
// first reading is never one of them. False without a raw clock or when no tight pair comes.
bool calibrateFromReadings(const PairedReader& read, Calibration& calibration);
