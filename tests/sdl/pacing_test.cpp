// When the window puts up its next picture: the gap, the idle pace, the refresh's beat, and the
// window's loop driven through simulated time on displays with and without a refresh rate.
#include "pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;
using pacing::Duration;

using Milliseconds = duration<double, std::milli>;

Duration ms(double m) {
  return duration_cast<Duration>(Milliseconds(m));
}

double inMs(Duration d) {
  return Milliseconds(d).count();
}

struct Case {
  const char* what;
  double last, cost, refresh;  // milliseconds; refresh 0 = the display does not say
  bool mustRedraw, newInput;
  double due;  // when the last picture was due; 0 = unknown
  double expected;
};

TEST(PacingTest, NextPictureByTheTable) {
  const Case cases[] = {
      {"input, cheap pictures: the 4 ms gap", 100, 0.4, 0, false, true, 0, 104},
      {"input, costly pictures: twice their cost", 100, 3, 0, false, true, 0, 106},
      {"no input: the idle pace", 100, 0.4, 0, false, false, 0, 116.667},
      {"no input, pictures dearer than the idle pace", 100, 10, 0, false, false, 0, 120},
      {"an expose: the gap only", 100, 0.4, 0, true, false, 0, 104},
      {"an expose, costly pictures", 100, 7.5, 0, true, false, 0, 115},
      {"60 Hz, an expose: the gap, not the beat", 100, 0.4, 16.667, true, false, 0, 104},
      {"60 Hz, input: the gap, not the beat", 100, 0.4, 16.667, false, true, 0, 104},
      {"60 Hz, input, costly pictures", 100, 3, 16.667, false, true, 0, 106},
      {"60 Hz, no input: the next beat", 100, 0.4, 16.667, false, false, 0, 116.667},
      {"60 Hz, the last picture on its beat", 100, 0.4, 16.667, false, false, 100, 116.667},
      {"60 Hz, the last picture 2 ms late: its beat's next one", 102, 0.4, 16.667, false, false,
       100, 116.667},
      {"60 Hz, the last picture more than a beat late: a new beat", 120, 0.4, 16.667, false, false,
       100, 136.667},
      {"59.86 Hz, no input", 100, 0.4, 16.7057, false, false, 100, 116.706},
      {"240 Hz, pictures of 3 ms: every second beat", 100, 3, 4.1667, false, false, 0, 108.333},
      {"240 Hz, cheap pictures: every beat", 100, 0.4, 4.1667, false, false, 0, 104.167},
      {"250 Hz is the 4 ms gap", 100, 0.4, 4.0, false, false, 0, 104},
      {"300 Hz, cheap pictures: every second beat, as the gap is 4 ms", 100, 0.4, 3.3333, false,
       false, 0, 106.667},
      {"60 Hz, pictures of 9 ms: every second beat", 100, 9, 16.667, false, false, 100, 133.333},
  };
  for (const Case& c : cases) {
    const pacing::Pace pace{ms(c.last), ms(c.cost), ms(c.refresh), ms(c.due)};
    const Duration next = pacing::nextPresent(pace, c.mustRedraw, c.newInput);
    EXPECT_NEAR(inMs(next), c.expected, 0.002) << c.what;
  }
}

TEST(PacingTest, AWakeUpOnOrAfterTheTimeItWasDuePresents) {
  const pacing::Pace pace{ms(100), ms(0.4), ms(16.667), ms(100)};
  for (const double late : {0.0, 0.001, 1.0, 2.0, 16.0, 40.0}) {
    const pacing::Decision d = pacing::decide(pace, false, false, ms(116.667 + late));
    EXPECT_TRUE(d.present) << late << " ms after the beat";
    EXPECT_NEAR(inMs(d.due), 116.667, 0.002) << "the beat it woke for, " << late << " ms late";
  }
  EXPECT_FALSE(pacing::decide(pace, false, false, ms(116.0)).present) << "before the beat";
}

TEST(PacingTest, PicturesNeverComeCloserThanTheGap) {
  for (const double refresh : {0.0, 4.0, 6.944, 16.667}) {
    for (const double cost : {0.1, 1.0, 2.5, 8.0}) {
      for (const bool redraw : {false, true}) {
        for (const bool input : {false, true}) {
          const pacing::Pace pace{ms(100), ms(cost), ms(refresh)};
          const double next = inMs(pacing::nextPresent(pace, redraw, input));
          EXPECT_GE(next - 100, std::max(4.0, 2 * cost) - 1e-6)
              << "refresh " << refresh << " cost " << cost << " input " << input;
        }
      }
    }
  }
}

// The window's loop over simulated time, as sdlWindowRun runs it with a page that changes
// every frame: it asks decide() on each wake-up, presents (which takes `cost`), or sleeps until
// the picture is due or an event comes, and wakes up late by 0 to `lateMs`.
struct Simulated {
  std::vector<Duration> presents;  // when each picture went up
  std::vector<Duration> dues;      // when each was due
  std::vector<Duration> inputs;    // when each input came
  std::vector<Duration> shown;     // for each input, when the first picture after it went up
};

