// drawFrame on the work page, pixel for pixel: the field's discs, the stun blink, the blast rings,
// the charge display and bar, the MegaChow line and the colour a frame leaves for the next text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_window.h"
#include "game_state.h"
#include "hud.h"
#include "numeric.h"
#include "page_reading.h"
#include "run_game.h"
#include "screen.h"

namespace {

constexpr Pixel pick(std::uint32_t palette, std::uint32_t trueColour) {
  return static_cast<Pixel>(kPaletteEdition ? palette : trueColour);
}

constexpr Pixel kChow = pick(1, 0x0000C0);
constexpr Pixel kEnemy = pick(40, 0xFF2001);
constexpr Pixel kStunned = pick(4, 0x801001);
constexpr Pixel kPlayer = pick(48, 0x00FF00);
constexpr Pixel kReady = pick(40, 0xFF0000);
constexpr Pixel kChargingText = pick(32, 0x0000FF);
constexpr Pixel kText = pick(7, 0xE0E0E0);
constexpr Pixel kCharged = pick(44, 0xFFFF00);
constexpr Pixel kWarning = pick(40, 0xFF0000);
constexpr Pixel kStartUp = pick(15, 0xFFFFFFFF);

constexpr Pixel ringColour(int r) {
  return pick(40, static_cast<std::uint32_t>(0xFF0000 + (240 - 2 * r) * 256));
}

// The charging bar for a level: a palette entry, or red with that much green.
constexpr Pixel chargingBar(int paletteLevel, int trueLevel) {
  return pick(static_cast<std::uint32_t>(paletteLevel),
              static_cast<std::uint32_t>(0xFF0000 + trueLevel * 256));
}

class HudTest : public ::testing::Test {
 protected:
  static constexpr double kStart = 1000.0;

  void SetUp() override {
    fakeReset(kStart);
    startUp();
    newGame(10);
    game.megaChow = 100;
    game.megaChowTarget = 250;
    fakePointer(600, 400);
  }

  // A frame as the loop draws it: on a freshly cleared work page.
  static void frame() {
    clearWorkPage();
    drawFrame();
  }

  // The clock at `now`, the last blast `elapsed` seconds before it.
  static void blastBefore(double now, double elapsed) {
    fakeSetTime(now);
    game.blastTime = now - elapsed;
  }

  static Pixel at(int x, int y) { return pixelAt(workPageIndex(), x, y); }

  static int countIn(Pixel colour, int x0, int y0, int x1, int y1) {
    return countColour(workPageIndex(), colour, x0, y0, x1, y1);
  }
  static int countAll(Pixel colour) { return countColour(workPageIndex(), colour); }
  // Below the HUD's two text rows, where "READY!" may share the enemies' palette entry.
  static int fieldCount(Pixel colour) {
    return countIn(colour, 0, 16, kAreaWidth - 1, kAreaHeight - 1);
  }
  // Pixels of `colour` in the square just around a disc of radius r at (cx, cy).
  static int discPixels(int cx, int cy, int r, Pixel colour) {
    return countIn(colour, cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1);
  }

  // Each cell from (row, column) shows its character's glyph: fg on the dots, bg elsewhere.
  static ::testing::AssertionResult cellsShow(int row, int column, std::string_view text, Pixel fg,
                                              Pixel bg = 0) {
    return ::cellsShow(workPageIndex(), cellIndex(row, column), text, fg, bg);
  }

