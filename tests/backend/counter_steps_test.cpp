// The system clock's steps on a scripted machine: the counter's rating from paired readings (a
// thread switched out in the middle of one, bursts spoilt by interrupts), the checks while it
// runs (steering, late checks, counters that run back), the switch to clock_gettime, and the
// clock of this machine under load, bounded by the system's readings around each of its own.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "counter.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace {

constexpr std::uint64_t kGiga = 1000000000u;
constexpr std::uint64_t kMillisecond = 1000000u;
constexpr std::int64_t kCountsPerMillisecond = 1073742;  // 2^30 / 1000, rounded

// Nanoseconds a pair spends before and after its raw clock read beyond its own 30 + 30.
struct Pause {
  std::uint64_t beforeRaw = 0, afterRaw = 0;
};

// A machine for the clock: a counter of `hertz` ticks a second that read `ticksAtBoot` when the
// raw clock read 0, and a thread taking pairs back to back, 60 ns each with the raw clock read
// halfway and 40 ns between them. `pauseAt` switches the thread out inside a pair (by its index
// from 0 and the raw time it starts at), on either side of its raw read. All times stay whole
// multiples of 10 ns, so at these frequencies every tick is exact.
struct Machine {
  std::uint64_t hertz = 3000000000u;
  std::uint64_t ticksAtBoot = 0;
  std::uint64_t now = 5 * kGiga;  // raw nanoseconds
  long pairs = 0;
  bool rawClock = true;
  std::function<Pause(long, std::uint64_t)> pauseAt = [](long, std::uint64_t) { return Pause{}; };

  std::uint64_t ticksAt(std::uint64_t nanoseconds) const {
    return ticksAtBoot +
           static_cast<std::uint64_t>(static_cast<unsigned __int128>(nanoseconds) * hertz / kGiga);
  }
  PairedReading pair() {
    const Pause pause = pauseAt(pairs++, now);
    PairedReading p;
    p.ticksBefore = ticksAt(now);
    now += pause.beforeRaw + 30;
    p.nanoseconds = rawClock ? now : 0;  // as an unread timespec{}
    p.read = rawClock;
    now += pause.afterRaw + 30;
    p.ticksAfter = ticksAt(now);
    now += 40;
    return p;
  }
  PairedReader reader() {
    return [this] { return pair(); };
  }
};

std::uint64_t width(const PairedReading& p) {
  return p.ticksAfter - p.ticksBefore;
}

// The first pair of the stretch's end: the one whose raw read is 20 ms or more after `start`.
bool crossesTwentyMilliseconds(std::uint64_t start, std::uint64_t pairStart) {
  return pairStart + 30 >= start + 20 * kMillisecond;
}

TEST(ClockSteps, TheCounterIsRatedFromTightPairsAFullTwentyMillisecondsApart) {
  struct Case {
    std::uint64_t hertz, ticksAtBoot, start;
    std::uint64_t multiplier;  // round(2^62 / hertz)
  } const cases[] = {
      {3000000000u, 0, 5 * kGiga, 1537228673u},                   // 2^62 / 3e9 = ...72.81
      {2600000000u, 7000000000000u, 86400 * kGiga, 1773725392u},  // ...91.70
      {2400000000u, 0, 600 * kGiga, 1921535841u},                 // ...41.01
      {1000000000u, 1u << 20, 40 * kGiga, 4611686018u},           // ...18.43
      {500000000u, 123456789u, 1 * kGiga, 9223372037u},           // ...36.86
  };
  for (const auto& c : cases) {
    Machine m;
    m.hertz = c.hertz;
    m.ticksAtBoot = c.ticksAtBoot;
    m.now = c.start;
    Calibration cal;
    ASSERT_TRUE(calibrateFromReadings(m.reader(), cal)) << c.hertz;
    EXPECT_EQ(cal.scale.multiplier, c.multiplier) << c.hertz;
    // The rating spans the whole stretch and ends with the burst right after it.
    const std::uint64_t span = cal.last.nanoseconds - cal.first.nanoseconds;
    EXPECT_GE(span, 20 * kMillisecond) << c.hertz;
    EXPECT_LE(span, 20 * kMillisecond + 1000) << c.hertz;
    // Neither end is the first reading, which the process's first clock call would be.
    EXPECT_GT(cal.first.nanoseconds, c.start + 30) << c.hertz;
    // The clock reads the raw clock's time at the later pair.
    EXPECT_EQ(countFromTicks(cal.scale, (cal.last.ticksBefore + cal.last.ticksAfter) / 2),
              countFromNanoseconds(cal.last.nanoseconds))
        << c.hertz;
    EXPECT_EQ(cal.narrowest, m.ticksAt(60) - m.ticksAt(0)) << c.hertz;
  }
}

