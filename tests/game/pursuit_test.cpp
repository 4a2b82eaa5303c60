// moveEnemies: when an enemy steps, whether it pursues or wanders, which target it heads for,
// how long its step is and how it is rounded and kept in the field, and the draws it takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules.h"
#include "rules_fixture.h"

namespace {

using namespace rules;

class PursuitTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    game.enemySpeed = 60;
    game.chowCount = 1;
    game.chows[0] = {0, 479};  // nearer every enemy of these tests than the player is
    game.enemyCount = 0;
  }
  static Enemy& placeEnemy(int slot, int x, int y, double since = 0.5) {
    game.enemies[slot] = {x, y, kStart - since, 0.0};
    if (game.enemyCount <= slot) game.enemyCount = slot + 1;
    return game.enemies[slot];
  }
  static int raw(double r) { return static_cast<int>(r * 32768.0); }
  // True when the generator now stands `used` draws after `seed`.
  static bool drewExactly(int seed, int used) {
    const int a = raw(randomNumber(1)), b = raw(randomNumber(1));
    const std::vector<int> sequence = drawsAfter(seed, used + 2);
    return a == sequence[used] && b == sequence[used + 1];
  }
  static int factorSeed(int xFactor, int yFactor, int offset = 1) {
    return findSeed(offset + 2, [=](const std::vector<int>& r) {
      return (xFactor == 0 || lengthFactor(r[offset]) == xFactor) &&
             (yFactor == 0 || lengthFactor(r[offset + 1]) == yFactor);
    });
  }
};

// Two chows as far from the pointer; the enemy is farther from either, so it makes for the
// chow chosen, and the lower slot is chosen.
TEST_F(PursuitTest, EqualChowsGoToTheLowerSlot) {
  const struct {
    Chow first, second;
    bool down;
  } cases[] = {{{300, 340}, {300, 140}, true}, {{300, 140}, {300, 340}, false}};
  for (const auto& c : cases) {
    SetUp();
    fakePointer(300, 240);
    game.chowCount = 2;
    game.chows[0] = c.first;
    game.chows[1] = c.second;
    const Enemy& e = placeEnemy(0, 420, 240);
    seedRandom(3);
    moveEnemies();
    EXPECT_LT(e.x, 420);
    EXPECT_EQ(e.y > 240, c.down) << "heading for the chow in slot 0";
    EXPECT_EQ(e.y < 240, !c.down) << "heading for the chow in slot 0";
  }
}

// An enemy steps once (now - stepTime) x enemySpeed reaches 1; one that does not step reads no
// pointer and draws nothing.
TEST_F(PursuitTest, StepsOnlyWhenDue) {
  const struct {
    double since;
    bool steps;
  } cases[] = {{-2.0, false}, {0.0, false}, {0.01, false}, {0.02, true}, {1.0 / 60 + 1e-9, true}};
  for (const auto& c : cases) {
    SetUp();
    fakePointer(200, 240);
    const Enemy& e = placeEnemy(0, 100, 240, c.since);
    seedRandom(5);
    const long polls = fakePolls();
    moveEnemies();
    const std::string what = "last step " + std::to_string(c.since) + " s ago";
    EXPECT_EQ(e.x, c.steps ? 101 : 100) << what;
    EXPECT_EQ(e.y, 240) << what;
    EXPECT_EQ(e.stepTime, c.steps ? kStart : kStart - c.since) << what;
    EXPECT_EQ(fakePolls() - polls, c.steps ? 2 : 1) << what;
    EXPECT_TRUE(drewExactly(5, c.steps ? 3 : 0)) << what;
  }
}

// With the x factor 100 % an enemy heading right covers enemySpeed x dt pixels, dt at most 1 s.
TEST_F(PursuitTest, StepLengthGrowsWithTheTimeUpToOneSecond) {
  const int seed = factorSeed(100, 0);
  const struct {
    double since;
    int x;
  } cases[] = {{0.25, 115}, {0.5, 130}, {1.0, 160}, {3.0, 160}, {1000.0, 160}};
  for (const auto& c : cases) {
    SetUp();
    fakePointer(200, 240);
    const Enemy& e = placeEnemy(0, 100, 240, c.since);
    seedRandom(seed);
    moveEnemies();
    EXPECT_EQ(e.x, c.x) << "last step " << c.since << " s ago";
    EXPECT_EQ(e.y, 240);
  }
}

// Within 150 pixels an enemy always pursues; beyond, it pursues when floor(r x k) is 0 with
// k = d / 25 + 10 (integer division). Pursuing takes three draws, wandering four.
TEST_F(PursuitTest, PursuesWithinOneHundredFiftyPixelsOrByChance) {
  const struct {
    int d, firstDraw;
    bool pursues;
  } cases[] = {
      {149, 32767, true}, {150, 0, true},     {150, 2047, true},   {150, 2048, false},
      {160, 2000, true},  {174, 2047, true},  {175, 1927, true},   {175, 1928, false},
      {400, 1260, true},  {400, 1261, false}, {600, 32767, false},
  };
  for (const auto& c : cases) {
    SetUp();
    fakePointer(630, 240);
    const Enemy& e = placeEnemy(0, 630 - c.d, 240);
    const int seed = findSeed(1, [&](const std::vector<int>& r) { return r[0] == c.firstDraw; });
    moveEnemies();
    const std::string what = std::to_string(c.d) + " px, draw " + std::to_string(c.firstDraw);
    EXPECT_TRUE(drewExactly(seed, c.pursues ? 3 : 4)) << what;
    if (c.pursues) {
      EXPECT_GT(e.x, 630 - c.d) << what;
      EXPECT_EQ(e.y, 240) << what;
    }
  }
}

