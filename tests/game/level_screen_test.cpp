// The level and end screens: each level's parameters, the texts on page 0, the three ways past a
// level screen and the waits for release, the game-over screen, and the largest difficulty.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "key_codes.h"
#include "rules.h"
#include "rules_fixture.h"

namespace {

using namespace rules;

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
const std::string kStartText = "Press Any Key To Start Game! (or any mouse button ;) )";
const std::string kGameOverText =
    "YOU HAVE FAILED TO SURVIVE. YOUR CARCASS IS NOW DINNER FOR THE KILOTWERPS.";

class LevelScreenTest : public RulesTest {
 protected:
  // Passes the screen through a Shift+F5 in the key buffer: nothing is held, nothing to release.
  static void enterLevel(std::int32_t level) {
    fakeType(kShiftF5);
    levelScreen(level);
  }
  static int bufferedCodes() {
    int n = 0;
    while (!readKey().empty()) ++n;
    return n;
  }
};

struct LevelRow {
  std::uint32_t level;
  std::int32_t enemyCount, enemySpeed, chowCount, megaChowTarget;
};

TEST_F(LevelScreenTest, LevelTableAccumulatesTheTarget) {
  const struct {
    std::int32_t difficulty, startMegaChow;
    std::vector<LevelRow> rows;
  } games[] = {
      {10,
       50,
       {{1, 10, 60, 10, 75},
        {2, 20, 70, 10, 175},
        {3, 30, 80, 10, 300},
        {4, 40, 90, 10, 450},
        {5, 50, 100, 9, 625}}},
      {15,
       33,
       {{1, 15, 85, 10, 112},
        {2, 30, 95, 10, 262},
        {3, 45, 105, 10, 450},
        {4, 60, 115, 10, 675},
        {5, 75, 125, 9, 938}}},
  };
  for (const auto& g : games) {
    freshGame();
    game.difficulty = g.difficulty;
    for (const auto& row : g.rows) {
      enterLevel(static_cast<std::int32_t>(row.level));
      const std::string where =
          "d " + std::to_string(g.difficulty) + " level " + std::to_string(row.level);
      EXPECT_EQ(game.level, row.level) << where;
      EXPECT_EQ(game.enemyCount, row.enemyCount) << where;
      EXPECT_EQ(game.enemySpeed, row.enemySpeed) << where;
      EXPECT_EQ(game.chowCount, row.chowCount) << where;
      EXPECT_EQ(game.megaChowTarget, row.megaChowTarget) << where;
      if (row.level == 1) {
        EXPECT_EQ(game.megaChow, g.startMegaChow) << where;
        game.megaChow = 7;  // what the player has left; later levels carry it over
      } else {
        EXPECT_EQ(game.megaChow, 7) << where;
      }
    }
  }
}

TEST_F(LevelScreenTest, StartMegaChowIsFiveHundredDividedByTheDifficulty) {
  const std::int32_t cases[][2] = {{10, 50}, {11, 45}, {15, 33}, {20, 25}, {500, 1}, {501, 0}};
  for (const auto& c : cases) {
    freshGame();
    game.difficulty = c[0];
    game.megaChow = 1234;
    enterLevel(1);
    EXPECT_EQ(game.megaChow, c[1]) << "d " << c[0];
  }
}

TEST_F(LevelScreenTest, EnemyCapAndChowFloor) {
  const struct {
    std::int32_t difficulty;
    std::uint32_t level;
    std::int32_t enemyCount, chowCount;
  } cases[] = {
      {10, 44, 440, 2},  {10, 45, 450, 1},  {10, 49, 490, 1},  {10, 50, 500, 1},
      {10, 51, 500, 1},  {10, 60, 500, 1},  {100, 4, 400, 10}, {100, 5, 500, 9},
      {167, 3, 500, 10}, {166, 3, 498, 10}, {501, 1, 500, 10},
  };
  for (const auto& c : cases) {
    freshGame();
    game.difficulty = c.difficulty;
    enterLevel(static_cast<std::int32_t>(c.level));
    EXPECT_EQ(game.enemyCount, c.enemyCount) << "d " << c.difficulty << " level " << c.level;
    EXPECT_EQ(game.chowCount, c.chowCount) << "d " << c.difficulty << " level " << c.level;
  }
}

// The level is set up from the draws in the order enemies, then chows, with no other draw.
TEST_F(LevelScreenTest, SpawnsEnemiesThenChows) {
  fakePointer(320, 240);
  seedRandom(99);
  spawnEnemies(20);
  spawnChows(10);
  const GameState expected = game;
  game = GameState{};
  game.chowRate = 10;
  game.difficulty = 10;
  game.megaChowTarget = 75;
  seedRandom(99);
  enterLevel(2);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(game.enemies[i].x, expected.enemies[i].x) << "enemy " << i;
    EXPECT_EQ(game.enemies[i].y, expected.enemies[i].y) << "enemy " << i;
  }
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(game.chows[i].x, expected.chows[i].x) << "chow " << i;
    EXPECT_EQ(game.chows[i].y, expected.chows[i].y) << "chow " << i;
  }
}