// Whatever is switched out, the rating comes from pairs as tight as the machine's narrowest
// (60 ns, 180 ticks at 3 GHz) and is exact. Taking the pair that carried the loop past 20 ms as
// it came, a 4 ms time slice inside it made the rate 10 % off.
TEST(ClockSteps, APairSwitchedOutIsNeverOneTheRateComesFrom) {
  const std::uint64_t start = 5 * kGiga;
  struct Case {
    const char* what;
    std::function<Pause(long, std::uint64_t)> pauseAt;
  } const cases[] = {
      {"4 ms inside the pair that carries the stretch past 20 ms, before its raw read",
       [done = false, start](long, std::uint64_t t) mutable {
         if (done || !crossesTwentyMilliseconds(start, t + 4 * kMillisecond)) return Pause{};
         done = true;
         return Pause{4 * kMillisecond, 0};
       }},
      {"4 ms inside the pair that carries the stretch past 20 ms, after its raw read",
       [done = false, start](long, std::uint64_t t) mutable {
         if (done || !crossesTwentyMilliseconds(start, t)) return Pause{};
         done = true;
         return Pause{0, 4 * kMillisecond};
       }},
      {"the process's first clock call, 9 us in the clock's page faults",
       [](long i, std::uint64_t) {
         return i == 0 ? Pause{9000, 0} : Pause{};
       }},
      {"every pair of the first burst 2 us wide (interrupts after the raw read)",
       [](long i, std::uint64_t) {
         return i <= 8 ? Pause{0, 2000} : Pause{};
       }},
      {"three bursts after the stretch 2 us wide, then a 3 ms slice",
       [n = 0, start](long, std::uint64_t t) mutable {
         if (!crossesTwentyMilliseconds(start, t) || n > 24) return Pause{};
         return ++n <= 24 ? Pause{0, 2000} : Pause{3 * kMillisecond, 0};
       }},
      {"a noisy 15 ms after the stretch, every pair 2 us wide",
       [start](long, std::uint64_t t) {
         return crossesTwentyMilliseconds(start, t) && t < start + 35 * kMillisecond
                    ? Pause{2000, 0}
                    : Pause{};
       }},
      {"three bursts after the stretch 2.5 times as wide as the narrowest",
       [n = 0, start](long, std::uint64_t t) mutable {
         return crossesTwentyMilliseconds(start, t) && ++n <= 24 ? Pause{0, 90} : Pause{};
       }},
      {"seven pairs in eight 50 ns slower after their raw read (cache misses)",
       [](long i, std::uint64_t) {
         return i % 8 != 5 ? Pause{0, 50} : Pause{};
       }},
      {"10 ms in the middle of the stretch",
       [](long i, std::uint64_t) {
         return i == 50000 ? Pause{0, 10 * kMillisecond} : Pause{};
       }},
  };
  for (const auto& c : cases) {
    Machine m;
    m.now = start;
    m.pauseAt = c.pauseAt;
    Calibration cal;
    ASSERT_TRUE(calibrateFromReadings(m.reader(), cal)) << c.what;
    EXPECT_EQ(cal.scale.multiplier, 1537228673u) << c.what;
    EXPECT_EQ(width(cal.first), 180u) << c.what;
    EXPECT_EQ(width(cal.last), 180u) << c.what;
    EXPECT_GE(cal.last.nanoseconds - cal.first.nanoseconds, 20 * kMillisecond) << c.what;
  }
}

