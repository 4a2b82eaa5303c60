// Counts the game's clock readings: the link wraps windowCounter (-Wl,--wrap), so every reading
// the core library makes passes here on its way to the fake window's clock.
#include "clock_count.h"

#include <cstdint>

namespace {
long readings = 0;
}  // namespace

long clockReadings() {
  return readings;
}

// The mangled name of std::uint64_t windowCounter(), as the linker sees it.
extern "C" std::uint64_t __real__Z13windowCounterv();
extern "C" std::uint64_t __wrap__Z13windowCounterv() {
  ++readings;
  return __real__Z13windowCounterv();
}
