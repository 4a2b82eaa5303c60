// petaBlast: its cost and affordability, its reach, the 110-pixel throw wrapping round the
// field, the stun, and what it records when it goes off.
#include <gtest/gtest.h>

#include "geometry.h"
#include "rules.h"
#include "rules_fixture.h"

namespace {

using namespace rules;

// The tests put an enemy and the pointer into the shared game state, call petaBlast() and read the
// outcome back from that state. The fixture starts with enough MegaChow for one blast and the
// pointer in the middle of the field, where a 110-pixel throw of a nearby enemy crosses no edge.
// Table tests call SetUp() again for each case, because a blast changes MegaChow, the blast record
// and the enemy.
constexpr int kPx = 320, kPy = 240;

class BlastTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    fakePointer(kPx, kPy);
    game.megaChow = 100;
    // These three differ from kStart and from the pointer position, so a refused blast that still
    // wrote its record would show.
    game.blastTime = 5.0;
    game.blastX = 7;
    game.blastY = 8;
    game.enemyCount = 0;
  }
  // The enemy's step was due before kStart, so a stepTime after kStart can only be a stun. The
  // reference is to the live slot, so it shows what the blast did.
  static Enemy& placeEnemy(int slot, int x, int y) {
    game.enemies[slot] = {x, y, kStart - 0.5, 0.0};
    if (game.enemyCount <= slot) game.enemyCount = slot + 1;
    return game.enemies[slot];
  }
};

TEST_F(BlastTest, CostsFiftyAndNeedsMoreThanThat) {
  game.megaChow = 50;
  const Enemy& e = placeEnemy(0, kPx + 10, kPy);
  petaBlast();
  EXPECT_EQ(game.megaChow, 50);
  EXPECT_EQ(game.blastTime, 5.0);
  EXPECT_EQ(game.blastX, 7);
  EXPECT_EQ(game.blastY, 8);
  EXPECT_EQ(e.x, kPx + 10) << "nothing is thrown";

  // The refused blast left the enemy 10 pixels right of the centre, so this one throws it to 10 +
  // 110 = 120.
  game.megaChow = 51;
  petaBlast();
  EXPECT_EQ(game.megaChow, 1);
  EXPECT_EQ(game.blastTime, kStart);
  EXPECT_EQ(game.blastX, kPx);
  EXPECT_EQ(game.blastY, kPy);
  EXPECT_EQ(e.x, kPx + 120);
}

TEST_F(BlastTest, ReachesOneHundredAndTwentySixPixels) {
  // Anything nearer than 127 pixels is hit: (122, 35) is 126.9 away and is thrown, (90, 90) is
  // 127.3 away and is not.
  const struct {
    int dx, dy;
    bool hit;
  } cases[] = {{126, 0, true},  {127, 0, false}, {0, -126, true},  {-127, 0, false}, {89, 89, true},
               {90, 90, false}, {90, -89, true}, {-91, 89, false}, {122, 35, true},  {0, 0, true}};
  for (const auto& c : cases) {
    SetUp();
    const Enemy& e = placeEnemy(0, kPx + c.dx, kPy + c.dy);
    petaBlast();
    EXPECT_EQ(e.x != kPx + c.dx || e.y != kPy + c.dy, c.hit) << c.dx << "," << c.dy;
    EXPECT_EQ(e.stepTime > kStart, c.hit) << c.dx << "," << c.dy;
    EXPECT_EQ(game.megaChow, 50) << "the cost is the same, hit or miss";
  }
}

// Thrown over an edge, an enemy comes back in from the opposite one.
TEST_F(BlastTest, ThrowWrapsRoundTheField) {
  // From x = 5 the throw goes to -105, which comes back in at 640 - 105 = 535. The diagonal case
  // moves 77.8 on each axis: 630 + 77.8 - 640 rounds to 68.
  const struct {
    int cx, cy, x, y, toX, toY;
  } cases[] = {
      {20, 200, 5, 200, 535, 200},    {600, 100, 630, 100, 100, 100},
      {300, 50, 300, 10, 300, 380},   {300, 440, 300, 470, 300, 100},
      {600, 440, 630, 470, 68, 68},   {320, 240, 330, 240, 440, 240},
      {320, 240, 320, 250, 320, 360},
  };
  for (const auto& c : cases) {
    SetUp();
    fakePointer(c.cx, c.cy);
    const Enemy& e = placeEnemy(0, c.x, c.y);
    petaBlast();
    EXPECT_EQ(e.x, c.toX) << "centre " << c.cx << "," << c.cy << " enemy " << c.x << "," << c.y;
    EXPECT_EQ(e.y, c.toY) << "centre " << c.cx << "," << c.cy << " enemy " << c.x << "," << c.y;
  }
}

TEST_F(BlastTest, StunShrinksWithTheDifficultyDownToHalfASecond) {
  // The stun is 23 / difficulty seconds and meets the half-second floor at 46.
  const struct {
    int difficulty;
    double stun;
  } cases[] = {{10, 2.3}, {20, 1.15}, {45, 23.0 / 45}, {46, 0.5}, {60, 0.5}, {1000, 0.5}};
  for (const auto& c : cases) {
    SetUp();
    game.difficulty = c.difficulty;
    const Enemy& e = placeEnemy(0, kPx + 50, kPy);
    petaBlast();
    EXPECT_DOUBLE_EQ(e.stepTime, kStart + c.stun) << "d " << c.difficulty;
  }
}

TEST_F(BlastTest, HitsAStunnedEnemyAgainAndReplacesItsStun) {
  Enemy& e = placeEnemy(0, kPx - 30, kPy);
  e.stepTime = kStart + 100.0;
  e.biteTime = 777.0;
  petaBlast();
  EXPECT_EQ(e.x, kPx - 140);
  EXPECT_DOUBLE_EQ(e.stepTime, kStart + 2.3);
  EXPECT_EQ(e.biteTime, 777.0) << "the bite timer is not the blast's";
}

TEST_F(BlastTest, WithNobodyInReachItStillCostsAndRecords) {
  fakePointer(100, 400);
  const Enemy& far = placeEnemy(0, 600, 20);
  // Written directly, not through placeEnemy(), so that enemyCount stays 1.
  Enemy& beyond = game.enemies[1];  // in reach, but not in play
  beyond = {100, 400, 3.0, 4.0};
  petaBlast();
  EXPECT_EQ(game.megaChow, 50);
  EXPECT_EQ(game.blastX, 100);
  EXPECT_EQ(game.blastY, 400);
  EXPECT_EQ(game.blastTime, kStart);
  EXPECT_EQ(far.x, 600);
  EXPECT_EQ(far.stepTime, kStart - 0.5);
  EXPECT_EQ(beyond.x, 100);
  EXPECT_EQ(beyond.stepTime, 3.0);
}

// An enemy on the blast centre has no heading of its own; it is thrown 110 pixels all the same.
TEST_F(BlastTest, EnemyOnTheCentreIsThrownToo) {
  const Enemy& e = placeEnemy(0, kPx, kPy);
  petaBlast();
  // Either direction will do, so only the length is checked; rounding to whole pixels may cost
  // one.
  const int d = distance(kPx, kPy, e.x, e.y);
  EXPECT_GE(d, 109);
  EXPECT_LE(d, 110);
  EXPECT_DOUBLE_EQ(e.stepTime, kStart + 2.3);
}

}  // namespace
