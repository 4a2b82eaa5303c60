// The system clock behind the game clock: which source it picks (CPUs as tables of CPUID leaves,
// the kernel's clock source), the counter's calibration from injected readings, the fallback's
// conversion, the clamp, and the clock of this machine. The sampling loop and the checks while it
// runs are in counter_steps_test.cpp.
#include <gtest/gtest.h>

#include <time.h>

#include <cmath>
#include <cstdint>

#include "counter.h"

namespace {

constexpr std::uint64_t kGiga = 1000000000u;

TEST(SystemClock, TheCounterOnlyWhereItIsInvariantAndTheKernelsSource) {
  struct Case {
    bool invariant;
    const char* source;
    bool usable;
  } const cases[] = {
      {true, "tsc\n", true},   {true, "tsc", true},        {false, "tsc\n", false},
      {true, "hpet\n", false}, {true, "acpi_pm\n", false}, {true, "kvm-clock\n", false},
      {true, "", false},       {true, "tsc2\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(counterIsUsable(c.invariant, c.source), c.usable) << c.invariant << " " << c.source;
  }
}

// CPUs as tables of their extended CPUID leaves. Leaf 0x80000000 names the highest; only where
// that reaches 0x80000007 does bit 8 of its EDX count. Each CPU's leaf 0x80000008 carries the
// opposite bits, so a probe that asks the wrong leaf answers wrongly.
TEST(SystemClock, TheCounterIsInvariantByBitEightOfLeaf80000007) {
  constexpr std::uint32_t kBit8 = 1u << 8;
  struct Cpu {
    const char* name;
    bool extended;          // answers leaf 0x80000000 at all
    std::uint32_t highest;  // its EAX
    bool answers7;          // answers leaf 0x80000007 (a CPU may, past its highest)
    std::uint32_t edx7;
    bool invariant;
  } const cpus[] = {
      {"highest 0x80000008, the bit alone", true, 0x80000008u, true, kBit8, true},
      {"highest exactly 0x80000007", true, 0x80000007u, true, kBit8, true},
      {"highest 0x8000001F, every bit", true, 0x8000001Fu, true, ~0u, true},
      {"the bit clear, every other set", true, 0x80000008u, true, ~kBit8, false},
      {"highest 0x80000006, leaf 7 stale with the bit", true, 0x80000006u, true, kBit8, false},
      {"highest 0x80000000", true, 0x80000000u, true, kBit8, false},
      {"no extended leaves", false, 0x80000008u, true, kBit8, false},
      {"leaf 7 unanswered", true, 0x80000007u, false, kBit8, false},
  };
  for (const Cpu& cpu : cpus) {
    const CpuidReader cpuid = [&cpu](std::uint32_t leaf) {
      // Registers are filled in even where the leaf is not read: the probe must not trust them.
      switch (leaf) {
        case 0x80000000u:
          return CpuidLeaf{cpu.extended, cpu.highest, 0, 0, 0};
        case 0x80000007u:
          return CpuidLeaf{cpu.answers7, 0, 0, 0, cpu.edx7};
        case 0x80000008u:
          return CpuidLeaf{cpu.highest >= 0x80000008u, 0, 0, 0, ~cpu.edx7};
        default:
          return CpuidLeaf{};
      }
    };
    EXPECT_EQ(counterIsInvariant(cpuid), cpu.invariant) << cpu.name;
  }
}

// A counter of an exact frequency, calibrated over 20 ms at some boot-time offset, must then read
// the raw clock's time (in counts) to within a few counts, and keep its rate for days.
TEST(SystemClock, CalibrationReadsTheRawClockAndKeepsItsRate) {
  struct Case {
    std::uint64_t hertz;
    std::uint64_t ticksAtBoot;  // counter value when the raw clock read 0 (a VM may start high)
    std::uint64_t uptime;       // raw nanoseconds at the calibration's start
  } const cases[] = {
      {2400000000u, 0, 600 * kGiga},
      {2994373000u, 7000000000000u, 5 * kGiga},
      {3700000000u, 123456789u, 86400 * kGiga},
      {100000000u, 0, 1 * kGiga},
      {1000000000u, 1u << 20, 40 * kGiga},
  };
  for (const auto& c : cases) {
    auto ticksAt = [&c](std::uint64_t ns) {
      return c.ticksAtBoot +
             static_cast<std::uint64_t>(static_cast<unsigned __int128>(ns) * c.hertz / kGiga);
    };
    const std::uint64_t ns0 = c.uptime;
    const std::uint64_t ns1 = c.uptime + 20000000u;
    CounterScale scale{};
    ASSERT_TRUE(calibrateCounter(ticksAt(ns0), ns0, ticksAt(ns1), ns1, scale)) << c.hertz;
    // The injected ticks are exact, so the rate is; what is left is the multiplier's rounding
    // (under 1 part in 2^31), which grows with the time since, and a count or two of rounding.
    // At the calibration and one second, one hour and thirty days later:
    for (const std::uint64_t later : {std::uint64_t{0}, kGiga, 3600 * kGiga, 2592000 * kGiga}) {
      const std::uint64_t ns = ns1 + later;
      const double expected = static_cast<double>(countFromNanoseconds(ns));
      const double got = static_cast<double>(countFromTicks(scale, ticksAt(ns)));
      const double countsPerTick = static_cast<double>(kCounterFrequency) / c.hertz;
      const double allowed = 2 + 2 * countsPerTick + static_cast<double>(later) * 1.1e-9 * 0.6;
      EXPECT_LE(std::fabs(got - expected), allowed)
          << c.hertz << " Hz, " << later / kGiga << " s after the calibration";
    }
  }
}

TEST(SystemClock, CalibrationRefusesReadingsWithoutARate) {
  CounterScale scale{};
  EXPECT_FALSE(calibrateCounter(1000, 5 * kGiga, 1000, 5 * kGiga + 20000000u, scale));
  EXPECT_FALSE(calibrateCounter(2000, 5 * kGiga, 1000, 5 * kGiga + 20000000u, scale));
  EXPECT_FALSE(calibrateCounter(1000, 5 * kGiga, 2000, 5 * kGiga, scale));
  // A counter so slow that one tick would be more than 2^32 counts.
  EXPECT_FALSE(calibrateCounter(0, 0, 1, 20 * kGiga, scale));
  // 1 GHz: 2^30 / 10^9 counts a tick, times 2^32, rounded; the second pair reads as itself.
  ASSERT_TRUE(calibrateCounter(0, 0, 20000000u, 20000000u, scale));
  EXPECT_EQ(scale.multiplier, 4611686018u);
  EXPECT_EQ(countFromTicks(scale, 20000000u), countFromNanoseconds(20000000u));
}

// The multiplier is the nearest whole one, up as well as down, and the clock reads true at the
// later pair, where the game starts reading it: with pairs an hour or a day apart the multiplier's
// rounding alone moves the earlier pair by hundreds of counts, so only the later one can be exact.
TEST(SystemClock, CalibrationRoundsTheRateAndReadsTrueAtTheLaterPair) {
  struct Case {
    std::uint64_t ticks0, nanoseconds0, ticks1, nanoseconds1;
    std::uint64_t multiplier, offset;
  } const cases[] = {
      // 3 GHz from boot, an hour: 2^62 / 3e9 = 1537228672.81 rounds up.
      {15000000000u, 5 * kGiga, 10815000000000u, 3605 * kGiga, 1537228673u, 18446744073709551136u},
      // 2.6 GHz with 7e12 ticks at boot, a day: 1773725391.70 rounds up.
      {7104000000000u, 40 * kGiga, 231744000000000u, 86440 * kGiga, 1773725392u,
       18446741182866163275u},
      // 500 MHz, an hour: 9223372036.85 rounds up past 2^33.
      {300123456789u, 600 * kGiga, 2100123456789u, 4200 * kGiga, 9223372037u,
       18446744073444430110u},
      // 2.4 GHz, an hour: 1921535841.01 rounds down.
      {1440000000000u, 600 * kGiga, 10080000000000u, 4200 * kGiga, 1921535841u, 27u},
      // 1 GHz with 2^20 ticks at boot, a day: 4611686018.43 rounds down.
      {40001048576u, 40 * kGiga, 86440001048576u, 86440 * kGiga, 4611686018u,
       18446744073708434318u},
  };
  for (const auto& c : cases) {
    CounterScale scale{};
    ASSERT_TRUE(calibrateCounter(c.ticks0, c.nanoseconds0, c.ticks1, c.nanoseconds1, scale));
    EXPECT_EQ(scale.multiplier, c.multiplier) << c.ticks1;
    EXPECT_EQ(scale.offset, c.offset) << c.ticks1;
    EXPECT_EQ(countFromTicks(scale, c.ticks1), countFromNanoseconds(c.nanoseconds1)) << c.ticks1;
  }
}

// The fallback's nanoseconds become counts of 2^-30 s, rounded down.
TEST(SystemClock, NanosecondsBecomeCounts) {
  struct Case {
    std::uint64_t nanoseconds, counts;
  } const cases[] = {
      {0, 0},
      {kGiga, kCounterFrequency},
      {kGiga + kGiga / 2, kCounterFrequency + kCounterFrequency / 2},
      {1, 1},
      {999999999u, kCounterFrequency - 2},
      {31 * kGiga + 250000000u, 31 * kCounterFrequency + kCounterFrequency / 4},
      {kGiga * 100 * 365 * 86400, kCounterFrequency * 100 * 365 * 86400},
  };
  for (const auto& c : cases) EXPECT_EQ(countFromNanoseconds(c.nanoseconds), c.counts);
}

TEST(SystemClock, AReadingNeverGoesBack) {
  struct Step {
    std::uint64_t reading, read;
  } const steps[] = {{100, 100}, {250, 250}, {240, 250},   {0, 250},
                     {250, 250}, {251, 251}, {1000, 1000}, {999, 1000}};
  std::uint64_t latest = 0;
  for (const auto& s : steps) EXPECT_EQ(notBefore(latest, s.reading), s.read) << s.reading;
}

// On this machine, whichever source it chose: the readings count from the system's start, as the
// clock it follows does (CLOCK_MONOTONIC_RAW for the counter, which the kernel's time
// adjustments leave alone, CLOCK_MONOTONIC otherwise), and never decrease.
TEST(SystemClock, ReadsTheSystemsTimeAndNeverGoesBack) {
  startCounter();
  const auto system = [] {
    timespec now{};
    clock_gettime(readsTimeStampCounter() ? CLOCK_MONOTONIC_RAW : CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
  };
  // Between two readings of the system's clock, so a busy machine that stops this thread
  // between them cannot make the reading look wrong.
  const double before = system();
  const std::uint64_t first = readCounter();
  const double after = system();
  const double reading = static_cast<double>(first) / kCounterFrequency;
  EXPECT_GE(reading, before - 0.001)
      << (readsTimeStampCounter() ? "time-stamp counter" : "clock_gettime");
  EXPECT_LE(reading, after + 0.001)
      << (readsTimeStampCounter() ? "time-stamp counter" : "clock_gettime");
  std::uint64_t previous = first;
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t reading = readCounter();
    ASSERT_GE(reading, previous);
    previous = reading;
  }
  EXPECT_GT(previous, first);
}

}  // namespace