TEST_F(LevelScreenTest, StartScreenShowsItsOneLineOnPageZero) {
  setPages(1, 1);
  enterLevel(1);
  EXPECT_EQ(workPageIndex(), 0);
  EXPECT_EQ(visiblePage(), 0);
  EXPECT_EQ(rowText(1), kStartText);
  EXPECT_EQ(rowText(2), "");
}

TEST_F(LevelScreenTest, LevelFinishedScreenNamesBothLevels) {
  // Left over from the last frame: the screen must clear it and print in the colour left set.
  fillBox(0, 0, 639, 479, 2);
  setColour(4, -1);
  setPages(1, 0);
  game.megaChowTarget = 75;
  enterLevel(2);
  EXPECT_EQ(workPageIndex(), 0);
  EXPECT_EQ(visiblePage(), 0);
  EXPECT_EQ(rowText(1), "Level 1 Finished!");
  EXPECT_EQ(rowText(2), "Press Any Key To Continue to Level (or any mouse button ;) ) 2");
  EXPECT_EQ(rowText(3), "");
  int lit = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const Pixel p = pixelAt(0, x, y);
      if (p != 0) {
        ++lit;
        EXPECT_EQ(p, Pixel{4}) << "the L at " << x << "," << y << ", in the colour left set";
      }
    }
  }
  EXPECT_GT(lit, 0);
  EXPECT_EQ(game.enemyCount, 20);
  EXPECT_EQ(game.chowCount, 10);
  EXPECT_EQ(game.enemySpeed, 70);
  EXPECT_EQ(game.megaChowTarget, 175);

  enterLevel(12);
  EXPECT_EQ(rowText(1), "Level 11 Finished!");
  EXPECT_EQ(rowText(2), "Press Any Key To Continue to Level (or any mouse button ;) ) 12");
}

// Any scan code ends the wait; the level begins once it is let go, with enemies placed then.
TEST_F(LevelScreenTest, AnyKeyEndsTheWaitAfterItsRelease) {
  for (int code = 0; code <= 127; ++code) {
    freshGame();
    giveUpAfter(5);
    pressKey(code, kStart + 0.1, kStart + 0.7);
    ASSERT_EQ(outcome([] { levelScreen(2); }), kReturned) << "scan code " << code;
    EXPECT_EQ(game.level, 2u) << "scan code " << code;
    EXPECT_GE(fakeNow(), kStart + 0.7) << "scan code " << code;
    EXPECT_GE(game.enemies[0].stepTime, kStart + 0.7) << "placed after the release";
  }
}

TEST_F(LevelScreenTest, AnyButtonInsideTheWindowEndsTheWait) {
  for (int bit = 0; bit <= 2; ++bit) {
    freshGame();
    fakePointer(320, 240);
    giveUpAfter(5);
    pressButton(bit, kStart + 0.1, kStart + 0.7);
    ASSERT_EQ(outcome([] { levelScreen(1); }), kReturned) << "button " << bit;
    EXPECT_EQ(game.level, 1u);
    EXPECT_GE(fakeNow(), kStart + 0.7) << "button " << bit << " waits for its release";
  }
}