// Twice the narrowest is still tight: from the stretch on every pair 120 ns wide (its raw read
// halfway, so just as true) rates the counter as exactly.
TEST(ClockSteps, PairsTwiceTheNarrowestAreTightEnough) {
  const std::uint64_t start = 5 * kGiga;
  Machine m;
  m.now = start;
  m.pauseAt = [start](long, std::uint64_t t) {
    return crossesTwentyMilliseconds(start, t) ? Pause{30, 30} : Pause{};
  };
  Calibration cal;
  ASSERT_TRUE(calibrateFromReadings(m.reader(), cal));
  EXPECT_EQ(cal.scale.multiplier, 1537228673u);
  EXPECT_EQ(width(cal.last), 360u);
  EXPECT_LE(cal.last.nanoseconds - cal.first.nanoseconds, 20 * kMillisecond + 10000);
}

// A first burst narrower than any pair of the stretch after it (the core got busier) is tight
// too: the rating spans the one stretch.
TEST(ClockSteps, AFirstPairNarrowerThanTheStretchsIsTight) {
  const std::uint64_t start = 5 * kGiga;
  Machine m;
  m.now = start;
  m.pauseAt = [](long i, std::uint64_t) { return i > 8 ? Pause{10, 10} : Pause{}; };
  Calibration cal;
  ASSERT_TRUE(calibrateFromReadings(m.reader(), cal));
  EXPECT_EQ(cal.scale.multiplier, 1537228673u);
  EXPECT_EQ(width(cal.first), 180u);
  EXPECT_LE(cal.last.nanoseconds - cal.first.nanoseconds, 20 * kMillisecond + 10000);
}

TEST(ClockSteps, NoRatingWithoutARawClockOrTightPairs) {
  const std::uint64_t start = 5 * kGiga;
  struct Case {
    const char* what;
    std::function<void(Machine&)> setUp;
  } const cases[] = {
      {"no raw clock", [](Machine& m) { m.rawClock = false; }},
      {"the raw clock lost in the middle of the stretch",
       [](Machine& m) {
         m.pauseAt = [&m](long i, std::uint64_t) {
           if (i == 1000) m.rawClock = false;
           return Pause{};
         };
       }},
      {"every pair after the stretch 2 us wide, for another 20 ms and on",
       [start](Machine& m) {
         m.pauseAt = [start](long, std::uint64_t t) {
           return crossesTwentyMilliseconds(start, t) ? Pause{1000, 1000} : Pause{};
         };
       }},
      {"a raw clock that runs back",
       [](Machine& m) {
         m.pauseAt = [&m](long i, std::uint64_t) {
           if (i == 1000) m.now -= 1000000;
           return Pause{};
         };
       }},
  };
  for (const auto& c : cases) {
    Machine m;
    m.now = start;
    c.setUp(m);
    Calibration cal;
    EXPECT_FALSE(calibrateFromReadings(m.reader(), cal)) << c.what;
  }
}

// --- The checks while the clock runs. ---

// A rating of the machine that came out `ppm` fast (the later pair still reading as itself), as
// an untight pair would leave it; the clock on the counter from there.
ClockState clockOff(Machine& m, double ppm) {
  Calibration cal;
  EXPECT_TRUE(calibrateFromReadings(m.reader(), cal));
  const std::uint64_t mid = (cal.last.ticksBefore + cal.last.ticksAfter) / 2;
  const auto fast =
      static_cast<std::uint64_t>(static_cast<double>(cal.scale.multiplier) * ppm * 1e-6);
  cal.scale.multiplier += fast;
  cal.scale.offset = 0;
  cal.scale.offset = countFromNanoseconds(cal.last.nanoseconds) - countFromTicks(cal.scale, mid);
  ClockState clock;
  startCounterClock(clock, cal);
  return clock;
}

// The game's thread reading the clock every `step` of raw time until `until`, from `settledFrom`
// on: each reading against the raw clock at its tick, and against the reading before it.
struct Readings {
  std::int64_t worstAhead = 0;  // counts, either way
  // The rate less 1: over the whole run, and the extremes between two readings, where one count
  // either way is 9.3 ppm at 0.1 ms apart (two counts: 2e-5).
  double rate = 0, fastest = -1, slowest = 1;
  long checks = 0;        // bursts of pairs taken
  bool wentBack = false;  // a reading below the one before
};

