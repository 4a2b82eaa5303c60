// The counter clock while the game runs: readings through the scale, a check against
// CLOCK_MONOTONIC_RAW every 1/8 s of them that steers the rate, and the switch to clock_gettime
// when the counter no longer keeps time. Used by the system counter (counter.cpp) and the
// counter's tests.
#pragma once

#include <cstdint>

#include "counter_probe.h"
#include "counter_rate.h"
#include "counter_rating.h"

// A running clock. Zero-initialised it reads CLOCK_MONOTONIC; startCounterClock puts it on the
// counter, which checks itself against CLOCK_MONOTONIC_RAW every 1/8 s of its readings.
struct ClockState {
  // Read by every reading.
  bool counter = false;
  CounterScale scale{};            // this stretch's
  std::uint64_t stretchStart = 0;  // ticks; the next check is due stretchTicks after it
  std::uint64_t stretchTicks = 0;
  std::uint64_t latest = 0;
  // Read by the checks.
  std::uint64_t rate = 0;  // the measured multiplier, unsteered
  PairedReading anchor;    // the calibration's first pair: each check rates the counter from it
  std::uint64_t narrowest = 0;
  int misses = 0;  // checks in a row without a tight pair
  // Read by the clock_gettime readings.
  bool followsRaw = false;  // CLOCK_MONOTONIC_RAW after a switch from the counter
  std::uint64_t fallbackOffset = 0;
};
void startCounterClock(ClockState& clock, const Calibration& calibration);

// A check, at the first reading past the stretch (or of a counter that ran back): the rate
// measured again from the calibration's first pair, and steered so that the clock meets the raw
// clock at the next check. Kept out of the readings' own code.
[[gnu::noinline, gnu::cold]] std::uint64_t checkedReading(ClockState& clock, std::uint64_t ticks,
                                                          const PairedReader& read);

// A reading of the counter clock at `ticks`; `read` gives the pairs when a check is due. Inline:
// it is the game's every reading of the clock.
inline std::uint64_t counterReading(ClockState& clock, std::uint64_t ticks,
                                    const PairedReader& read) {
  // One subtraction covers both a check that is due and a counter that ran back.
  if (ticks - clock.stretchStart >= clock.stretchTicks) return checkedReading(clock, ticks, read);
  return notBefore(clock.latest, countFromTicks(clock.scale, ticks));
}

// A reading of clock_gettime, on from where the counter left off after a switch.
std::uint64_t fallbackReading(ClockState& clock);
