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

// Enough of each thread's changes that a change of the word made as a load and a store instead
// of one compare-and-swap loses thousands of the window's steps to the game's changes.
constexpr std::uint32_t kLeastEach = 1u << 22;

// The wheel's turn from one reading to the next, in the word's own wrapping arithmetic.
std::int32_t turnSince(std::int32_t before, std::int32_t after) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(after) -
                                   static_cast<std::uint32_t>(before));
}

// The window's thread turns the wheel and holds a focusing click now and then, while the game's
// thread reads the pointer and consumes the held presses; each goes on until the other has made
// its share of changes, so the two overlap however the threads are scheduled. Every step
// arrives, and no reading of the wheel goes back.
TEST_F(SharedInputTest, EveryWheelStepArrivesWhileTheGameChangesThePointerWordToo) {
  pointerWordSetPosition(true, true, 320, 240);
  std::atomic<std::uint32_t> sent{0};
  std::atomic<bool> sending{false}, read{false};
  std::uint32_t readings = 0;
  long backwards = 0;
  std::thread game([&] {
    while (!sending.load()) {
    }
    std::int32_t last = pointerNow().wheel;
    while (readings < kLeastEach || sent.load(std::memory_order_relaxed) < kLeastEach) {
      const PointerReading r = pointerNow();
      consumeHeldPresses();
      backwards += turnSince(last, r.wheel) < 0;
      last = r.wheel;
      ++readings;
    }
    read.store(true);
  });
  std::uint32_t steps = 0;
  sending.store(true);
  while (!read.load(std::memory_order_relaxed)) {
    pointerWordTurnWheel(1);
    if (steps % 16 == 0) pointerWordHoldPress(0, true);
    sent.store(++steps, std::memory_order_relaxed);
  }
  game.join();
  const PointerReading end = pointerNow();
  EXPECT_EQ(static_cast<std::uint32_t>(end.wheel), steps) << "while the game read " << readings;
  EXPECT_EQ(backwards, 0);
  EXPECT_TRUE(end.inside);
  EXPECT_EQ(end.x, 320);
  EXPECT_EQ(end.y, 240);
}

}  // namespace
