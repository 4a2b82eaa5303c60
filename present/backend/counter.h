// The system counter behind the game clock: counts of 2^-30 s from the system's start, never
// decreasing. Read by the SDL window's windowCounter (window_game_thread.cpp) and by the fake
// window on the system clock (the benchmarks' real-clock loads); the parts below
// readsTimeStampCounter are its arithmetic and its steps, for the counter's tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

// A power of two, so a count converts to seconds exactly.
inline constexpr std::uint64_t kCounterFrequency = std::uint64_t{1} << 30;

// Chooses the source: the time-stamp counter where the CPU keeps it invariant and the kernel
// keeps time by it, rated here against CLOCK_MONOTONIC_RAW for some 20 ms and confirmed while
// the game reads it; clock_gettime otherwise. Called before the first reading; later calls do
// nothing.
void startCounter();
// A fresh reading, on the game's thread (one thread reads it at a time; it takes no lock).
std::uint64_t readCounter();
// Whether the readings come from the time-stamp counter now.
bool readsTimeStampCounter();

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

// One sample: the counter read just before and just after a reading of CLOCK_MONOTONIC_RAW.
// The raw clock was read between the two, so the narrower they lie, the truer the pair.
struct PairedReading {
  std::uint64_t ticksBefore = 0;
  std::uint64_t nanoseconds = 0;
  std::uint64_t ticksAfter = 0;
  bool read = false;  // false: there is no raw clock
};
// Where the clock takes its samples from: the system (systemPairedReading), or a test's script.
using PairedReader = std::function<PairedReading()>;
PairedReading systemPairedReading();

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
// A reading of the counter clock at `ticks`; `read` gives the pairs when a check is due.
std::uint64_t counterReading(ClockState& clock, std::uint64_t ticks, const PairedReader& read);
// A reading of clock_gettime, on from where the counter left off after a switch.
std::uint64_t fallbackReading(ClockState& clock);