  // The charge bar fills rows 0-7 from x = 500 to `end` in `colour`, and nothing beyond.
  static ::testing::AssertionResult barShows(int end, Pixel colour) {
    for (int y = 0; y < 8; ++y) {
      if (at(499, y) != 0) return ::testing::AssertionFailure() << "bar starts before 500";
      for (int x = 500; x <= end; ++x) {
        if (at(x, y) != colour) {
          return ::testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") is " << pixelHex(at(x, y)) << ", not "
                 << pixelHex(colour);
        }
      }
      if (end < kAreaWidth - 1 && at(end + 1, y) != 0) {
        return ::testing::AssertionFailure()
               << "bar goes past " << end << " on row " << y << ": " << pixelHex(at(end + 1, y));
      }
    }
    if (at(500, 8) != 0) return ::testing::AssertionFailure() << "bar reaches row 8";
    return ::testing::AssertionSuccess();
  }
};

TEST_F(HudTest, ChowsEnemiesAndPlayerAreDiscsOfTheirSizeAndColour) {
  game.chowCount = 2;
  game.chows[0] = {100, 100};
  game.chows[1] = {200, 100};
  game.chows[2] = {300, 100};  // beyond the count: not in play
  game.enemyCount = 1;
  game.enemies[0] = {100, 200, 0.0, 0.0};
  game.enemies[1] = {200, 200, 0.0, 0.0};  // beyond the count
  fakePointer(320, 300);
  frame();

  EXPECT_EQ(discPixels(100, 100, 5, kChow), 89);
  EXPECT_EQ(discPixels(200, 100, 5, kChow), 89);
  EXPECT_EQ(countAll(kChow), 2 * 89);
  EXPECT_EQ(at(105, 100), kChow);
  EXPECT_EQ(at(106, 100), 0u);

  EXPECT_EQ(discPixels(100, 200, 6, kEnemy), 121);
  EXPECT_EQ(countAll(kEnemy), 121);
  EXPECT_EQ(at(106, 200), kEnemy);
  EXPECT_EQ(at(107, 200), 0u);

  EXPECT_EQ(discPixels(320, 300, 10, kPlayer), 333);
  EXPECT_EQ(countAll(kPlayer), 333);
  EXPECT_EQ(at(330, 300), kPlayer);
  EXPECT_EQ(at(331, 300), 0u);
}

TEST_F(HudTest, LaterLayersCoverEarlierOnes) {
  // Odd tenth of a second, so stunned enemies show; rings 120 and 110 (limit 102).
  blastBefore(1000.125, 0.1875);
  game.blastX = 320;
  game.blastY = 240;
  game.chowCount = 1;
  game.chows[0] = {100, 100};
  game.enemyCount = 3;
  game.enemies[0] = {100, 100, 0.0, 0.0};     // over the chow
  game.enemies[1] = {350, 240, 2000.0, 0.0};  // stunned, under the rings
  game.enemies[2] = {100, 400, 2000.0, 0.0};  // stunned, in the open
  fakePointer(320, 240);                      // the player over the rings
  frame();

  EXPECT_EQ(countAll(kChow), 0);
  EXPECT_EQ(discPixels(100, 100, 6, kEnemy), 121);
  EXPECT_EQ(discPixels(100, 400, 6, kStunned), 121);
  EXPECT_EQ(countAll(kStunned), 121);
  EXPECT_EQ(at(350, 240), ringColour(110));
  EXPECT_EQ(countAll(kPlayer), 333);
  EXPECT_EQ(at(320, 240), kPlayer);
  EXPECT_EQ(at(331, 240), ringColour(110));
}

TEST_F(HudTest, PointerOffTheWindowShowsTheQuarterOfItsDisc) {
  fakePointerOutside();
  frame();
  // The MegaChow line's cells cover rows 0-7; rows 8 and 9 of the disc reach 4 and 2 from x = -1.
  EXPECT_TRUE(cellsShow(1, 1, "MegaChow: 100 out of: 250", kText));
  EXPECT_EQ(countAll(kPlayer), 6);
  EXPECT_EQ(at(3, 8), kPlayer);
  EXPECT_EQ(at(4, 8), 0u);
  EXPECT_EQ(at(1, 9), kPlayer);
  EXPECT_EQ(at(2, 9), 0u);

  // With the warning line in its hidden half second the whole quarter shows.
  game.megaChow = 25;
  fakeSetTime(1000.25);
  frame();
  EXPECT_EQ(countAll(kPlayer), 10 + 10 + 9 + 9 + 8 + 8 + 7 + 6 + 4 + 2);
  EXPECT_EQ(countIn(kPlayer, 0, 0, 9, 9), countAll(kPlayer));
  EXPECT_EQ(at(0, 0), kPlayer);
  EXPECT_EQ(at(9, 0), kPlayer);
  EXPECT_EQ(at(10, 0), 0u);
  EXPECT_EQ(at(0, 9), kPlayer);
  EXPECT_EQ(at(0, 10), 0u);
}

struct StunCase {
  const char* name;
  double now;
  double stepFromNow;  // stepTime - now
  enum { kShown, kHidden, kNormal } look;
};

TEST_F(HudTest, StunnedEnemiesBlinkFiveTimesASecond) {
  // 1000.125 and 1000.25 share their whole second but not their tenth: 10001 odd, 10002 even.
  const StunCase cases[] = {
      {"stunned, odd tenth", 1000.125, 1.0, StunCase::kShown},
      {"stunned, even tenth", 1000.25, 1.0, StunCase::kHidden},
      {"stun ends now, odd tenth", 1000.125, 0.0, StunCase::kShown},
      {"stun ends now, even tenth", 1000.25, 0.0, StunCase::kHidden},
      {"stepped just before, odd tenth", 1000.125, -1.0 / 1024, StunCase::kNormal},
      {"stepped just before, even tenth", 1000.25, -1.0 / 1024, StunCase::kNormal},
      {"later odd tenth", 1001.375, 0.5, StunCase::kShown},
      {"later even tenth", 1001.4375, 0.5, StunCase::kHidden},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakeSetTime(c.now);
    game.chowCount = 1;
    game.chows[0] = {200, 200};
    game.enemyCount = 3;
    game.enemies[0] = {300, 200, 0.0, 0.0};
    game.enemies[1] = {200, 200, c.now + c.stepFromNow, 0.0};  // over the chow
    game.enemies[2] = {300, 200, c.now + c.stepFromNow, 0.0};  // over a walking enemy
    frame();
    switch (c.look) {
      case StunCase::kShown:
        EXPECT_EQ(discPixels(200, 200, 6, kStunned), 121);
        EXPECT_EQ(discPixels(300, 200, 6, kStunned), 121);
        EXPECT_EQ(countAll(kChow), 0);
        EXPECT_EQ(fieldCount(kEnemy), 0);
        break;
      case StunCase::kHidden:
        EXPECT_EQ(countAll(kStunned), 0);
        EXPECT_EQ(discPixels(200, 200, 5, kChow), 89);
        EXPECT_EQ(discPixels(300, 200, 6, kEnemy), 121);
        EXPECT_EQ(fieldCount(kEnemy), 121);
        break;
      case StunCase::kNormal:
        EXPECT_EQ(countAll(kStunned), 0);
        EXPECT_EQ(countAll(kChow), 0);
        EXPECT_EQ(discPixels(200, 200, 6, kEnemy), 121);
        EXPECT_EQ(discPixels(300, 200, 6, kEnemy), 121);
        break;
    }
  }
}

struct RingCase {
  int difficulty;
  double elapsed;
  std::optional<int> innermost;  // the smallest disc drawn; none: no rings
};

TEST_F(HudTest, BlastRingsShrinkFromTheCentreOutwards) {
  const RingCase cases[] = {
      {10, 0.0, 0},       // all 13 discs, 120 down to 0
      {10, 0.11, 60},     // limit 60: 7 discs
      {10, 0.219, 120},   // limit 119
      {10, 0.2205, {}},   // past 2.2 / 10
      {10, 5.0, {}},      //
      {20, 0.055, 60},    // twice the difficulty, half the time
      {20, 0.1095, 120},  //
      {20, 0.1105, {}},   //
      {40, 0.0275, 60},   //
      {10, 0.0557, 30},   // limit 30.38 rounds to 30: r = 30 still drawn
      {10, 0.0562, 40},   // limit 30.65 rounds to 31
  };
  constexpr int cx = 300, cy = 250;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "difficulty " << c.difficulty << ", " << c.elapsed << " s after the blast");
    game.difficulty = c.difficulty;
    game.blastX = cx;
    game.blastY = cy;
    game.blastTime = 1000.0;
    fakeSetTime(1000.0 + c.elapsed);
    frame();
    // Along each axis a disc of radius r reaches exactly r, so the pixel at distance d shows the
    // smallest disc drawn that reaches it.
    for (int d = 0; d <= 125; ++d) {
      Pixel want = 0;
      if (c.innermost && d <= 120) {
        int r = *c.innermost;
        while (r < d) r += 10;
        want = ringColour(r);
      }
      const int points[4][2] = {{cx + d, cy}, {cx - d, cy}, {cx, cy + d}, {cx, cy - d}};
      for (const auto& p : points) {
        ASSERT_EQ(at(p[0], p[1]), want) << "distance " << d << " at (" << p[0] << ", " << p[1]
                                        << "): " << pixelHex(at(p[0], p[1]));
      }
    }
  }
}

