// The system clock the game reads: the time-stamp counter rated against CLOCK_MONOTONIC_RAW and
// kept to it while it runs where that is sound, else clock_gettime; in counts of 2^-30 s.
#include "counter.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define GRAZER_HAS_COUNTER 1
#else
#define GRAZER_HAS_COUNTER 0
#endif

namespace {

constexpr std::uint64_t kNanosecondsPerSecond = 1000000000u;
// Long enough to land within some 10 ppm of a one-second rating from tight pairs, short enough
// to go unnoticed before the difficulty prompt; the checks while the game runs do the rest.
constexpr std::uint64_t kCalibrationNanoseconds = 20000000u;
// Pairs a burst takes back to back, about half a microsecond: a thread switched out, or an
// interrupt, spoils one or two of them, not all.
constexpr int kBurst = 8;
// Stretches the rating starts afresh from a good pair before it gives up.
constexpr int kStretches = 8;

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

// The system's counter as the game reads it: started once (startCounter), then read on the
// game's thread alone.
struct SystemCounter {
  bool started = false;
  ClockState clock{};
};
SystemCounter systemCounter;
const PairedReader kSystemPairs = systemPairedReading;

std::uint64_t nanosecondsOf(const timespec& t) {
  return static_cast<std::uint64_t>(t.tv_sec) * kNanosecondsPerSecond +
         static_cast<std::uint64_t>(t.tv_nsec);
}

std::uint64_t width(const PairedReading& pair) {
  return pair.ticksAfter - pair.ticksBefore;
}

// The raw clock was read somewhere between the two counter reads: halfway is off by half the
// width at most.
std::uint64_t midpoint(const PairedReading& pair) {
  return pair.ticksBefore + width(pair) / 2;
}

// The tightest pair of a burst. False without a raw clock.
bool tightestOf(const PairedReader& read, PairedReading& tightest) {
  for (int i = 0; i < kBurst; ++i) {
    const PairedReading pair = read();
    if (!pair.read) return false;
    if (i == 0 || width(pair) < width(tightest)) tightest = pair;
  }
  return true;
}

// Within twice the narrowest, written so that no width can overflow it.
bool tight(const PairedReading& pair, std::uint64_t narrowest) {
  return width(pair) <= narrowest || width(pair) - narrowest <= narrowest;
}

// The scale that reads `count` at `ticks` and goes on at `multiplier` from there.
CounterScale through(std::uint64_t ticks, std::uint64_t count, std::uint64_t multiplier) {
  CounterScale scale{multiplier, 0};
  scale.offset = count - countFromTicks(scale, ticks);
  return scale;
}

std::uint64_t ticksFor(std::uint64_t counts, std::uint64_t multiplier) {
  return (counts << 32) / multiplier;
}

void newStretch(ClockState& clock, std::uint64_t ticks, std::uint64_t count,
                std::uint64_t multiplier, std::uint64_t counts) {
  clock.scale = through(ticks, count, multiplier);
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

// A check, at the first reading past the stretch: the rate measured again from the calibration's
// first pair, and steered so that the clock meets the raw clock at the next check. Whatever it
// finds, the reading goes on from where the clock was. Kept out of the readings' own code.
[[gnu::noinline, gnu::cold]] std::uint64_t checkedReading(ClockState& clock, std::uint64_t ticks,
                                                          const PairedReader& read) {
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
  if (!tightestOf(read, pair) || width(pair) > kCheckWidthFactor * clock.narrowest) {
    if (++clock.misses >= kMostMisses) return switchToFallback(clock);
    const std::uint64_t now = countFromTicks(through(end, atEnd, clock.rate), ticks);
    newStretch(clock, ticks, now, clock.rate, kRetryCounts);
    return notBefore(clock.latest, now);
  }
  clock.misses = 0;
  if (!calibrateCounter(midpoint(clock.anchor), clock.anchor.nanoseconds, midpoint(pair),
                        pair.nanoseconds, measured)) {
    return switchToFallback(clock);
  }
  // The rate just measured covers the time since the stretch ended too.
  clock.rate = measured.multiplier;
  const CounterScale since = through(end, atEnd, clock.rate);
  const std::uint64_t now = countFromTicks(since, ticks);
  const auto ahead = static_cast<std::int64_t>(countFromTicks(since, midpoint(pair)) -
                                               countFromNanoseconds(pair.nanoseconds));
  if (ahead > kMostAhead || ahead < -kMostAhead) return switchToFallback(clock);
  const std::int64_t steered = std::clamp(ahead, -kMostSteered, kMostSteered);
  const auto slower =
      static_cast<__int128>(clock.rate) * steered / static_cast<__int128>(kCheckCounts);
  newStretch(clock, ticks, now, clock.rate - static_cast<std::uint64_t>(slower), kCheckCounts);
  return notBefore(clock.latest, now);
}

#if GRAZER_HAS_COUNTER
bool counterIsInvariant() {
  unsigned a, b, c, d;
  if (__get_cpuid(0x80000000u, &a, &b, &c, &d) == 0 || a < 0x80000007u) return false;
  if (__get_cpuid(0x80000007u, &a, &b, &c, &d) == 0) return false;
  return (d & (1u << 8)) != 0;
}

std::string kernelClockSource() {
  std::FILE* f =
      std::fopen("/sys/devices/system/clocksource/clocksource0/current_clocksource", "r");
  if (f == nullptr) return {};
  char text[64] = {};
  const bool read = std::fgets(text, sizeof text, f) != nullptr;
  std::fclose(f);
  return read ? text : "";
}
#endif

}  // namespace

bool counterIsUsable(bool invariantCounter, std::string_view kernelClockSource) {
  while (!kernelClockSource.empty() &&
         (kernelClockSource.back() == '\n' || kernelClockSource.back() == ' ')) {
    kernelClockSource.remove_suffix(1);
  }
  return invariantCounter && kernelClockSource == "tsc";
}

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
  scale =
      through(ticks1, countFromNanoseconds(nanoseconds1), static_cast<std::uint64_t>(multiplier));
  return true;
}