Readings readEvery(Machine& m, ClockState& clock, std::uint64_t step, std::uint64_t until,
                   std::uint64_t settledFrom = 0) {
  Readings run;
  std::uint64_t first = 0, firstRaw = 0, previous = 0, previousRaw = 0;
  std::uint64_t latest = clock.latest;
  const PairedReader reader = m.reader();
  const long pairsBefore = m.pairs;
  auto rate = [](std::uint64_t from, std::uint64_t fromRaw, std::uint64_t to, std::uint64_t toRaw) {
    return static_cast<double>(to - from) /
               static_cast<double>(countFromNanoseconds(toRaw) - countFromNanoseconds(fromRaw)) -
           1;
  };
  for (std::uint64_t t = m.now + step; t <= until; t += step) {
    m.now = std::max(m.now, t);
    const std::uint64_t raw = m.now;
    const std::uint64_t reading = counterReading(clock, m.ticksAt(raw), reader);
    if (!clock.counter) break;
    run.wentBack = run.wentBack || reading < latest;
    latest = reading;
    if (raw < settledFrom) continue;
    const auto ahead = static_cast<std::int64_t>(reading - countFromNanoseconds(raw));
    run.worstAhead = std::max(run.worstAhead, ahead < 0 ? -ahead : ahead);
    if (first == 0) {
      first = reading;
      firstRaw = raw;
    } else {
      const double between = rate(previous, previousRaw, reading, raw);
      run.fastest = std::max(run.fastest, between);
      run.slowest = std::min(run.slowest, between);
      run.rate = rate(first, firstRaw, reading, raw);
    }
    previous = reading;
    previousRaw = raw;
  }
  run.checks = (m.pairs - pairsBefore) / 8;
  return run;
}

constexpr std::uint64_t kStep = 100000;  // a reading every 0.1 ms

// A rating 200 ppm fast: the first check, 1/8 s on, finds the clock 25 us ahead, measures the
// rate again over the longer stretch and slows the clock by just enough to meet the raw clock at
// the next check, from where it keeps to it, checking every 1/8 s. No reading steps or stalls.
TEST(ClockSteps, AChecksSteeringMeetsTheRawClockAtTheNextCheck) {
  Machine m;
  ClockState clock = clockOff(m, 200);
  const std::uint64_t started = m.now;
  const Readings before = readEvery(m, clock, kStep, started + 120 * kMillisecond);
  EXPECT_EQ(before.checks, 0);
  EXPECT_NEAR(before.rate, 200e-6, 1e-8);
  EXPECT_NEAR(before.worstAhead, 25770, 4);  // 200 ppm of 120 ms

  EXPECT_EQ(readEvery(m, clock, kStep, started + 126 * kMillisecond).checks, 1);
  const Readings steered =
      readEvery(m, clock, kStep, started + 249 * kMillisecond, started + 126 * kMillisecond);
  EXPECT_EQ(steered.checks, 0);
  EXPECT_NEAR(steered.rate, -200e-6, 1e-7);
  EXPECT_NEAR(steered.fastest, -200e-6, 2e-5);
  EXPECT_NEAR(steered.slowest, -200e-6, 2e-5);

  const Readings after =
      readEvery(m, clock, kStep, started + 1990 * kMillisecond, started + 251 * kMillisecond);
  EXPECT_EQ(after.checks, 14);  // at 250, 375, ... 1875 ms
  EXPECT_LE(after.worstAhead, 2);
  EXPECT_NEAR(after.rate, 0, 1e-8);
  EXPECT_NEAR(after.fastest, 0, 2e-5);
  EXPECT_NEAR(after.slowest, 0, 2e-5);
  EXPECT_FALSE(before.wentBack || steered.wentBack || after.wentBack);
  EXPECT_TRUE(clock.counter);
}