#if GRAZER_DEPTH == 32
TEST_F(HudTest, RingsRunFromRedOutsideToYellowInside) {
  game.blastX = 320;
  game.blastY = 240;
  blastBefore(1000.0, 0.0);
  frame();
  EXPECT_EQ(at(320, 240), 0xFFF000u);
  EXPECT_EQ(at(320 + 1, 240), 0xFFDC00u);   // r = 10
  EXPECT_EQ(at(320 + 55, 240), 0xFF7800u);  // r = 60
  EXPECT_EQ(at(320 + 120, 240), 0xFF0000u);
  // 13 colours, one a disc.
  std::vector<Pixel> seen;
  for (int d = 0; d <= 120; ++d) {
    const Pixel p = at(320 + d, 240);
    if (seen.empty() || seen.back() != p) seen.push_back(p);
  }
  EXPECT_EQ(seen.size(), 13u);
}
#endif

struct BarCase {
  int difficulty;
  double elapsed;
  int end;           // last column of the bar
  int paletteLevel;  // 16-30 while charging
  int trueLevel;     // 0-254 while charging
};

TEST_F(HudTest, ChargeBarGrowsAndChangesColourWhileCharging) {
  const BarCase cases[] = {
      {10, 0.0, 500, 16, 0},      // a single column
      {10, 1.0, 535, 20, 64},     // 63.75
      {10, 2.0, 570, 24, 128},    // 23.5 and 127.5 go to even
      {10, 3.0, 605, 27, 191},    // 27.25 and 191.25
      {10, 3.866, 635, 30, 246},  // just short of charged in the palette edition
      {15, 3.0, 570, 24, 128},    // recharge 15 / 2 - 1 = 6, not 6.5
      {30, 7.0, 570, 24, 128},    // recharge 14
      {32, 0.5, 505, 16, 8},      // recharge 15: 16.5 and 8.5 go down to even
      {32, 2.5, 523, 18, 42},     // 18.5 and 42.5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "difficulty " << c.difficulty << ", " << c.elapsed << " s after the blast");
    game.difficulty = c.difficulty;
    blastBefore(1000.5, c.elapsed);
    frame();
    EXPECT_TRUE(barShows(c.end, chargingBar(c.paletteLevel, c.trueLevel)));
    EXPECT_EQ(foregroundColour(), static_cast<std::int32_t>(kText));
  }
}

