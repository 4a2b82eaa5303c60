// Shared set-up of the rules' tests: a fresh window and game, seeds chosen for the draws a test
// needs, a deadline for waits that must not end, and page 0's text read back through the font.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fake_window.h"
#include "game_state.h"
#include "input.h"
#include "page_reading.h"
#include "run_game.h"
#include "screen.h"
#include "window_state.h"

namespace rules {

// Thrown from the window's poll when a wait is still running at its deadline.
struct StillWaiting {};

inline constexpr double kStart = 1000.0;
inline constexpr int kShiftF5 = kExtended | 0x58;

// The generator's next `n` integers (0 to 32767) after seeding it with `seed`.
inline std::vector<int> drawsAfter(int seed, int n) {
  seedRandom(seed);
  std::vector<int> raw;
  for (int i = 0; i < n; ++i) raw.push_back(static_cast<int>(randomNumber(1) * 32768.0));
  return raw;
}

// The first seed whose next `n` draws satisfy `wanted`; the generator is left seeded with it.
inline int findSeed(int n, const std::function<bool(const std::vector<int>&)>& wanted) {
  for (int seed = 1; seed < 20'000'000; ++seed) {
    if (wanted(drawsAfter(seed, n))) {
      seedRandom(seed);
      return seed;
    }
  }
  ADD_FAILURE() << "no seed gives the wanted draws";
  return 0;
}

// The pixel and the length factor a draw gives: floor(r x 640), floor(r x 480), floor(r x 50) + 75.
inline int randomX(int raw) {
  return raw * 640 / 32768;
}
inline int randomY(int raw) {
  return raw * 480 / 32768;
}
inline int lengthFactor(int raw) {
  return raw * 50 / 32768 + 75;
}

// The characters of text row `row` of page 0 as the font paints them, trailing blanks dropped;
// a cell that matches no glyph reads as '\x7F'.
inline std::string rowText(int row) {
  return rowTextAt(0, row, '\x7F');
}

// Whether the deadline of RulesTest::giveUpAfter still holds; outcome lifts it, so that a test
// can look at the window after a wait it gave up on.
inline bool deadlineArmed = false;

// How a call that may wait or end the program came back.
inline constexpr int kReturned = -1;
inline constexpr int kStillWaiting = -2;
inline int outcome(const std::function<void()>& call) {
  int result = kReturned;
  try {
    call();
  } catch (const ProgramEnded& end) {
    result = end.status;
  } catch (const StillWaiting&) {
    result = kStillWaiting;
  }
  deadlineArmed = false;
  return result;
}

class RulesTest : public ::testing::Test {
 protected:
  void SetUp() override { freshGame(); }

  // A fresh window at the start time and a game as start-up leaves it, at difficulty 10.
  static void freshGame() {
    fakeReset(kStart);
    deadlineArmed = false;
    startUp();
    newGame(10);
  }

  // From here on the clock moves `step` at every input read, so scripted times arrive, and a
  // wait still running `seconds` from now throws StillWaiting.
  static void giveUpAfter(double seconds, double step = 1.0 / 1024) {
    fakeSetPollStep(step);
    const double deadline = fakeNow() + seconds;
    deadlineArmed = true;
    fakeEveryPoll([deadline] {
      if (deadlineArmed && fakeNow() >= deadline) throw StillWaiting{};
    });
  }

  // Holds a key from `from` until `until` (clock times); the clock must be moving.
  static void pressKey(int scanCode, double from, double until) {
    fakeAt(from, [scanCode] { fakeKey(scanCode, true); });
    fakeAt(until, [scanCode] { fakeKey(scanCode, false); });
  }
  static void pressButton(int bit, double from, double until) {
    fakeAt(from, [bit] { fakeButton(bit, true); });
    fakeAt(until, [bit] { fakeButton(bit, false); });
  }
};

}  // namespace rules