// 900 ppm fast: 121 000 counts (112 us) ahead at the first check, more than a stretch's
// steering may take (2^-11 of it, 65 536 counts); the clock runs at most 488 ppm slow, then
// 412 ppm for the rest, and meets the raw clock at the check after.
TEST(ClockSteps, TheSteeringNeverTakesMoreThan488ppm) {
  Machine m;
  ClockState clock = clockOff(m, 900);
  const std::uint64_t started = m.now;
  readEvery(m, clock, kStep, started + 126 * kMillisecond);
  const Readings steered =
      readEvery(m, clock, kStep, started + 374 * kMillisecond, started + 126 * kMillisecond);
  EXPECT_EQ(steered.checks, 1);
  EXPECT_NEAR(steered.slowest, -488.28e-6, 2e-5);
  EXPECT_NEAR(steered.fastest, -411.7e-6, 2e-5);
  EXPECT_NEAR(steered.rate, (-488.28e-6 * 124 - 411.7e-6 * 124) / 248, 1e-6);
  const Readings after =
      readEvery(m, clock, kStep, started + 1 * kGiga, started + 376 * kMillisecond);
  EXPECT_LE(after.worstAhead, 2);
  EXPECT_TRUE(clock.counter);
}

// A check that comes late (the game sat at the difficulty prompt for three hours, or paused a
// minute just after a check began to steer) takes the rate it measures for the whole time since
// the stretch ended: the reading is off by what the last stretch left at most, not by 10 ppm of
// three hours (108 ms) nor by a minute of steering (12 ms), and the counter keeps its place.
TEST(ClockSteps, ALateCheckTakesTheRateItMeasuresForTheTimeSince) {
  struct Case {
    const char* what;
    double ppm;
    std::uint64_t readUntil, pause;
    bool tightPairs;  // at the late check
    double ahead;     // counts
  } const cases[] = {
      // 10 ppm of the first 1/8 s stretch.
      {"three hours at the prompt after a rating 10 ppm fast", 10, 0, 3 * 3600 * kGiga, true, 1342},
      {"a minute's pause just after a steered check", 200, 130 * kMillisecond, 60 * kGiga, true, 0},
      {"the same, the late check finding no tight pair", 200, 130 * kMillisecond, 60 * kGiga, false,
       0},
  };
  for (const auto& c : cases) {
    Machine m;
    // Its multiplier, 1921535841.01, rounds to within 0.4 counts a minute (69 in three hours).
    m.hertz = 2400000000u;
    ClockState clock = clockOff(m, c.ppm);
    const std::uint64_t started = m.now;
    if (c.readUntil != 0) readEvery(m, clock, kStep, started + c.readUntil);
    if (!c.tightPairs) m.pauseAt = [](long, std::uint64_t) { return Pause{0, 2000}; };
    m.now += c.pause;
    const std::uint64_t raw = m.now;
    const std::uint64_t reading = counterReading(clock, m.ticksAt(raw), m.reader());
    EXPECT_TRUE(clock.counter) << c.what;
    EXPECT_NEAR(static_cast<double>(static_cast<std::int64_t>(reading - countFromNanoseconds(raw))),
                c.ahead, 72)
        << c.what;
  }
}

// A counter behind the last reading's, or the stretch's start, by a little is another core's:
// the reading stays where the clock was, on the counter. One reset far back cannot be rated:
// clock_gettime takes over, on from the last reading.
TEST(ClockSteps, ACounterThatRunsBack) {
  Machine m;
  ClockState clock = clockOff(m, 0);
  const std::uint64_t started = m.now;
  readEvery(m, clock, kStep, started + 200 * kMillisecond);
  const std::uint64_t latest = clock.latest;
  EXPECT_EQ(counterReading(clock, m.ticksAt(m.now) - 300, m.reader()), latest);
  EXPECT_EQ(counterReading(clock, clock.stretchStart - 300, m.reader()), latest);
  EXPECT_TRUE(clock.counter);

  EXPECT_GE(counterReading(clock, 1000, m.reader()), latest);
  EXPECT_FALSE(clock.counter);
}