// The player is 100 from the only chow. An enemy exactly as far from it heads for the player
// (225 degrees); one pixel farther, it heads for the chow (180 degrees).
TEST_F(PursuitTest, HeadsForTheChowOnlyWhenFartherFromItThanThePlayer) {
  const int seed = factorSeed(100, 100);
  const struct { int x, toX, toY; } cases[] = {{400, 379, 279}, {401, 371, 300}};
  for (const auto& c : cases) {
    SetUp();
    fakePointer(300, 200);
    game.chows[0] = {300, 300};
    const Enemy& e = placeEnemy(0, c.x, 300);
    seedRandom(seed);
    moveEnemies();
    EXPECT_EQ(e.x, c.toX) << "enemy at " << c.x;
    EXPECT_EQ(e.y, c.toY) << "enemy at " << c.x;
  }
}

// The nearest chow is found once per call; the target player is read afresh for each enemy.
TEST_F(PursuitTest, EachSteppingEnemyReadsThePointerAgain) {
  game.chows[0] = {600, 20};
  const Enemy& e = placeEnemy(0, 100, 240);
  long reading = 0;
  fakeEveryPoll([&] {
    ++reading;
    fakePointer(reading == 1 ? 100 : 200, reading == 1 ? 340 : 240);
  });
  seedRandom(8);
  moveEnemies();
  EXPECT_EQ(reading, 2);
  EXPECT_GT(e.x, 100);
  EXPECT_EQ(e.y, 240) << "heading right, for the pointer as the enemy read it";
}

// The wandering heading is floor(r x 360); the step is then clamped into the field. Where the
// step stays inside, the y factor is 100 %, so a whole second's step is 60 pixels.
TEST_F(PursuitTest, WanderingStepsAreKeptInTheField) {
  const struct {
    int x, y, pointerX, pointerY, heading, toX, toY;
    bool fullStep;
  } cases[] = {
      {0, 5, 600, 400, 180, 0, 5, false},
      {639, 479, 20, 20, 45, 639, 479, false},
      {300, 240, 639, 0, 270, 300, 180, true},
      {300, 450, 0, 0, 90, 300, 479, false},
  };
  for (const auto& c : cases) {
    SetUp();
    fakePointer(c.pointerX, c.pointerY);
    const Enemy& e = placeEnemy(0, c.x, c.y, 2.0);
    findSeed(4, [&](const std::vector<int>& r) {
      return r[0] >= 32768 / 16 && r[1] * 360 / 32768 == c.heading &&
             (!c.fullStep || lengthFactor(r[3]) == 100);
    });
    moveEnemies();
    EXPECT_EQ(e.x, c.toX) << "from " << c.x << "," << c.y << " heading " << c.heading;
    EXPECT_EQ(e.y, c.toY) << "from " << c.x << "," << c.y << " heading " << c.heading;
    EXPECT_EQ(e.stepTime, kStart);
  }
}

// Each axis is rounded on its own, half to even: 22.5 and 31.5 go down, 25.5 and 28.5 up.
TEST_F(PursuitTest, StepIsRoundedHalfToEven) {
  const struct {
    int factor;
    int moved;
  } cases[] = {{75, 22}, {85, 26}, {95, 28}, {105, 32}, {100, 30}};
  for (const auto& c : cases) {
    SetUp();
    fakePointer(200, 240);
    const Enemy& right = placeEnemy(0, 100, 240);
    factorSeed(c.factor, 0);
    moveEnemies();
    EXPECT_EQ(right.x, 100 + c.moved) << "factor " << c.factor << " along x";

    SetUp();
    fakePointer(300, 200);
    game.chows[0] = {300, 0};
    const Enemy& down = placeEnemy(0, 300, 100);
    factorSeed(0, c.factor);
    moveEnemies();
    EXPECT_EQ(down.y, 100 + c.moved) << "factor " << c.factor << " along y";
    EXPECT_EQ(down.x, 300);
  }
}

// The level formulas wrap enemySpeed at the largest difficulties: a negative speed never makes a
// step due, and the largest one throws the step far outside, where the clamp catches it.
TEST_F(PursuitTest, ExtremeSpeedsStayInTheField) {
  fakePointer(600, 400);
  game.enemySpeed = -2147483643;
  const Enemy& still = placeEnemy(0, 100, 100, 5.0);
  moveEnemies();
  EXPECT_EQ(still.x, 100);
  EXPECT_EQ(still.stepTime, kStart - 5.0);

  game.enemySpeed = 2147483647;
  for (int seed = 1; seed <= 50; ++seed) {
    const Enemy& e = placeEnemy(0, 320, 240, 5.0);
    seedRandom(seed);
    moveEnemies();
    EXPECT_TRUE(e.x >= 0 && e.x <= 639 && e.y >= 0 && e.y <= 479) << "seed " << seed;
    EXPECT_TRUE(e.x == 0 || e.x == 639 || e.y == 0 || e.y == 479) << "seed " << seed;
  }
}

}  // namespace
