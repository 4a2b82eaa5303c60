// The system clock the game reads: CLOCK_MONOTONIC, in counts of 2^-30 s.
#include "clock.h"

#include <time.h>

void startClock() {}

std::uint64_t clockCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // nsec < 10^9, so nsec << 30 fits in 64 bits.
  return (static_cast<std::uint64_t>(now.tv_sec) << 30) +
         (static_cast<std::uint64_t>(now.tv_nsec) << 30) / 1000000000u;
}