Simulated simulate(double refreshMs, double costMs, double lateMs, double inputEveryMs,
                   double seconds = 2.0) {
  Simulated run;
  const Duration end = ms(seconds * 1000);
  const Duration cost = ms(costMs);
  pacing::Pace pace{Duration::zero(), cost, ms(refreshMs), Duration::zero()};
  std::uint32_t seed = 12345;
  const auto late = [&] {
    seed = seed * 1103515245u + 12345u;
    return ms(lateMs * static_cast<double>(seed >> 16 & 0x7FFF) / 32767.0);
  };
  Duration nextInput = inputEveryMs > 0 ? ms(inputEveryMs / 3) : Duration::max();
  std::uint64_t inputCount = 0;
  std::uint64_t shownInput = 0;
  std::size_t unshown = 0;  // the first input no picture has shown yet
  Duration now = Duration::zero();
  while (now < end) {
    while (nextInput <= now) {  // events handled on this wake-up
      run.inputs.push_back(nextInput);
      ++inputCount;
      // Uneven spacing, as a hand moves a mouse.
      nextInput += ms(inputEveryMs * (0.5 + static_cast<double>(inputCount % 7) / 6.0));
    }
    const pacing::Decision d = pacing::decide(pace, false, inputCount != shownInput, now);
    if (d.present) {
      run.presents.push_back(now);
      run.dues.push_back(d.due);
      for (; unshown < run.inputs.size(); ++unshown) run.shown.push_back(now);
      pace.lastPresent = now;
      pace.lastDue = std::min(d.due, now);
      shownInput = inputCount;
      now += cost;
      continue;
    }
    now = std::min(d.due, nextInput) + late();
  }
  return run;
}

struct Display {
  const char* name;
  double refreshMs;  // 0: the display does not say
};
const Display kDisplays[] = {
    {"60 Hz", 1000.0 / 60}, {"59.86 Hz", 1000.0 / 59.86}, {"144 Hz", 1000.0 / 144}, {"no rate", 0}};

TEST(PacingTest, AnAnimatingPageKeepsToEveryBeatItsCostAllows) {
  for (const Display& display : kDisplays) {
    for (const double lateMs : {0.0, 1.0, 2.0}) {
      for (const double costMs : {0.3, 1.5, 3.0, 5.0, 9.0}) {
        const Simulated run = simulate(display.refreshMs, costMs, lateMs, 0);
        const double gap = std::max(4.0, 2 * costMs);
        const double pace = display.refreshMs > 0
                                ? display.refreshMs * std::ceil(gap / display.refreshMs - 1e-9)
                                : std::max(gap, 16.667);
        const std::string what = std::string(display.name) + ", pictures of " +
                                 std::to_string(costMs) + " ms, wake-ups up to " +
                                 std::to_string(lateMs) + " ms late";
        ASSERT_GE(run.presents.size(), 10u) << what;
        for (std::size_t i = 1; i < run.presents.size(); ++i) {
          const double apart = inMs(run.presents[i] - run.presents[i - 1]);
          if (display.refreshMs > 0) {
            // Each picture on the n-th beat after the last one's: none skipped, none doubled.
            EXPECT_NEAR(inMs(run.dues[i] - run.dues[i - 1]), pace, 0.001) << what << ", " << i;
            EXPECT_LE(inMs(run.presents[i] - run.dues[i]), lateMs + 0.001) << what << ", " << i;
          } else {
            EXPECT_NEAR(apart, pace, lateMs + 0.001) << what << ", " << i;
          }
        }
        // Over the whole run the pictures keep the beat's rate; late wake-ups do not drift it.
        const double expected = 2000.0 / pace;
        EXPECT_NEAR(static_cast<double>(run.presents.size()), expected,
                    display.refreshMs > 0 ? 1.5 : expected * lateMs / pace + 1.5)
            << what;
      }
    }
  }
}

TEST(PacingTest, EveryInputIsShownAsSoonAsTheGapAllowsOnAnyDisplay) {
  for (const Display& display : kDisplays) {
    for (const double lateMs : {0.0, 1.0, 2.0}) {
      for (const double costMs : {0.3, 3.0, 9.0}) {
        for (const double inputEveryMs : {1.0, 7.0, 30.0}) {
          const Simulated run = simulate(display.refreshMs, costMs, lateMs, inputEveryMs);
          const double gap = std::max(4.0, 2 * costMs);
          const std::string what = std::string(display.name) + ", pictures of " +
                                   std::to_string(costMs) + " ms, input every " +
                                   std::to_string(inputEveryMs) + " ms, wake-ups up to " +
                                   std::to_string(lateMs) + " ms late";
          ASSERT_GT(run.inputs.size(), 20u) << what;
          // Only the inputs of the run's last picture gap may still wait for theirs.
          const auto shortOfTheEnd = std::count_if(run.inputs.begin(), run.inputs.end(),
                                                   [&](Duration at) { return at < ms(1980); });
          ASSERT_GE(run.shown.size(), static_cast<std::size_t>(shortOfTheEnd))
              << what << ": inputs never shown";
          for (std::size_t i = 0; i < run.shown.size(); ++i) {
            // At worst a picture was just put up when the input came: it waits for that one to
            // end and for the gap from its start, and the wake-up may be late.
            EXPECT_LE(inMs(run.shown[i] - run.inputs[i]), gap + lateMs + 0.001)
                << what << ", input " << i << " at " << inMs(run.inputs[i]) << " ms";
          }
          for (std::size_t i = 1; i < run.presents.size(); ++i) {
            EXPECT_GE(inMs(run.presents[i] - run.presents[i - 1]), gap - lateMs - 0.001)
                << what << ", picture " << i;
          }
        }
      }
    }
  }
}

}  // namespace
