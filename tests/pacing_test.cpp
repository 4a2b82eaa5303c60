// When the window puts up its next picture: the gap, the idle pace, the refresh's beat.
#include "pacing.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using pacing::Duration;

// Checks the time that pacing::nextPresent picks for the next picture, given the last one's time,
// the cost, the refresh and whether a redraw or new input is waiting. A table pins exact times,
// then a sweep over combinations checks only the lower bound. Times are written as double
// milliseconds, turned into Duration for the call and back for the comparison.
struct Case {
  const char* what;
  double last, cost, refresh;  // milliseconds; refresh 0 = the display does not say
  bool mustRedraw, newInput;
  double now;
  double expected;
};

using Milliseconds = duration<double, std::milli>;

Duration ms(double m) {
  return duration_cast<Duration>(Milliseconds(m));
}

TEST(PacingTest, NextPictureByTheTable) {
  // With a known refresh, the gap is rounded up to whole beats counted from last: a cost of 3
  // needs 6 ms, so two beats of 4.1667 give 108.333. At now = 140 the 60 Hz beats 116.667 and
  // 133.334 have passed, leaving 150.001.
  const Case cases[] = {
      {"input, cheap pictures: the 4 ms gap", 100, 0.4, 0, false, true, 100.5, 104},
      {"input, costly pictures: twice their cost", 100, 3, 0, false, true, 100.5, 106},
      {"no input: the idle pace", 100, 0.4, 0, false, false, 100.5, 116.667},
      {"no input, pictures dearer than the idle pace", 100, 10, 0, false, false, 100.5, 120},
      {"an expose: the gap only", 100, 0.4, 0, true, false, 100.5, 104},
      {"an expose, costly pictures", 100, 7.5, 0, true, false, 100.5, 115},
      {"60 Hz, input: the next refresh", 100, 0.4, 16.667, false, true, 100.5, 116.667},
      {"60 Hz, no input", 100, 0.4, 16.667, false, false, 101, 116.667},
      {"60 Hz, late: the next beat", 100, 0.4, 16.667, false, true, 140, 150.001},
      {"240 Hz, pictures of 3 ms: every second beat", 100, 3, 4.1667, false, true, 100.5, 108.333},
      {"240 Hz, cheap pictures: every beat", 100, 0.4, 4.1667, false, true, 100.5, 104.167},
      {"250 Hz is the 4 ms gap", 100, 0.4, 4.0, false, true, 100.5, 104},
      {"300 Hz, cheap pictures: every second beat, as the gap is 4 ms", 100, 0.4, 3.3333, false,
       true, 100.5, 106.667},
  };
  for (const Case& c : cases) {
    const pacing::Pace pace{ms(c.last), ms(c.cost), ms(c.refresh)};
    const Duration next = pacing::nextPresent(pace, c.mustRedraw, c.newInput, ms(c.now));
    // Expected times are rounded to three decimals, hence the tolerance: two beats of 3.3333 give
    // 106.6666 against 106.667.
    EXPECT_NEAR(Milliseconds(next).count(), c.expected, 0.002) << c.what;
  }
}

TEST(PacingTest, PicturesNeverComeCloserThanTheGap) {
  for (const double refresh : {0.0, 4.0, 6.944, 16.667}) {
    for (const double cost : {0.1, 1.0, 2.5, 8.0}) {
      for (const bool redraw : {false, true}) {
        for (const double now : {100.0, 101.0, 130.0, 400.0}) {
          const pacing::Pace pace{ms(100), ms(cost), ms(refresh)};
          // New input stays true so that the longer idle pace cannot mask too short a gap.
          const double next =
              Milliseconds(pacing::nextPresent(pace, redraw, true, ms(now))).count();
          EXPECT_GE(next - 100, std::max(4.0, 2 * cost) - 1e-6)
              << "refresh " << refresh << " cost " << cost << " now " << now;
        }
      }
    }
  }
}

}  // namespace
