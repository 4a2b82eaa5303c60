// Keyboard, pointer, clock and random services as the game calls them: keyDown's bound, a
// button released outside, the key buffer's byte encodings, pointer requests, the game clock and
// the random generator. The shared state behind them is tested in tests/backend.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "fake_window.h"
#include "input.h"
#include "key_codes.h"
#include "numeric.h"
#include "pointer_reading.h"
#include "screen.h"
#include "window_state.h"

namespace {

class InputTest : public ::testing::Test {
 protected:
  // The reset comes before the open, so no test inherits keys, pointer or focus from the previous
  // one. The 640 by 480 size fixes the valid pointer range at 0 to 639 and 0 to 479.
  void SetUp() override {
    fakeReset();
    openScreen(640, 480, kDepth, 2, 0, 0);
  }
};

TEST_F(InputTest, KeyDownReadsOneWhileHeldAndZeroOutsideTheTable) {
  EXPECT_EQ(keyDown(1), 0);
  fakeKey(key::kEscape.scanCode, true);
  fakeKey(127, true);
  fakeKey(0, true);
  EXPECT_EQ(keyDown(1), 1);  // 1, not -1
  EXPECT_EQ(keyDown(127), 1);
  EXPECT_EQ(keyDown(0), 1);
  EXPECT_EQ(keyDown(2), 0);
  // Masked to seven bits, each of these codes would land on 0, 1 or 127, the three keys held here:
  // 129 becomes 1, 256 becomes 0, -1 becomes 127. A lookup that wrapps instead of checking the
  // range would therefore read 1.
  for (const std::int32_t code : {-1, 128, 129, 255, 256, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max()}) {
    EXPECT_EQ(keyDown(code), 0) << "scan code " << code;
  }
  fakeKey(key::kEscape.scanCode, false);
  EXPECT_EQ(keyDown(1), 0);
  EXPECT_EQ(keyDown(127), 1);
}

// A button released outside the window never reaches it; the reading outside forgets the
// buttons so it does not stay pressed.
TEST_F(InputTest, ButtonReleasedOutsideReadsReleasedWhenBack) {
  fakePointer(50, 60);
  fakeButton(0, true);
  EXPECT_EQ(pointer(), (Reading{50, 60, 0, 1}));
  fakePointerOutside();
  const Reading outside = pointer();
  EXPECT_EQ(outside, kNoPosition);
  EXPECT_FALSE(outside.buttons > 0);
  fakePointer(70, 80);
  EXPECT_EQ(pointer(), (Reading{70, 80, 0, 0}));
}

TEST_F(InputTest, ReadKeyEncodesCharactersAndExtendedCodes) {
  struct KeyCase {
    int code;
    std::string bytes;
  };
  const KeyCase cases[] = {
      {'A', "A"},
      {' ', " "},
      {13, "\r"},
      {27, "\x1B"},
      {0x82, "\x82"},
      {0xFF, "\xFF"},  // the character 255 is one byte, unlike every extended code
      {kExtended | 0x58, "\xFF\x58"},
      {kExtended | 0x48, "\xFF\x48"},
      {kExtended | 0x6B, "\xFF\x6B"},
      {kExtended | 0x53, "\xFF\x53"},
      {kExtended | 0x01, "\xFF\x01"},
  };
  // All codes are typed before the first read, which works because eleven fit in the fifteen
  // places. With more than fifteen cases the earliest would be dropped and every comparison would
  // shift.
  for (const auto& c : cases) fakeType(c.code);
  for (const auto& c : cases) EXPECT_EQ(readKey(), c.bytes) << "code " << c.code;
  EXPECT_EQ(readKey(), "");
}

TEST_F(InputTest, SetPointerClampsAndPassesTheVisibility) {
  struct PointerCase {
    std::int32_t x, y, visibility;
    int wantX, wantY;  // wantX < 0: the pointer is not moved
  };
  // Only a negative x leaves the pointer where it is, whatever y says: (-5, 300) does not move it,
  // while (0, -5) moves it to (0, 0).
  const PointerCase cases[] = {
      {10, 20, 1, 10, 20},
      {700, 500, 0, 639, 479},
      {639, 479, -1, 639, 479},
      {0, -5, 1, 0, 0},
      {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(), 0, 639,
       0},
      {-1, -1, 0, -1, 0},
      {-5, 300, -1, -1, 0},
  };
  // Counted from the present value, so requests made during set-up do not matter and each call
  // must add exactly one, even when the pointer is not moved.
  int requests = fakeRequests().pointerRequests;
  for (const auto& c : cases) {
    setPointer(c.x, c.y, c.visibility);
    const FakeRequests& r = fakeRequests();
    EXPECT_EQ(r.pointerRequests, ++requests);
    EXPECT_EQ(r.visibility, c.visibility) << c.x << "," << c.y;
    if (c.wantX < 0) {
      EXPECT_LT(r.pointerX, 0) << c.x << "," << c.y;
    } else {
      EXPECT_EQ(r.pointerX, c.wantX) << c.x << "," << c.y;
      EXPECT_EQ(r.pointerY, c.wantY) << c.x << "," << c.y;
    }
  }
}

TEST(Clock, ReadsTheWindowCounter) {
  fakeReset(1000.0);
  EXPECT_EQ(readClock(), 1000.0);
  // Sums of binary fractions that a double holds exactly, so the clock can be compared for
  // equality.
  const double times[] = {1234.5 + 1.0 / 1024, 1234.5 + 2.0 / 1024, 86400.0 * 30 + 0.25};
  double last = readClock();
  for (const double t : times) {
    fakeSetTime(t);
    const double now = readClock();
    EXPECT_EQ(now, t);
    EXPECT_GE(now, last);
    last = now;
  }
}

std::vector<double> draws(int count) {
  std::vector<double> out;
  for (int i = 0; i < count; ++i) out.push_back(randomNumber(1));
  return out;
}

// Compares whole runs because a single draw has just 32768 possible values and two different seeds
// could share one.
std::vector<double> seeded(double seed, int count = 50) {
  seedRandom(seed);
  return draws(count);
}

TEST(Random, OnlyTheWholePartOfTheSeedCounts) {
  EXPECT_EQ(seeded(5.2), seeded(5.9));
  EXPECT_EQ(seeded(5.0), seeded(5.9));
  EXPECT_NE(seeded(5.9), seeded(6.0));
  EXPECT_NE(seeded(5.0), seeded(4.0));
  EXPECT_EQ(seeded(-5.7), seeded(-5.0));  // towards zero
  EXPECT_NE(seeded(-5.7), seeded(-6.0));
  EXPECT_EQ(seeded(0.9), seeded(-0.9));
}

TEST(Random, MinusOneSeedsFromTheClock) {
  fakeReset(77.75);
  // The clock's 77.75 is cut to 77 like any other seed. The test for -1 comes before that cut:
  // -1.0000001 and -1.5 both become plain seed -1, not the clock.
  const std::vector<double> fromClock = seeded(-1.0);
  EXPECT_EQ(fromClock, seeded(77.0));
  EXPECT_NE(seeded(-1.0000001), fromClock) << "only -1 exactly means the clock";
  EXPECT_EQ(seeded(-1.0000001), seeded(-1.5));
  fakeSetTime(78.0);
  EXPECT_NE(seeded(-1.0), fromClock);
}

TEST(Random, ZeroRepeatsTheLastValueAndAnyOtherDraws) {
  seedRandom(12);
  const double first = randomNumber(1);
  EXPECT_EQ(randomNumber(0), first);
  EXPECT_EQ(randomNumber(0), first);
  // A braced list is evaluated left to right, so these are the second and third draws. The two
  // calls with 0 above did not advance the sequence, which is why one skipped draw after reseeding
  // lines it up again.
  std::vector<double> mixed = {randomNumber(-3), randomNumber(7)};
  seedRandom(12);
  randomNumber(1);
  EXPECT_EQ(draws(2), mixed);
}

TEST(Random, DrawsAreWholeStepsOfOneIn32768BelowOne) {
  seedRandom(1);
  int highest = -1, lowest = 32768;
  std::array<int, 16> bins{};
  // 1048576 draws average 32 for each possible value and 65536 for each bin; the limits below
  // allow 58983 to 72088 per bin.
  constexpr int kDraws = 1 << 20;
  for (int i = 0; i < kDraws; ++i) {
    const double v = randomNumber(1);
    const double k = v * 32768;
    ASSERT_EQ(k, std::floor(k)) << v;
    ASSERT_GE(v, 0.0);
    // Must stay ahead of the bin count: it ends the test before a value of 1.0 could index
    // bins[16].
    ASSERT_LT(v, 1.0);
    highest = std::max(highest, static_cast<int>(k));
    lowest = std::min(lowest, static_cast<int>(k));
    ++bins[static_cast<std::size_t>(v * 16)];
  }
  EXPECT_EQ(highest, 32767);  // 32767 / 32768 = 0.999969482421875
  EXPECT_EQ(lowest, 0);
  for (const int n : bins) {
    EXPECT_GT(n, kDraws / 16 * 9 / 10);
    EXPECT_LT(n, kDraws / 16 * 11 / 10);
  }
}

// The whole numbers the rules draw, floor(r x m), done in integers: against the x87 floor of the
// product as the rules wrote it, for every value the generator returns and every multiplier the
// rules use (d / 25 + 10 for every distance on the field, 50, 360, 640, 480) and a few beyond.
TEST(Random, IntegerFloorsOfDrawsAreTheX87Floors) {
  startPlatform();
  std::vector<std::int32_t> multipliers = {50,
                                           360,
                                           640,
                                           480,
                                           0,
                                           1,
                                           -1,
                                           -360,
                                           32768,
                                           65535,
                                           std::numeric_limits<std::int32_t>::max(),
                                           std::numeric_limits<std::int32_t>::min()};
  for (std::int32_t d = 0; d <= 800; d += 25) multipliers.push_back(d / 25 + 10);
  for (int k = 0; k < 32768; ++k) {
    const double r = k / 32768.0;
    for (const std::int32_t m : multipliers) {
      // Floor and truncation differ for negative multipliers: k = 1 with m = -1 gives -1/32768,
      // whose floor is -1, not 0.
      const long double x87 = std::floor(static_cast<long double>(r) * m);
      ASSERT_EQ(floorOfDraw(k, m), static_cast<std::int64_t>(x87)) << k << " x " << m;
    }
  }
}

TEST(Random, RandomFloorDrawsAsRandomNumberDoes) {
  seedRandom(3);
  const std::vector<double> plain = draws(4000);
  seedRandom(3);
  const std::int32_t multipliers[] = {50, 360, 17, 640};
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const std::int32_t m = multipliers[i % 4];
    ASSERT_EQ(randomFloor(m), static_cast<std::int32_t>(std::floor(plain[i] * m))) << i;
    // Reading the last value does not draw, so this check keeps randomFloor in step with the plain
    // sequence.
    ASSERT_EQ(randomNumber(0), plain[i]) << "the draw is kept as the last value";
  }
}

// Before anything else has drawn, the last value is 0. The state is the process's, so this
// runs in a fresh copy of the test program.
TEST(RandomDeathTest, TheLastValueStartsAtZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The expression runs in a child process, so its result travels back as the exit status. Each
  // EXPECT_EXIT starts its own child, and in the second one the left side of && must read the last
  // value before the draw replaces it.
  EXPECT_EXIT(std::exit(randomNumber(0) == 0.0 ? 0 : 1), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::exit(randomNumber(0) == 0.0 && randomNumber(1) != 0.0 ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
