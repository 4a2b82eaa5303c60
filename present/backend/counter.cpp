// The system clock the game reads: the time-stamp counter rated against CLOCK_MONOTONIC_RAW and
// kept to it while it runs where that is sound, else clock_gettime; in counts of 2^-30 s.
#include "counter.h"

#if GRAZER_HAS_COUNTER
#include <x86intrin.h>
#endif

namespace {

// The system's counter as the game reads it: started once (startCounter), then read on the
// game's thread alone.
struct SystemCounter {
  bool started = false;
  ClockState clock{};
};
SystemCounter systemCounter;
const PairedReader kSystemPairs = systemPairedReading;

}  // namespace

void startCounter() {
  if (systemCounter.started) return;
  systemCounter.started = true;
#if GRAZER_HAS_COUNTER
  Calibration calibration;
  if (counterIsUsable(counterIsInvariant(systemCpuid), kernelClockSource()) &&
      calibrateFromReadings(kSystemPairs, calibration)) {
    startCounterClock(systemCounter.clock, calibration);
  }
#endif
}

bool readsTimeStampCounter() {
  return systemCounter.clock.counter;
}

std::uint64_t readCounter() {
#if GRAZER_HAS_COUNTER
  // A plain rdtsc: every reading is fresh, and nothing needs it ordered against the code around.
  if (systemCounter.clock.counter) {
    return counterReading(systemCounter.clock, __rdtsc(), kSystemPairs);
  }
#endif
  return fallbackReading(systemCounter.clock);
}
