// The input the window shares with the game (window_state.h): the key table and the pointer
// after a loss of focus, the pointer word's position, buttons and wheel, the 15-code key buffer,
// and the pointer word changed by both threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "fake_window.h"
#include "input.h"
#include "pointer_reading.h"
#include "screen.h"
#include "window_state.h"

namespace {

class SharedInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeReset();
    openScreen(640, 480, kDepth, 2, 0, 0);
  }
};

TEST_F(SharedInputTest, LosingTheFocusReleasesEverything) {
  fakePointer(100, 200);
  fakeButton(0, true);
  for (int code = 0; code < 128; ++code) fakeKey(code, true);
  fakeFocus(false);
  int held = 0;
  for (int code = 0; code < 128; ++code) held += keyDown(code) != 0;
  EXPECT_EQ(held, 0);
  EXPECT_EQ(pointer(), kNoPosition);

  fakeFocus(true);
  EXPECT_EQ(keyDown(1), 0) << "keys stay up until pressed again";
  EXPECT_EQ(pointer(), (Reading{100, 200, 0, 0}));
}

TEST_F(SharedInputTest, PointerInsideTheDrawingArea) {
  EXPECT_EQ(pointer(), kNoPosition) << "a fresh window has the pointer outside";
  const int corners[][2] = {{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}};
  for (const auto& c : corners) {
    fakePointer(c[0], c[1]);
    EXPECT_EQ(pointer(), (Reading{c[0], c[1], 0, 0}));
  }
  fakeButton(0, true);
  fakeButton(2, true);
  EXPECT_EQ(pointer().buttons, 5);
  fakeButton(0, false);
  fakeButton(1, true);
  EXPECT_EQ(pointer().buttons, 6);
  pointerWordTurnWheel(3);
  pointerWordTurnWheel(-5);
  EXPECT_EQ(pointer().wheel, -2);
}

// The window publishes a place as over the drawing area only when it is a pixel of it.
TEST_F(SharedInputTest, APlaceOffTheDrawingAreaReadsAsOutside) {
  const int off[][2] = {{640, 0}, {0, 480}, {640, 480}, {1023, 100}, {100, 511}, {-1, 0}, {0, -1}};
  for (const auto& p : off) {
    pointerWordSetPosition(true, true, p[0], p[1]);
    EXPECT_EQ(pointer(), kNoPosition) << p[0] << "," << p[1];
  }
  pointerWordSetPosition(true, true, 639, 479);
  EXPECT_EQ(pointer(), (Reading{639, 479, 0, 0}));
}

TEST_F(SharedInputTest, TheKeyBufferKeepsTheLastFifteenOldestFirst) {
  EXPECT_EQ(readKey(), "");
  const std::string typed = "abcdefghijklmnopqrst";  // 20 codes
  fakeTypeText(typed);
  for (int i = 5; i < 20; ++i) EXPECT_EQ(readKey(), std::string(1, typed[i]));
  EXPECT_EQ(readKey(), "");
  EXPECT_EQ(readKey(), "");
}

// Enough steps that a change of the word made as a load and a store instead of one
// compare-and-swap loses thousands of them to the other thread's changes; fewer where the
// sanitizers slow every access down.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kWheelSteps = 1 << 20;
#else
constexpr int kWheelSteps = 1 << 22;
#endif

// The window's thread turns the wheel and holds a focusing click now and then, while the game's
// thread reads the pointer and consumes the held presses as fast as it can: every step arrives,
// and no reading of the wheel goes back.
TEST_F(SharedInputTest, EveryWheelStepArrivesWhileTheGameChangesThePointerWordToo) {
  pointerWordSetPosition(true, true, 320, 240);
  std::atomic<bool> reading{false}, sent{false};
  long readings = 0, backwards = 0;
  std::thread game([&] {
    std::int32_t last = pointerNow().wheel;
    reading.store(true);
    while (!sent.load(std::memory_order_relaxed)) {
      const PointerReading r = pointerNow();
      consumeHeldPresses();
      backwards += r.wheel < last;
      last = r.wheel;
      ++readings;
    }
  });
  while (!reading.load()) {
  }
  for (int i = 0; i < kWheelSteps; ++i) {
    pointerWordTurnWheel(1);
    if (i % 16 == 0) pointerWordHoldPress(0, true);
  }
  sent.store(true);
  game.join();
  const PointerReading end = pointerNow();
  EXPECT_EQ(end.wheel, kWheelSteps) << "after " << readings << " readings of the game's";
  EXPECT_EQ(backwards, 0);
  EXPECT_TRUE(end.inside);
  EXPECT_EQ(end.x, 320);
  EXPECT_EQ(end.y, 240);
}

}  // namespace