#if GRAZER_DEPTH == 32
TEST_F(HudTest, TrueColourBarStartsRedAndStaysChargingUpToLevel254) {
  blastBefore(1000.5, 0.0);  // floor(now * 5) mod 8 = 2
  frame();
  EXPECT_TRUE(barShows(500, 0xFF0000u));
  EXPECT_TRUE(cellsShow(2, 52, "CHARGING   ", kChargingText));

  // 254.49: level 254, the bar already clipped at the right edge.
  blastBefore(1000.5, 3.992);
  frame();
  EXPECT_TRUE(barShows(639, 0xFFFE00u));
  EXPECT_TRUE(cellsShow(2, 52, "CHARGING   ", kChargingText));

  blastBefore(1000.5, 3.9922);
  frame();
  EXPECT_TRUE(barShows(639, kCharged));
  EXPECT_EQ(countIn(kChargingText, 0, 8, 639, 15), 0);
}
#endif

struct SwitchCase {
  double elapsed;
  bool chargedPalette;
  bool chargedTrue;
  int end;
};

TEST_F(HudTest, ChargeDisplaySwitchesToChargedJustBeforeTheRechargeTime) {
  // Recharge 4 s: the palette edition switches past 29/30 of it, the true-colour one past
  // 254.5/255.
  const SwitchCase cases[] = {
      {3.866, false, false, 635}, {3.867, true, false, 635}, {3.992, true, false, 639},
      {3.9922, true, true, 639},  {4.0, true, true, 639},    {100.0, true, true, 639},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.elapsed << " s after the blast");
    blastBefore(1001.5, c.elapsed);  // an odd second: "READY!" shows when charged
    frame();
    const bool charged = kPaletteEdition ? c.chargedPalette : c.chargedTrue;
    if (charged) {
      EXPECT_TRUE(barShows(c.end, kCharged));
      EXPECT_TRUE(cellsShow(2, 52, "  READY!", kReady));
    } else {
      EXPECT_EQ(countAll(kCharged), 0);
      EXPECT_TRUE(cellsShow(2, 52, "CHARGING.. ", kChargingText));  // 5007 mod 8 = 7
    }
    EXPECT_EQ(foregroundColour(), static_cast<std::int32_t>(kText));
  }
}