TEST_F(LevelScreenTest, ButtonWithThePointerOutsideDoesNotEndTheWait) {
  fakePointerOutside();
  giveUpAfter(3);
  fakeAt(kStart + 0.1, [] { fakeButton(0, true); });
  fakeEveryPoll([] { fakeButton(1, true); });
  EXPECT_EQ(outcome([] { levelScreen(2); }), kStillWaiting);
  EXPECT_EQ(game.level, 0u);
}

TEST_F(LevelScreenTest, EscapeStartsTheLevelAndDoesNotEndTheProgram) {
  giveUpAfter(5);
  pressKey(1, kStart + 0.1, kStart + 1.0);
  ASSERT_EQ(outcome([] { levelScreen(3); }), kReturned);
  EXPECT_EQ(game.level, 3u);
  EXPECT_GE(fakeNow(), kStart + 1.0);
  EXPECT_EQ(keyDown(1), 0) << "the frame loop's Escape test must not see it";
}

// Shift+F5 comes through the key buffer, one code per pass, even when the key table never
// showed the keys.
TEST_F(LevelScreenTest, ShiftF5InTheKeyBufferEndsTheWait) {
  fakeType(kShiftF5);
  for (int i = 0; i < 14; ++i) fakeType('a');
  giveUpAfter(5);
  ASSERT_EQ(outcome([] { levelScreen(2); }), kReturned);
  EXPECT_EQ(bufferedCodes(), 14) << "only the Shift+F5 was taken";

  freshGame();
  for (int i = 0; i < 5; ++i) fakeType('a');
  fakeType(kShiftF5);
  for (int i = 0; i < 9; ++i) fakeType('b');
  giveUpAfter(5);
  ASSERT_EQ(outcome([] { levelScreen(2); }), kReturned);
  EXPECT_EQ(bufferedCodes(), 9) << "the codes after it stay";

  // A pass takes 130 polls, about 0.127 s: a key pressed 0.6 s in ends the wait in the sixth
  // pass, before the Shift+F5 at the end of the buffer has come out.
  freshGame();
  for (int i = 0; i < 14; ++i) fakeType('a');
  fakeType(kShiftF5);
  giveUpAfter(5);
  pressKey(30, kStart + 0.6, kStart + 1.3);
  ASSERT_EQ(outcome([] { levelScreen(2); }), kReturned);
  const int left = bufferedCodes();
  EXPECT_GE(left, 8) << "one code a pass";
  EXPECT_LE(left, 12) << "one code a pass";
}