// Checks that find no tight pair keep the rate and look again about a millisecond later (here
// the next reading after 0.98 ms: 1 ms on); after 64 such in a row the counter's rate cannot be
// confirmed and clock_gettime takes over.
TEST(ClockSteps, ChecksWithoutTightPairs) {
  struct Case {
    long spoiltBursts;
    bool counterAfter;
  } const cases[] = {{10, true}, {63, true}, {64, false}};
  for (const auto& c : cases) {
    Machine m;
    ClockState clock = clockOff(m, 100);
    const std::uint64_t started = m.now;
    readEvery(m, clock, kStep, started + 120 * kMillisecond);
    const long first = m.pairs;
    m.pauseAt = [&](long i, std::uint64_t) {
      return i - first < 8 * c.spoiltBursts ? Pause{1000, 1000} : Pause{};
    };
    const std::uint64_t tight = started + (125 + c.spoiltBursts) * kMillisecond;
    const Readings spoilt = readEvery(m, clock, kStep, tight - kMillisecond / 2);
    EXPECT_EQ(clock.counter, c.counterAfter) << c.spoiltBursts;
    if (!c.counterAfter) continue;
    EXPECT_EQ(spoilt.checks, c.spoiltBursts) << c.spoiltBursts;
    EXPECT_NEAR(spoilt.rate, 100e-6, 1e-7) << c.spoiltBursts;  // the rate kept
    EXPECT_EQ(readEvery(m, clock, kStep, tight + kMillisecond / 2).checks, 1) << c.spoiltBursts;
    const Readings after =
        readEvery(m, clock, kStep, tight + 300 * kMillisecond, tight + 126 * kMillisecond);
    EXPECT_LE(after.worstAhead, 2) << c.spoiltBursts;
  }
}

// Misses count only in a row: 40 checks without a tight pair, a good one, and 40 more keep the
// counter.
TEST(ClockSteps, MissesCountOnlyInARow) {
  Machine m;
  ClockState clock = clockOff(m, 100);
  const std::uint64_t started = m.now;
  readEvery(m, clock, kStep, started + 120 * kMillisecond);
  long first = m.pairs;
  m.pauseAt = [&](long i, std::uint64_t) { return i - first < 8 * 40 ? Pause{0, 2000} : Pause{}; };
  readEvery(m, clock, kStep, started + 200 * kMillisecond);
  first = m.pairs;
  readEvery(m, clock, kStep, started + 400 * kMillisecond);
  EXPECT_TRUE(clock.counter);
}

// A check judges its pairs against the rating's narrowest, with room for a core that now runs
// slower: three times as wide still checks the clock, five times as wide is no check at all
// (and 64 of those in a row hand over to clock_gettime).
TEST(ClockSteps, AChecksPairsAreTightWithinFourTimesTheRatingsNarrowest) {
  struct Case {
    std::uint64_t widthFactor;
    bool counterAfter;
  } const cases[] = {{3, true}, {5, false}};
  for (const auto& c : cases) {
    Machine m;
    ClockState clock = clockOff(m, 200);
    const std::uint64_t started = m.now;
    const std::uint64_t half = (c.widthFactor - 1) * 30;
    m.pauseAt = [half](long, std::uint64_t) { return Pause{half, half}; };
    const Readings run =
        readEvery(m, clock, kStep, started + 400 * kMillisecond, started + 251 * kMillisecond);
    EXPECT_EQ(clock.counter, c.counterAfter) << c.widthFactor;
    if (!c.counterAfter) continue;
    EXPECT_LE(run.worstAhead, 2) << c.widthFactor;
  }
}

