// Alt+Enter's switch against a compositor that answers late and in order, as sway does, with
// SDL's flags following every answer: bursts end where their count says, one request at a time.
#include "full_screen.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using full_screen::Duration;
using std::chrono::milliseconds;

// Where the window's clock stands when a player presses Alt+Enter: it counts from boot.
constexpr std::chrono::hours kHourAfterBoot{1};

// The window as SDL shows it: its flags follow each answer as it arrives, and asking for what
// the flags already say sends nothing (SDL_SetWindowFullscreen returns early).
struct Compositor {
  bool shown = false;      // what the compositor shows
  bool flags = false;      // what SDL's flags say
  std::deque<bool> queue;  // answers on their way, oldest first
  int requests = 0;

  void ask(bool full) {
    if (full == flags) return;
    flags = full;
    queue.push_back(full);
    ++requests;
  }
  // The oldest answer arrives; true when it changed the size (an SDL size event).
  bool answer() {
    const bool full = queue.front();
    queue.pop_front();
    const bool resized = full != shown;
    shown = flags = full;
    return resized;
  }
};

// Each letter is a step: 'p' a wake-up with one press, 'a' the oldest answer arriving, 't' a
// second passing with nothing answered. At the end every answer arrives.
struct Ending {
  bool shown;
  bool flags;
  int requests;
};

// The window's clock counts from boot: `origin` is where the run starts on it.
Ending play(const std::string& steps, Duration origin) {
  Compositor c;
  full_screen::Switch s;
  Duration now = origin;
  const auto wake = [&](int presses) {
    full_screen::press(s, presses);
    if (const full_screen::Ask ask = full_screen::next(s, c.flags, now); ask.now) c.ask(ask.full);
  };
  const auto arrive = [&] {
    if (c.queue.empty()) return;
    if (c.answer()) full_screen::resized(s, c.flags);
    wake(0);
  };
  for (const char step : steps) {
    now += milliseconds(5);
    if (step == 'p') wake(1);
    if (step == 'a') arrive();
    if (step == 't') {
      now += milliseconds(1000);
      wake(0);
    }
  }
  for (int guard = 0; guard < 100 && (!c.queue.empty() || s.pending); ++guard) {
    arrive();
    now += milliseconds(1000);
    wake(0);
  }
  return {c.shown, c.flags, c.requests};
}

TEST(FullScreenTest, BurstsEndWhereTheirCountSays) {
  struct Case {
    const char* steps;
    bool full;
  };
  const Case cases[] = {
      {"p", true},
      {"pp", false},
      {"ppp", true},
      // Three presses before the first answer: the flags, read at the third, would have said
      // full screen and the third would have asked for a window again.
      {"ppapa", true},
      {"pppaa", true},
      {"papapa", true},
      {"pppppppppp", false},
      {"ppppppppppp", true},
      {"pappapppa", false},
  };
  for (const Duration origin : {Duration::zero(), Duration(kHourAfterBoot)}) {
    for (const Case& c : cases) {
      const Ending run = play(c.steps, origin);
      EXPECT_EQ(run.shown, c.full) << c.steps << ", clock from " << origin.count() << " ns";
      EXPECT_EQ(run.flags, c.full) << c.steps << ", clock from " << origin.count() << " ns";
    }
  }
}

TEST(FullScreenTest, OneRequestAtATime) {
  Compositor c;
  full_screen::Switch s;
  const Duration now = kHourAfterBoot;
  for (int i = 0; i < 4; ++i) {
    full_screen::press(s, 1);
    if (const auto ask = full_screen::next(s, c.flags, now); ask.now) c.ask(ask.full);
  }
  EXPECT_EQ(c.requests, 1) << "presses before the answer wait for it";
  EXPECT_EQ(full_screen::lookAgainAt(s), now + full_screen::kAnswerWait);
  ASSERT_TRUE(c.answer());
  full_screen::resized(s, c.flags);
  const auto ask = full_screen::next(s, c.flags, now);
  EXPECT_TRUE(ask.now);
  EXPECT_FALSE(ask.full) << "the three presses after the first: back to a window";
}

TEST(FullScreenTest, AnUnansweredRequestHoldsTheNextPressOneSecondAtMost) {
  for (const Duration origin : {Duration::zero(), Duration(kHourAfterBoot)}) {
    full_screen::Switch s;
    full_screen::press(s, 1);
    ASSERT_TRUE(full_screen::next(s, false, origin).now);
    full_screen::press(s, 1);
    EXPECT_EQ(full_screen::lookAgainAt(s), origin + full_screen::kAnswerWait);
    EXPECT_FALSE(full_screen::next(s, true, origin + milliseconds(999)).now) << origin.count();
    const auto ask = full_screen::next(s, true, origin + milliseconds(1000));
    EXPECT_TRUE(ask.now) << origin.count();
    EXPECT_FALSE(ask.full) << origin.count();
  }
}

// A window manager may switch the window by itself (a keyboard shortcut of its own, a
// maximise): the next press asks for the other state than the one it made.
TEST(FullScreenTest, APressAfterTheWindowManagerSwitchedByItselfAsksForTheOtherState) {
  full_screen::Switch s;
  full_screen::resized(s, true);  // made full screen, not asked for
  full_screen::press(s, 1);
  const auto ask = full_screen::next(s, true, kHourAfterBoot);
  EXPECT_TRUE(ask.now);
  EXPECT_FALSE(ask.full) << "back to a window";
  full_screen::resized(s, false);
  full_screen::resized(s, true);  // and full screen again, by the window manager
  full_screen::press(s, 1);
  const auto again = full_screen::next(s, true, kHourAfterBoot + milliseconds(100));
  EXPECT_TRUE(again.now);
  EXPECT_FALSE(again.full);
}

TEST(FullScreenTest, AnAnswerIsOnlyTheStateAskedFor) {
  full_screen::Switch s;
  full_screen::press(s, 1);
  ASSERT_TRUE(full_screen::next(s, false, Duration{}).now);
  full_screen::resized(s, false);  // an older answer: still a window
  EXPECT_TRUE(s.waiting);
  full_screen::resized(s, true);
  EXPECT_FALSE(s.waiting);
  EXPECT_EQ(full_screen::lookAgainAt(s), Duration::zero());
}

TEST(FullScreenTest, AnEvenCountAsksNothing) {
  full_screen::Switch s;
  full_screen::press(s, 50);
  EXPECT_FALSE(full_screen::next(s, false, Duration{}).now);
  full_screen::press(s, 51);
  EXPECT_TRUE(full_screen::next(s, false, Duration{}).now);
}

}  // namespace