TEST_F(LevelScreenTest, OtherCodesInTheKeyBufferDoNotEndTheWait) {
  const std::vector<std::vector<int>> buffers = {
      {'X'},  // the character 0x58 alone
      {kExtended | key::kCloseRequest, kExtended | key::kUp},
      {kShiftF5, 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a'},
  };
  for (const auto& codes : buffers) {
    freshGame();
    for (const int code : codes) fakeType(code);
    giveUpAfter(3);
    EXPECT_EQ(outcome([] { levelScreen(2); }), kStillWaiting) << "first code " << codes[0];
    EXPECT_EQ(bufferedCodes(), 0) << "every code was taken and dropped";
  }
}

TEST_F(LevelScreenTest, WaitForReleaseWaitsForEveryKeyAndButton) {
  giveUpAfter(5);
  const long before = fakePolls();
  ASSERT_EQ(outcome(waitForRelease), kReturned);
  EXPECT_LT(fakePolls() - before, 2 * 129) << "nothing held: one pass";

  freshGame();
  fakePointerOutside();
  fakeButton(0, true);  // a mask of -1: holds nothing up
  giveUpAfter(5);
  ASSERT_EQ(outcome(waitForRelease), kReturned);
  EXPECT_LT(fakeNow(), kStart + 0.5);

  freshGame();
  fakeKey(127, true);
  fakeKey(30, true);
  fakePointer(10, 10);
  fakeButton(2, true);
  giveUpAfter(5);
  fakeAt(kStart + 0.5, [] { fakeKey(30, false); });
  fakeAt(kStart + 1.0, [] { fakeButton(2, false); });
  fakeAt(kStart + 1.5, [] { fakeKey(127, false); });
  ASSERT_EQ(outcome(waitForRelease), kReturned);
  EXPECT_GE(fakeNow(), kStart + 1.5);
}

TEST_F(LevelScreenTest, GameOverEndsOnAKeyOnly) {
  setColour(7, -1);
  setPages(1, 1);
  fakePointer(320, 240);
  fakeButton(0, true);
  fakeType(kShiftF5);
  giveUpAfter(3);
  EXPECT_EQ(outcome(gameOver), kStillWaiting) << "buttons and the key buffer are ignored";
  EXPECT_EQ(visiblePage(), 0);
  EXPECT_EQ(rowText(1), kGameOverText);
  EXPECT_EQ(rowText(2), "");

  freshGame();
  giveUpAfter(3);
  pressKey(57, kStart + 0.5, kStart + 2.0);
  EXPECT_EQ(outcome(gameOver), 0);
  EXPECT_LT(fakeNow(), kStart + 2.0) << "it does not wait for the key's release";
  EXPECT_EQ(rowText(1), kGameOverText);

  freshGame();
  fakeKey(127, true);  // held as the game is lost
  giveUpAfter(3);
  EXPECT_EQ(outcome(gameOver), 0);
}

// The largest difficulty runs every level formula out of the 32-bit range: the count is capped
// through the signed compare, the speed wraps, the target saturates.
TEST_F(LevelScreenTest, LargestDifficultyGivesDefinedValues) {
  game.difficulty = kInt32Max;
  enterLevel(1);
  EXPECT_EQ(game.megaChow, 0);
  EXPECT_EQ(game.enemyCount, 500);
  EXPECT_EQ(game.enemySpeed, -2147483643);  // 5 x d wraps to 2147483643, plus 10 wraps again
  EXPECT_EQ(game.chowCount, 10);
  EXPECT_EQ(game.megaChowTarget, kInt32Max);
  enterLevel(2);
  EXPECT_LE(game.enemyCount, 500);
  EXPECT_EQ(game.enemySpeed, -2147483633);
  EXPECT_EQ(game.megaChowTarget, kInt32Max);
}

// Typed at the prompt, the largest difficulties start a game that ends in its first frame: it
// begins with 0 MegaChow, and the game-over screen ends on a key held.
TEST_F(LevelScreenTest, WholeGameAtTheLargestDifficulties) {
  const struct {
    const char* typed;
    std::int32_t difficulty;
  } cases[] = {
      // The double nearest 214748364.7 lies just below it, so its exact tenfold rounds down.
      {"214748364.7\r", 2147483646},
      {"214748364.75\r", kInt32Max},
  };
  for (const auto& c : cases) {
    freshGame();
    game = GameState{};  // every field zero, as the program starts
    fakeTypeText(c.typed);
    giveUpAfter(30);
    pressKey(57, kStart + 1.0, kStart + 1.5);
    fakeAt(kStart + 10.0, [] { fakeKey(30, true); });
    EXPECT_EQ(runGameToEnd(), 0) << c.typed;
    EXPECT_EQ(game.difficulty, c.difficulty) << c.typed;
    EXPECT_EQ(game.level, 1u);
    EXPECT_EQ(game.megaChow, 0);
    EXPECT_EQ(game.enemyCount, 500);
    EXPECT_EQ(game.megaChowTarget, kInt32Max);
    EXPECT_GE(fakeNow(), kStart + 10.0) << "ended by the key on the game-over screen";
    EXPECT_EQ(rowText(1), kGameOverText);
  }
}

}  // namespace