TEST_F(HudTest, ReadyBlinksEveryOtherSecond) {
  // Charged since long ago; a chow under the cells shows where nothing is printed.
  game.chowCount = 1;
  game.chows[0] = {440, 12};
  fakeSetTime(1001.5);
  frame();
  EXPECT_TRUE(cellsShow(2, 54, "READY!", kReady));
  EXPECT_EQ(countIn(kChow, 424, 8, 471, 15), 0);
  EXPECT_EQ(foregroundColour(), static_cast<std::int32_t>(kText));

  fakeSetTime(1002.5);
  frame();
  EXPECT_EQ(countIn(kReady, 408, 8, 495, 15), 0);
  EXPECT_EQ(at(440, 12), kChow);
  EXPECT_EQ(discPixels(440, 12, 5, kChow), 89 - 3);  // only the label's cells cover its top row
  EXPECT_EQ(foregroundColour(), static_cast<std::int32_t>(kText));
}

TEST_F(HudTest, ChargingTextCountsItsDotsUpEveryFifthOfASecond) {
  static constexpr const char* kTexts[8] = {
      "CHARGING...", "CHARGING...", "CHARGING   ", "CHARGING   ",
      "CHARGING.",   "CHARGING.",   "CHARGING.. ", "CHARGING.. ",
  };
  // An enemy under the end of the text: blanks paint over it, cells not printed leave it.
  game.enemyCount = 1;
  game.enemies[0] = {476, 12, 0.0, 0.0};
  for (int k = 0; k < 16; ++k) {
    // 5000 is a multiple of 8; the middle of each fifth of a second.
    const double now = 1000.0 + k * 0.2 + 0.1;
    SCOPED_TRACE(::testing::Message() << "clock " << now);
    blastBefore(now, 1.0);
    frame();
    const std::string_view text = kTexts[k % 8];
    EXPECT_TRUE(cellsShow(2, 52, text, kChargingText));
    EXPECT_TRUE(cellsShow(1, 52, "Peta-blast", k == 0 ? kStartUp : kText));
    if (text.size() == 9) {
      EXPECT_EQ(at(481, 12), kEnemy);  // column 61 left as it was
      EXPECT_EQ(at(482, 12), kEnemy);
    }
    EXPECT_EQ(countIn(kChargingText, 496, 8, 639, 15), 0);
    EXPECT_EQ(foregroundColour(), static_cast<std::int32_t>(kText));
  }
}

