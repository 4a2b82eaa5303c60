// The system's fresh clock behind the game clock: counts of 2^-30 s from the system's start,
// never decreasing. Read by the SDL window's windowCounter and the benchmarks' real-clock loads;
// the parts below startClock are its arithmetic, for the clock's tests.
#pragma once

#include <cstdint>
#include <string_view>

// A power of two, so a count converts to seconds exactly.
inline constexpr std::uint64_t kClockFrequency = std::uint64_t{1} << 30;

// Chooses the source: the time-stamp counter where the CPU keeps it invariant and the kernel
// keeps time by it, calibrated here for some 20 ms; clock_gettime otherwise. Called before the
// first reading; later calls do nothing.
void startClock();
// A fresh reading, on the game's thread.
std::uint64_t clockCount();
// Whether startClock chose the time-stamp counter.
bool clockUsesCounter();

// The counter only where it is invariant and it is the kernel's own clock source (the contents
// of /sys/devices/system/clocksource/clocksource0/current_clocksource).
bool counterIsUsable(bool invariantCounter, std::string_view kernelClockSource);

// Counter ticks to counts: offset + ticks x multiplier / 2^32, in wrapping 64-bit arithmetic.
struct CounterScale {
  std::uint64_t multiplier;
  std::uint64_t offset;
};
// From two readings of the counter, each paired with CLOCK_MONOTONIC_RAW in nanoseconds; the
// offset makes the second pair read the same. False when the pairs give no usable rate.
bool calibrateCounter(std::uint64_t ticks0, std::uint64_t nanoseconds0, std::uint64_t ticks1,
                      std::uint64_t nanoseconds1, CounterScale& scale);
std::uint64_t countFromTicks(const CounterScale& scale, std::uint64_t ticks);
std::uint64_t countFromNanoseconds(std::uint64_t nanoseconds);
// The clamp every reading goes through: a reading before the latest one reads as the latest.
std::uint64_t notBefore(std::uint64_t& latest, std::uint64_t reading);
