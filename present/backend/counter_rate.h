// The counter's fixed-point arithmetic: counter ticks and nanoseconds to counts of 2^-30 s, the
// rate from two readings, and the clamp every reading goes through. Used by the probe, the
// rating, the steering, the system counter and their tests.
#pragma once

#include <time.h>

#include <cstdint>

// A power of two, so a count converts to seconds exactly.
inline constexpr std::uint64_t kCounterFrequency = std::uint64_t{1} << 30;
inline constexpr std::uint64_t kNanosecondsPerSecond = 1000000000u;

inline std::uint64_t nanosecondsOf(const timespec& t) {
  return static_cast<std::uint64_t>(t.tv_sec) * kNanosecondsPerSecond +
         static_cast<std::uint64_t>(t.tv_nsec);
}

// Counter ticks to counts: offset + ticks x multiplier / 2^32, in wrapping 64-bit arithmetic.
struct CounterScale {
  std::uint64_t multiplier;
  std::uint64_t offset;
};
// From two readings of the counter, each paired with CLOCK_MONOTONIC_RAW in nanoseconds; the
// offset makes the second pair read the same. False when the pairs give no usable rate.
bool calibrateCounter(std::uint64_t ticks0, std::uint64_t nanoseconds0, std::uint64_t ticks1,
                      std::uint64_t nanoseconds1, CounterScale& scale);
std::uint64_t countFromNanoseconds(std::uint64_t nanoseconds);

// Inline, with the clamp below: every reading of the game's clock runs through them.
inline std::uint64_t countFromTicks(const CounterScale& scale, std::uint64_t ticks) {
  const auto scaled =
      static_cast<std::uint64_t>(static_cast<unsigned __int128>(ticks) * scale.multiplier >> 32);
  return scale.offset + scaled;
}

// The clamp every reading goes through: a reading before the latest one reads as the latest.
inline std::uint64_t notBefore(std::uint64_t& latestReading, std::uint64_t reading) {
  if (reading < latestReading) return latestReading;
  latestReading = reading;
  return reading;
}

// The scale that reads `count` at `ticks` and goes on at `multiplier` from there.
inline CounterScale scaleThrough(std::uint64_t ticks, std::uint64_t count,
                                 std::uint64_t multiplier) {
  CounterScale scale{multiplier, 0};
  scale.offset = count - countFromTicks(scale, ticks);
  return scale;
}