// The clock counts from the system's start: after years of uptime, tenths and fifths of a
// second no longer fit 32 bits, and the blinks must still alternate.
TEST_F(HudTest, BlinksKeepGoingAfterYearsOfUptime) {
  constexpr double kYears = 450000000.0;  // about 14 years; 5 x this is a multiple of 8
  const struct {
    double now;
    bool stunnedShown;
    const char* charging;
  } cases[] = {
      {kYears + 0.125, true, "CHARGING..."},   // tenths ...1, fifths ...0
      {kYears + 0.25, false, "CHARGING..."},   // ...2, ...1
      {kYears + 0.375, true, "CHARGING..."},   // ...3, ...1 (1.875)
      {kYears + 0.5, true, "CHARGING   "},     // ...5, ...2
      {kYears + 0.875, false, "CHARGING."},    // ...8, ...4 (4.375)
      {kYears + 1.3125, true, "CHARGING.. "},  // ...13, ...6 (6.5625)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "clock " << std::fixed << c.now);
    fakeReset(c.now);
    game.blastTime = c.now - 1.0;
    game.enemyCount = 1;
    game.enemies[0] = {300, 300, c.now + 1.0, 0.0};
    frame();
    EXPECT_EQ(discPixels(300, 300, 6, kStunned), c.stunnedShown ? 121 : 0);
    EXPECT_TRUE(cellsShow(2, 52, c.charging, kChargingText));
  }
}

// The blinks index tables by the phase of a clock reading. The clock never reads below 0, but
// whatever it reads, before its origin, infinite or none at all, the phase stays in the table.
TEST(BlinkPhase, StaysInsideItsPeriodWhateverTheReading) {
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const struct {
    long double reading;
    int period;
    int phase;
  } cases[] = {
      {0.0L, 8, 0},   {7.99L, 8, 7}, {8.0L, 8, 0},  {5003.5L, 8, 3}, {-0.5L, 8, 7}, {-1.0L, 8, 7},
      {-3.0L, 8, 5},  {-8.0L, 8, 0}, {-8.5L, 8, 7}, {-0.5L, 2, 1},   {-2.0L, 2, 0}, {1e30L, 8, 0},
      {-1e30L, 8, 0}, {inf, 8, 0},   {-inf, 8, 0},  {nan, 8, 0},     {nan, 2, 0},   {-inf, 2, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wholePhase(c.reading, c.period), c.phase) << c.reading << " round " << c.period;
  }
}

TEST_F(HudTest, FirstFrameOfARunIsChargedWithoutRings) {
  // blastTime 0: the clock reading itself is the time since the last blast.
  game.blastTime = 0.0;
  game.blastX = 0;
  game.blastY = 0;
  fakeSetTime(1001.5);
  frame();
  EXPECT_TRUE(cellsShow(1, 52, "Peta-blast", kStartUp));
  EXPECT_TRUE(barShows(639, kCharged));
  EXPECT_TRUE(cellsShow(2, 54, "READY!", kReady));
  EXPECT_TRUE(cellsShow(1, 1, "MegaChow: 100 out of: 250", kText));
  // Nothing but the MegaChow line where rings at (0, 0) would be.
  int lit = 0;
  for (int y = 8; y <= 125; ++y)
    for (int x = 0; x <= 125; ++x) lit += at(x, y) != 0;
  EXPECT_EQ(lit, 0);
}

TEST_F(HudTest, LabelTakesTheColourThePreviousFrameLeft) {
  struct Step {
    int megaChow;
    double now;
    Pixel label;      // the colour left by the frame before
    Pixel leftAfter;  // the colour this frame leaves
  };
  const Step steps[] = {
      {100, 1000.0, kStartUp, kText},
      {25, 1000.0, kText, kWarning},     // warning, line hidden (2000 even)
      {25, 1000.5, kWarning, kWarning},  // warning, line shown (2001 odd)
      {100, 1001.0, kWarning, kText},
      {100, 1001.5, kText, kText},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(::testing::Message() << "MegaChow " << s.megaChow << " at " << s.now);
    game.megaChow = s.megaChow;
    fakeSetTime(s.now);
    frame();
    EXPECT_TRUE(cellsShow(1, 52, "Peta-blast", s.label));
    EXPECT_EQ(foregroundColour(), static_cast<std::int32_t>(s.leftAfter));
  }
}

