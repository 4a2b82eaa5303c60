// The counter clock's checks and its fallback (counter_steering.h): each check rates the counter
// anew from the calibration's first pair and steers it by at most 488 ppm; a counter that
// drifted, ran back far or found no tight pair for long hands over to clock_gettime.
#include "counter_steering.h"

#include <time.h>

#include <algorithm>

namespace {

// A check every 1/8 s of readings: a burst costs about half a microsecond.
constexpr std::uint64_t kCheckCounts = kCounterFrequency / 8;
// A check that found no tight pair looks again about a millisecond later, up to 64 times in a
// row.
constexpr std::uint64_t kRetryCounts = kCounterFrequency / 1024;
constexpr int kMostMisses = 64;
// A check's pair is tight within four times the narrowest: a core that runs slower than it did
// at the calibration takes more ticks over the same raw clock reading.
constexpr std::uint64_t kCheckWidthFactor = 4;
// A check steers the rate by at most 2^-11 (488 ppm) to meet the raw clock at the next one.
constexpr std::int64_t kMostSteered = static_cast<std::int64_t>(kCheckCounts >> 11);
// A counter that drifted more than 2^-10 s (about a millisecond) off the raw clock between two
// checks no longer keeps its time.
constexpr std::int64_t kMostAhead = static_cast<std::int64_t>(kCounterFrequency >> 10);

std::uint64_t ticksFor(std::uint64_t counts, std::uint64_t multiplier) {
  return (counts << 32) / multiplier;
}

void newStretch(ClockState& clock, std::uint64_t ticks, std::uint64_t count,
                std::uint64_t multiplier, std::uint64_t counts) {
  clock.scale = scaleThrough(ticks, count, multiplier);
  clock.stretchStart = ticks;
  clock.stretchTicks = ticksFor(counts, clock.rate);
}

// The raw clock from here on, never behind the last reading: a clock that was ahead keeps its
// lead, one that was behind (a game that had not read it for a while) catches up at once.
std::uint64_t switchToFallback(ClockState& clock) {
  clock.counter = false;
  timespec now{};
  clock.followsRaw = clock_gettime(CLOCK_MONOTONIC_RAW, &now) == 0;
  const std::uint64_t raw = countFromNanoseconds(nanosecondsOf(now));
  clock.fallbackOffset = clock.followsRaw && clock.latest > raw ? clock.latest - raw : 0;
  return fallbackReading(clock);
}

}  // namespace

// Whatever the check finds, the reading goes on from where the clock was.
std::uint64_t checkedReading(ClockState& clock, std::uint64_t ticks, const PairedReader& read) {
  if (ticks < clock.stretchStart) {
    // A core whose counter lags this one's by a little: no time has passed. By a lot: the counter
    // was reset.
    if (clock.stretchStart - ticks <= clock.stretchTicks) return clock.latest;
    return switchToFallback(clock);
  }
  // The steering ends with its stretch: from there the clock goes on at the rate it has, however
  // late the check comes (after a pause of the game, or a long wait at the prompt).
  const std::uint64_t end = clock.stretchStart + clock.stretchTicks;
  const std::uint64_t atEnd = countFromTicks(clock.scale, end);
  PairedReading pair;
  CounterScale measured{};
  if (!tightestOf(read, pair) || widthOf(pair) > kCheckWidthFactor * clock.narrowest) {
    if (++clock.misses >= kMostMisses) return switchToFallback(clock);
    const std::uint64_t now = countFromTicks(scaleThrough(end, atEnd, clock.rate), ticks);
    newStretch(clock, ticks, now, clock.rate, kRetryCounts);
    return notBefore(clock.latest, now);
  }
  clock.misses = 0;
  if (!calibrateCounter(midpointOf(clock.anchor), clock.anchor.nanoseconds, midpointOf(pair),
                        pair.nanoseconds, measured)) {
    return switchToFallback(clock);
  }
  // The rate just measured covers the time since the stretch ended too.
  clock.rate = measured.multiplier;
  const CounterScale since = scaleThrough(end, atEnd, clock.rate);
  const std::uint64_t now = countFromTicks(since, ticks);
  const auto ahead = static_cast<std::int64_t>(countFromTicks(since, midpointOf(pair)) -
                                               countFromNanoseconds(pair.nanoseconds));
  if (ahead > kMostAhead || ahead < -kMostAhead) return switchToFallback(clock);
  const std::int64_t steered = std::clamp(ahead, -kMostSteered, kMostSteered);
  const auto slower =
      static_cast<__int128>(clock.rate) * steered / static_cast<__int128>(kCheckCounts);
  newStretch(clock, ticks, now, clock.rate - static_cast<std::uint64_t>(slower), kCheckCounts);
  return notBefore(clock.latest, now);
}

void startCounterClock(ClockState& clock, const Calibration& calibration) {
  clock.counter = true;
  clock.scale = calibration.scale;
  clock.rate = calibration.scale.multiplier;
  clock.anchor = calibration.first;
  clock.narrowest = calibration.narrowest;
  clock.misses = 0;
  clock.stretchStart = midpointOf(calibration.last);
  clock.stretchTicks = ticksFor(kCheckCounts, clock.rate);
}

std::uint64_t fallbackReading(ClockState& clock) {
  timespec now{};
  clock_gettime(clock.followsRaw ? CLOCK_MONOTONIC_RAW : CLOCK_MONOTONIC, &now);
  return notBefore(clock.latest, countFromNanoseconds(nanosecondsOf(now)) + clock.fallbackOffset);
}
