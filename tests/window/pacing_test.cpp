// When the window puts up its next picture: the gap, the idle pace, the refresh's beat, and the
// window's loop driven through simulated time on displays with and without a refresh rate.
#include "pacing.h"

#include "present_book.h"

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
  bool redraw, newInput;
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
      {"a refresh of 16 ms, the last picture exactly a beat late: a new beat", 116, 0.4, 16, false,
       false, 100, 132},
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
    const Duration next = pacing::nextPresent(pace, c.redraw, c.newInput);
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

// The window's loop over simulated time, as the SDL window runs it (window_run.cpp) with a page
// that changes all the time: the shipped bookkeeping (present_book.h) decides on each wake-up,
// presents (which takes `cost`), or sleeps until the picture is due or an event comes, and the
// wake-up comes late by 0 to `lateMs`.
struct Simulated {
  std::vector<Duration> presents;  // when each picture went up
  std::vector<Duration> dues;      // when each was due
  std::vector<Duration> inputs;    // when each input came
  std::vector<Duration> shown;     // for each input, when the first picture after it went up
  std::vector<Duration> sent;      // for each input, when that picture's send ended
  int paints = 0;                  // pages painted, ahead or not
  int paintedAhead = 0;
};

// The window's hands in simulated time: painting takes `paint`, sending the rest of `cost`, and
// the page is drawn on as it is shown, so it has always seen the latest input.
struct SimulatedHands final : present_book::Hands {
  Duration clock{};
  Duration paintCost{};
  Duration sendCost{};
  bool ahead = false;
  std::uint64_t input = 0;
  int paints = 0;

  Duration now() override { return clock; }
  std::uint64_t inputCount() override { return input; }
  present_book::Page lookAtPage() override { return page(); }
  present_book::Page takePage() override { return page(); }
  void paint(bool) override {
    ++paints;
    clock += paintCost;
  }
  void send() override { clock += sendCost; }
  bool paintsAhead() override { return ahead; }
  void yield() override {}

  // A new page every 50 microseconds.
  present_book::Page page() const {
    return {static_cast<std::uint64_t>(clock / std::chrono::microseconds(50)) + 1, false, 0};
  }
};

