// The counter's rate from two readings and the raw clock's nanoseconds as counts
// (counter_rate.h), in 128-bit fixed point where a product needs it.
#include "counter_rate.h"

bool calibrateCounter(std::uint64_t ticks0, std::uint64_t nanoseconds0, std::uint64_t ticks1,
                      std::uint64_t nanoseconds1, CounterScale& scale) {
  if (ticks1 <= ticks0 || nanoseconds1 <= nanoseconds0) return false;
  // Counts a tick times 2^32 = nanoseconds x 2^62 / (10^9 x ticks), rounded; both products fit
  // in 128 bits.
  using Wide = unsigned __int128;
  const Wide numerator = static_cast<Wide>(nanoseconds1 - nanoseconds0) << 62;
  const Wide denominator = static_cast<Wide>(kNanosecondsPerSecond) * (ticks1 - ticks0);
  const Wide multiplier = (numerator + denominator / 2) / denominator;
  if (multiplier == 0 || multiplier >> 64 != 0) return false;
  scale = scaleThrough(ticks1, countFromNanoseconds(nanoseconds1),
                       static_cast<std::uint64_t>(multiplier));
  return true;
}

std::uint64_t countFromNanoseconds(std::uint64_t nanoseconds) {
  // The remainder is below 10^9 < 2^30, so shifting it by 30 fits in 64 bits.
  return (nanoseconds / kNanosecondsPerSecond << 30) +
         (nanoseconds % kNanosecondsPerSecond << 30) / kNanosecondsPerSecond;
}