TEST_F(HudTest, MegaChowLineSpellsBothNumbers) {
  game.megaChow = 42;
  frame();
  EXPECT_TRUE(cellsShow(1, 1, "MegaChow: 42 out of: 250", kText));
  EXPECT_EQ(countIn(kText, 192, 0, 407, 7), 0);  // nothing after it up to the label
  EXPECT_EQ(cursorRow(), 2);
  EXPECT_EQ(cursorColumn(), 1);
}

struct WarningCase {
  std::int32_t megaChow;
  std::int32_t target;
  double now;
  bool warning;
  bool printed;
};

TEST_F(HudTest, MegaChowLineBlinksRedAtOneTenthOrLess) {
  // 1000.5: floor(now * 2) = 2001, odd; 1000.25: 2000, even.
  const WarningCase cases[] = {
      {25, 250, 1000.5, true, true},
      {25, 250, 1000.25, true, false},
      {26, 250, 1000.5, false, true},
      {26, 250, 1000.25, false, true},
      {1, 250, 1000.75, true, true},
      {1, 250, 1001.0, true, false},
      {300000000, 250, 1000.25, false, true},  // ten times this does not fit 32 bits
      {214748364, 2147483647, 1000.5, true, true},
      {214748364, 2147483647, 1000.25, true, false},
      {214748365, 2147483647, 1000.25, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.megaChow << " of " << c.target << " at " << c.now);
    game.megaChow = c.megaChow;
    game.megaChowTarget = c.target;
    game.chowCount = 1;
    game.chows[0] = {20, 4};  // under the line
    fakeSetTime(c.now);
    frame();
    const std::string line =
        "MegaChow: " + std::to_string(c.megaChow) + " out of: " + std::to_string(c.target);
    const Pixel colour = c.warning ? kWarning : kText;
    if (c.printed) {
      EXPECT_TRUE(cellsShow(1, 1, line, colour));
    } else {
      EXPECT_EQ(at(20, 4), kChow);
      EXPECT_EQ(countIn(kWarning, 0, 0, 399, 7), 0);
      EXPECT_EQ(countIn(kText, 0, 0, 399, 7), 0);
    }
    EXPECT_EQ(foregroundColour(), static_cast<std::int32_t>(colour));
  }
}

TEST_F(HudTest, HudCellsAndBarCoverTheField) {
  game.chowCount = 3;
  game.chows[0] = {440, 8};  // wholly under "Peta-blast" and "READY!"
  game.chows[1] = {20, 4};   // under the MegaChow line
  game.chows[2] = {520, 4};  // under the bar
  fakeSetTime(1001.5);
  frame();
  EXPECT_TRUE(cellsShow(1, 52, "Peta-blast", kStartUp));
  EXPECT_TRUE(cellsShow(2, 54, "READY!", kReady));
  EXPECT_TRUE(cellsShow(1, 1, "MegaChow: 100 out of: 250", kText));
  EXPECT_TRUE(barShows(639, kCharged));
  // Only rows 8 and 9 of the two upper discs show: 7 and 3 pixels each.
  EXPECT_EQ(discPixels(20, 4, 5, kChow), 10);
  EXPECT_EQ(discPixels(520, 4, 5, kChow), 10);
  EXPECT_EQ(countAll(kChow), 20);
}

TEST_F(HudTest, DrawingChangesNothingInTheGameState) {
  blastBefore(1000.125, 0.0625);
  game.blastX = 200;
  game.blastY = 200;
  game.megaChow = 20;
  game.chowCount = 2;
  game.chows[0] = {10, 10};
  game.chows[1] = {630, 470};
  game.enemyCount = 2;
  game.enemies[0] = {50, 60, 999.0, 998.0};
  game.enemies[1] = {70, 80, 1001.0, 997.0};
  std::vector<unsigned char> before(sizeof game);
  std::memcpy(before.data(), &game, sizeof game);
  frame();
  EXPECT_EQ(std::memcmp(before.data(), &game, sizeof game), 0);
}

}  // namespace