// A counter that jumps against the raw clock (which the kernel reads from the same counter, so
// only another core's skew or a moved virtual machine does that) by less than about a
// millisecond stays the clock: the reading steps with the counter (back, it stands still until
// the counter has caught up) and keeps within a millisecond of the raw clock while the checks
// take the jump out (the rate measured across it is off by the jump over the time since the
// rating, and fades). By more, either way, the check after it finds that the counter no longer
// keeps the raw clock's time, and clock_gettime takes over.
TEST(ClockSteps, ACounterThatJumps) {
  struct Case {
    std::int64_t jumpMicroseconds;
    bool counterAfter;
  } const cases[] = {{750, true}, {-750, true}, {1500, false}, {-1500, false}};
  for (const auto& c : cases) {
    Machine m;
    ClockState clock = clockOff(m, 0);
    const std::uint64_t started = m.now;
    readEvery(m, clock, kStep, started + 200 * kMillisecond);
    m.ticksAtBoot += static_cast<std::uint64_t>(c.jumpMicroseconds * 3000);  // 3 GHz
    const Readings run = readEvery(m, clock, kStep, started + 260 * kMillisecond);
    EXPECT_EQ(clock.counter, c.counterAfter) << c.jumpMicroseconds;  // the check at 250 ms
    if (!c.counterAfter) continue;
    const Readings later = readEvery(m, clock, kStep, started + 3 * kGiga);
    EXPECT_TRUE(clock.counter) << c.jumpMicroseconds;
    EXPECT_LE(std::max(run.worstAhead, later.worstAhead), 806000) << c.jumpMicroseconds;  // 750 us
    EXPECT_FALSE(run.wentBack || later.wentBack) << c.jumpMicroseconds;
  }
}

// --- clock_gettime. ---

std::uint64_t systemCount(clockid_t id) {
  timespec now{};
  clock_gettime(id, &now);
  return countFromNanoseconds(static_cast<std::uint64_t>(now.tv_sec) * kGiga +
                              static_cast<std::uint64_t>(now.tv_nsec));
}

// Without the counter the clock reads CLOCK_MONOTONIC: every reading lies between two of its
// readings taken around it (the realtime clock is decades away, the raw one off by the time
// adjustments since boot).
TEST(ClockSteps, TheFallbackReadsClockMonotonic) {
  ClockState clock;
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t before = systemCount(CLOCK_MONOTONIC);
    const std::uint64_t reading = fallbackReading(clock);
    const std::uint64_t after = systemCount(CLOCK_MONOTONIC);
    ASSERT_GE(reading, before);
    ASSERT_LE(reading, after);
  }
}

// A counter whose time drifts more than about a millisecond from the raw clock's between two
// checks hands over to CLOCK_MONOTONIC_RAW: a clock ahead of it keeps its lead (it never steps
// back), one behind it catches up (a game that paused loses none of the pause), and from there
// it runs at the raw clock's rate.
TEST(ClockSteps, ASwitchToClockGettimeGoesOnFromTheLastReading) {
  const std::uint64_t rawNow = systemCount(CLOCK_MONOTONIC_RAW);
  struct Case {
    const char* what;
    std::uint64_t scriptedStart;  // the scripted raw clock's time, in nanoseconds
    bool keepsLead;
  } const cases[] = {
      {"ahead of the raw clock", ((rawNow >> 30) + 1000) * kGiga, true},
      {"behind it", 5 * kGiga, false},
  };
  for (const auto& c : cases) {
    Machine m;
    m.now = c.scriptedStart;
    ClockState clock = clockOff(m, 0);
    readEvery(m, clock, kStep, m.now + 200 * kMillisecond);
    // The counter jumps 2 ms ahead; the check at 250 ms finds it out.
    m.ticksAtBoot += m.hertz / 500;
    const PairedReader reader = m.reader();
    std::uint64_t latest = 0, switched = 0, before = 0, after = 0;
    for (int i = 0; i < 1000 && clock.counter; ++i) {
      m.now += kStep;
      latest = clock.latest;
      before = systemCount(CLOCK_MONOTONIC_RAW);
      switched = counterReading(clock, m.ticksAt(m.now), reader);
      after = systemCount(CLOCK_MONOTONIC_RAW);
    }
    ASSERT_FALSE(clock.counter) << c.what;
    if (c.keepsLead) {
      EXPECT_GE(switched, latest) << c.what;
      EXPECT_LE(switched, latest + (after - before)) << c.what;
    } else {
      EXPECT_GE(switched, before) << c.what;
      EXPECT_LE(switched, after) << c.what;
    }
    const std::uint64_t nextBefore = systemCount(CLOCK_MONOTONIC_RAW);
    const std::uint64_t next = fallbackReading(clock);
    const std::uint64_t nextAfter = systemCount(CLOCK_MONOTONIC_RAW);
    EXPECT_GE(next - switched, nextBefore - after) << c.what;
    EXPECT_LE(next - switched, nextAfter - before) << c.what;
  }
}