// With `paintMs`, a picture's cost is that much painting and the rest sending, and the loop
// paints ahead where the bookkeeping says so, as the SDL window does on the window surface.
// Without it, the whole cost is painting, and nothing is painted ahead.
Simulated simulate(double refreshMs, double costMs, double lateMs, double inputEveryMs,
                   double seconds = 2.0, double paintMs = -1) {
  Simulated run;
  SimulatedHands hands;
  hands.ahead = paintMs >= 0;
  hands.paintCost = hands.ahead ? ms(paintMs) : ms(costMs);
  hands.sendCost = ms(costMs) - hands.paintCost;
  const Duration end = ms(seconds * 1000);
  present_book::Book book;
  book.refresh = ms(refreshMs);
  book.presentCost = ms(costMs);  // as measured over the pictures before
  book.redraw = false;
  std::uint32_t seed = 12345;
  const auto late = [&] {
    seed = seed * 1103515245u + 12345u;
    return ms(lateMs * static_cast<double>(seed >> 16 & 0x7FFF) / 32767.0);
  };
  Duration nextInput = inputEveryMs > 0 ? ms(inputEveryMs / 3) : Duration::max();
  std::size_t unshown = 0;  // the first input no picture has shown yet
  Duration& now = hands.clock;
  while (now < end) {
    while (nextInput <= now) {  // events handled on this wake-up
      run.inputs.push_back(nextInput);
      ++hands.input;
      // Uneven spacing, as a hand moves a mouse.
      nextInput += ms(inputEveryMs * (0.5 + static_cast<double>(hands.input % 7) / 6.0));
    }
    const present_book::Visible v = present_book::look(hands);
    if (!present_book::hasNewPicture(book, v)) {
      ADD_FAILURE() << "the page changes all the time";
      break;
    }
    const pacing::Decision d = present_book::decide(book, v, now);
    if (d.present) {
      const Duration start = now;
      run.presents.push_back(start);
      run.dues.push_back(d.due);
      present_book::present(book, hands, d.due);
      for (; unshown < run.inputs.size(); ++unshown) {
        run.shown.push_back(start);
        run.sent.push_back(now);
      }
      continue;
    }
    if (d.paintAhead && present_book::paintAhead(book, hands)) {
      ++run.paintedAhead;
      continue;
    }
    now = std::min(d.due, nextInput) + late();
  }
  run.paints = hands.paints;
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
        // Painted when due, and painted ahead where it must wait (two thirds of the cost).
        for (const double inputEveryMs : {1.0, 7.0, 30.0})
          for (const double paintMs : {-1.0, costMs * 2 / 3}) {
            const Simulated run =
                simulate(display.refreshMs, costMs, lateMs, inputEveryMs, 2.0, paintMs);
            const double gap = std::max(4.0, 2 * costMs);
            const std::string what =
                std::string(display.name) + ", pictures of " + std::to_string(costMs) +
                " ms, input every " + std::to_string(inputEveryMs) + " ms, wake-ups up to " +
                std::to_string(lateMs) + " ms late" + (paintMs >= 0 ? ", painted ahead" : "");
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

// Painting ahead: the input after a picture of the page alone, which must wait for the gap, is
// painted at once and only sent when due; input after a picture of input is painted when due.
TEST(PacingTest, InputThatWaitsAfterAPictureOfThePageAloneIsPaintedAhead) {
  struct Row {
    const char* what;
    bool lastForInput, redraw, newInput;
    double now;  // the last picture at 100 ms, cheap: due at 104 ms with input
    bool present, paintAhead;
  };
  const Row rows[] = {
      {"input 1 ms after a picture of the page alone", false, false, true, 101, false, true},
      {"input after a picture of input", true, false, true, 101, false, false},
      {"input once the gap has passed: presented at once", false, false, true, 104.5, true, false},
      {"input with less time left than a picture costs", false, false, true, 103.7, false, false},
      {"a redraw is presented whole when due", false, true, true, 101, false, false},
      {"no input", false, false, false, 101, false, false},
  };
  for (const Row& r : rows) {
    pacing::Pace pace{ms(100), ms(0.4), Duration::zero(), ms(100)};
    pace.lastForInput = r.lastForInput;
    const pacing::Decision d = pacing::decide(pace, r.redraw, r.newInput, ms(r.now));
    EXPECT_EQ(d.present, r.present) << r.what;
    EXPECT_EQ(d.paintAhead, r.paintAhead) << r.what;
  }
}

TEST(PacingTest, PaintingAheadShowsWaitingInputByTheSendAloneAndNeverPaintsTwiceForAFastMouse) {
  for (const Display& display : kDisplays) {
    // Input every 30 ms, mostly after a picture of the page alone: the input that waits for
    // the gap longer than a picture costs (0.9 ms) is on screen a send (0.3 ms) after its due
    // time, not a painting and a send.
    const Simulated slow = simulate(display.refreshMs, 0.9, 0, 30, 2.0, 0.6);
    ASSERT_GT(slow.paintedAhead, 5) << display.name;
    int waited = 0;
    for (std::size_t i = 0; i < slow.sent.size(); ++i) {
      const double wait = inMs(slow.shown[i] - slow.inputs[i]);
      const double expected = wait >= 0.9 ? 0.3 : 0.9;
      waited += wait >= 0.9 ? 1 : 0;
      EXPECT_NEAR(inMs(slow.sent[i] - slow.shown[i]), expected, 0.001)
          << display.name << ", input " << i << " at " << inMs(slow.inputs[i]) << " ms, waited "
          << wait << " ms";
    }
    EXPECT_GT(waited, 5) << display.name;
    EXPECT_LE(slow.paints, static_cast<int>(slow.presents.size()) + slow.paintedAhead);
    // A mouse that moves on and on: every picture shows input, so none is painted ahead but the
    // first, and each picture is painted once.
    const Simulated fast = simulate(display.refreshMs, 0.9, 0, 1, 2.0, 0.6);
    EXPECT_LE(fast.paintedAhead, 1) << display.name;
    EXPECT_LE(fast.paints, static_cast<int>(fast.presents.size()) + 1) << display.name;
  }
}

}  // namespace
