// The system clock the game reads: the time-stamp counter calibrated against CLOCK_MONOTONIC_RAW
// where that is sound, else clock_gettime(CLOCK_MONOTONIC); in counts of 2^-30 s.
#include "clock.h"

#include <time.h>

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
// Long enough to land within some 10 ppm of a one-second calibration, short enough to go
// unnoticed before the difficulty prompt.
constexpr std::uint64_t kCalibrationNanoseconds = 20000000u;

bool started = false;
bool useCounter = false;
CounterScale counterScale{};
std::uint64_t latest = 0;

std::uint64_t monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * kNanosecondsPerSecond +
         static_cast<std::uint64_t>(now.tv_nsec);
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

// A counter reading paired with the raw clock: the counter read on both sides of the clock and
// taken halfway, so the pair is off by half a clock reading at most. False without a raw clock.
bool pairedReading(std::uint64_t& ticks, std::uint64_t& nanoseconds) {
  timespec raw{};
  const std::uint64_t before = __rdtsc();
  const bool read = clock_gettime(CLOCK_MONOTONIC_RAW, &raw) == 0;
  const std::uint64_t after = __rdtsc();
  ticks = before + (after - before) / 2;
  nanoseconds = static_cast<std::uint64_t>(raw.tv_sec) * kNanosecondsPerSecond +
                static_cast<std::uint64_t>(raw.tv_nsec);
  return read;
}

bool calibrate(CounterScale& scale) {
  std::uint64_t ticks0, nanoseconds0, ticks1, nanoseconds1;
  if (!pairedReading(ticks0, nanoseconds0)) return false;
  do {
    if (!pairedReading(ticks1, nanoseconds1) || nanoseconds1 < nanoseconds0) return false;
  } while (nanoseconds1 - nanoseconds0 < kCalibrationNanoseconds);
  return calibrateCounter(ticks0, nanoseconds0, ticks1, nanoseconds1, scale);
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
  scale.multiplier = static_cast<std::uint64_t>(multiplier);
  scale.offset = 0;
  scale.offset = countFromNanoseconds(nanoseconds1) - countFromTicks(scale, ticks1);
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

void startClock() {
  if (started) return;
  started = true;
#if GRAZER_HAS_COUNTER
  useCounter =
      counterIsUsable(counterIsInvariant(), kernelClockSource()) && calibrate(counterScale);
#endif
}

bool clockUsesCounter() {
  return useCounter;
}

std::uint64_t clockCount() {
#if GRAZER_HAS_COUNTER
  // A plain rdtsc: every reading is fresh, and nothing needs it ordered against the code around.
  if (useCounter) return notBefore(latest, countFromTicks(counterScale, __rdtsc()));
#endif
  return notBefore(latest, countFromNanoseconds(monotonicNanoseconds()));
}