// --- The clock of this machine. ---

#if defined(__x86_64__) || defined(__i386__)
// Where the CPU keeps its counter invariant and the kernel keeps time by it, the clock reads the
// counter (12 ns a reading against clock_gettime's 30): its rating succeeds here.
TEST(ClockSteps, ThisMachinesClockReadsTheCounterWhereItIsSound) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  const bool invariant = __get_cpuid(0x80000000u, &a, &b, &c, &d) != 0 && a >= 0x80000007u &&
                         __get_cpuid(0x80000007u, &a, &b, &c, &d) != 0 && (d & (1u << 8)) != 0;
  std::string source;
  if (std::FILE* f =
          std::fopen("/sys/devices/system/clocksource/clocksource0/current_clocksource", "r")) {
    char text[64] = {};
    if (std::fgets(text, sizeof text, f) != nullptr) source = text;
    std::fclose(f);
  }
  startCounter();
  EXPECT_EQ(readsTimeStampCounter(), counterIsUsable(invariant, source))
      << "invariant " << invariant << ", kernel clock source " << source;
}
#endif

// Started with another thread busy on the same CPU (the load that made the first rating 10-25 %
// fast), the clock keeps within a millisecond of CLOCK_MONOTONIC_RAW through its checks. Each
// reading is bounded by raw readings taken just before and after it, so a thread switched out
// between them widens the bounds and cannot fail the test: only a wrong clock can.
#if defined(__x86_64__) || defined(__i386__)
TEST(ClockSteps, ThisMachinesCounterStartedUnderLoadKeepsToTheRawClock) {
  startCounter();
  if (!readsTimeStampCounter()) GTEST_SKIP() << "this machine's clock is clock_gettime";
  cpu_set_t saved;
  ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof saved, &saved), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
  std::atomic<bool> stop{false};
  std::thread busy([&] {
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    while (!stop.load(std::memory_order_relaxed)) {
    }
  });

  Calibration cal;
  const bool rated = calibrateFromReadings(systemPairedReading, cal);
  ClockState clock;
  if (rated) startCounterClock(clock, cal);
  const PairedReader reader = systemPairedReading;
  auto read = [&] {
    return clock.counter ? counterReading(clock, __rdtsc(), reader) : fallbackReading(clock);
  };
  const std::uint64_t firstBefore = systemCount(CLOCK_MONOTONIC_RAW);
  const std::uint64_t first = read();
  const std::uint64_t firstAfter = systemCount(CLOCK_MONOTONIC_RAW);
  std::uint64_t lastBefore = firstBefore, last = first, lastAfter = firstAfter;
  long readings = 0;
  bool within = true;
  while (lastBefore - firstBefore < 400 * kCountsPerMillisecond) {
    lastBefore = systemCount(CLOCK_MONOTONIC_RAW);
    last = read();
    lastAfter = systemCount(CLOCK_MONOTONIC_RAW);
    ++readings;
    within = within && last + kCountsPerMillisecond >= lastBefore &&
             last <= lastAfter + kCountsPerMillisecond;
    if (!within) break;
  }
  stop = true;
  busy.join();
  pthread_setaffinity_np(pthread_self(), sizeof saved, &saved);
  ASSERT_TRUE(rated);
  EXPECT_TRUE(clock.counter);
  EXPECT_TRUE(within) << "reading " << readings << ": " << last << " outside [" << lastBefore
                      << ", " << lastAfter << "] by more than 1 ms";
  // Over the 0.4 s, the rate within 50 ppm, bounded the same way.
  EXPECT_GE(static_cast<double>(last - first),
            static_cast<double>(lastBefore - firstAfter) * (1 - 50e-6));
  EXPECT_LE(static_cast<double>(last - first),
            static_cast<double>(lastAfter - firstBefore) * (1 + 50e-6));
}
#endif

}  // namespace