std::uint64_t countFromTicks(const CounterScale& scale, std::uint64_t ticks) {
  const auto scaled =
      static_cast<std::uint64_t>(static_cast<unsigned __int128>(ticks) * scale.multiplier >> 32);
  return scale.offset + scaled;
}

std::uint64_t countFromNanoseconds(std::uint64_t nanoseconds) {
  // The remainder is below 10^9 < 2^30, so shifting it by 30 fits in 64 bits.
  return (nanoseconds / kNanosecondsPerSecond << 30) +
         (nanoseconds % kNanosecondsPerSecond << 30) / kNanosecondsPerSecond;
}

std::uint64_t notBefore(std::uint64_t& latestReading, std::uint64_t reading) {
  if (reading < latestReading) return latestReading;
  latestReading = reading;
  return reading;
}

PairedReading systemPairedReading() {
  PairedReading pair;
#if GRAZER_HAS_COUNTER
  timespec raw{};
  pair.ticksBefore = __rdtsc();
  pair.read = clock_gettime(CLOCK_MONOTONIC_RAW, &raw) == 0;
  // The raw clock's own counter read is done before this one starts.
  _mm_lfence();
  pair.ticksAfter = __rdtsc();
  pair.nanoseconds = nanosecondsOf(raw);
#endif
  return pair;
}

bool calibrateFromReadings(const PairedReader& read, Calibration& calibration) {
  // The process's first clock call pays for the clock's pages (some 9 us): never a sample.
  read();
  // The yardstick of a tight pair: the narrowest of the stretches' many. A pair whose counter
  // ran back is as wide as can be.
  std::uint64_t narrowest = ~std::uint64_t{0};
  PairedReading first;
  if (!tightestOf(read, first)) return false;
  for (int stretch = 0; stretch < kStretches; ++stretch) {
    // The whole stretch, however long a pause inside it: the last pair is taken after it. (A raw
    // clock lost on the way reads 0 and ends it; the burst after finds it out.)
    PairedReading pair;
    do {
      pair = read();
      narrowest = std::min(narrowest, width(pair));
    } while (pair.nanoseconds - first.nanoseconds < kCalibrationNanoseconds);
    // The last pair, retaken while a noisy moment lasts, for up to another stretch.
    const std::uint64_t stretchEnd = pair.nanoseconds;
    PairedReading last;
    do {
      if (!tightestOf(read, last)) return false;
    } while (!tight(last, narrowest) && last.nanoseconds - stretchEnd < kCalibrationNanoseconds);
    if (!tight(last, narrowest)) return false;
    if (tight(first, narrowest)) {
      calibration.first = first;
      calibration.last = last;
      calibration.narrowest = narrowest;
      return calibrateCounter(midpoint(first), first.nanoseconds, midpoint(last), last.nanoseconds,
                              calibration.scale);
    }
    // The first burst was spoilt throughout: a fresh stretch from the good pair.
    first = last;
  }
  return false;
}

void startCounterClock(ClockState& clock, const Calibration& calibration) {
  clock.counter = true;
  clock.scale = calibration.scale;
  clock.rate = calibration.scale.multiplier;
  clock.anchor = calibration.first;
  clock.narrowest = calibration.narrowest;
  clock.misses = 0;
  clock.stretchStart = midpoint(calibration.last);
  clock.stretchTicks = ticksFor(kCheckCounts, clock.rate);
}

std::uint64_t counterReading(ClockState& clock, std::uint64_t ticks, const PairedReader& read) {
  // One subtraction covers both a check that is due and a counter that ran back.
  if (ticks - clock.stretchStart >= clock.stretchTicks) return checkedReading(clock, ticks, read);
  return notBefore(clock.latest, countFromTicks(clock.scale, ticks));
}

std::uint64_t fallbackReading(ClockState& clock) {
  timespec now{};
  clock_gettime(clock.followsRaw ? CLOCK_MONOTONIC_RAW : CLOCK_MONOTONIC, &now);
  return notBefore(clock.latest, countFromNanoseconds(nanosecondsOf(now)) + clock.fallbackOffset);
}

void startCounter() {
  if (systemCounter.started) return;
  systemCounter.started = true;
#if GRAZER_HAS_COUNTER
  Calibration calibration;
  if (counterIsUsable(counterIsInvariant(), kernelClockSource()) &&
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
