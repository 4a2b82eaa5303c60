// updateContacts: the contact boundaries, MegaChow gained on chow and lost to bites with their
// timers, the order of the level test, the blast and the death test, and the blast request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry.h"
#include "rules.h"
#include "rules_fixture.h"

namespace {

using namespace rules;

// Each test sets up a small scene, runs updateContacts() on it and checks MegaChow, the timers and
// sometimes the level. The pointer starts in the middle of the field, and placeChow() and
// placeEnemy() take offsets from there, so a case reads as a separation. The fixture begins with
// nothing in contact and the blast not recharged, and a test then enables just what it is about.
// Where a level screen or the end of the game may come up, the call goes through outcome(), which
// tells a plain return from the game ending.
constexpr int kPx = 320, kPy = 240;

class ContactsTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    fakePointer(kPx, kPy);
    game.level = 1;
    game.megaChow = 30;
    game.megaChowTarget = 1000;
    game.blastTime = kStart;  // no blast can fire unless a test sets it up
    game.chowCount = 1;
    game.chows[0] = {630, 20};  // out of reach, of (-1, -1) too
    game.enemyCount = 0;
    // Clears the positions and bite timers that an earlier table case left behind.
    for (auto& e : game.enemies) e = {0, 479, 0.0, 0.0};
  }
  // Unlike placeEnemy(), this leaves chowCount alone; a test that uses more than slot 0 must raise
  // it itself.
  static void placeChow(int slot, int dx, int dy) { game.chows[slot] = {kPx + dx, kPy + dy}; }
  // A biteTime of 0.0 means the enemy has not bitten yet, so its first bite costs the full 20.
  static void placeEnemy(int slot, int dx, int dy, double biteTime = 0.0) {
    game.enemies[slot] = {kPx + dx, kPy + dy, kStart, biteTime};
    if (game.enemyCount <= slot) game.enemyCount = slot + 1;
  }
};

// 250 = 15^2 + 5^2 is the largest whole-pixel squared separation below 256.
TEST_F(ContactsTest, ChowTouchesWithinFifteenPixels) {
  const struct {
    int dx, dy;
    bool touched;
  } cases[] = {{15, 5, true},  {-13, 9, true}, {0, -15, true},
               {16, 0, false}, {0, 16, false}, {-12, -12, false}};
  for (const auto& c : cases) {
    SetUp();
    placeChow(0, c.dx, c.dy);
    updateContacts();
    EXPECT_EQ(game.megaChow, c.touched ? 40 : 30) << c.dx << "," << c.dy;
  }
}

TEST_F(ContactsTest, EnemyBitesWithinSixteenPixels) {
  // The bite limit lies between squared separations 288 (12, 12) and 289 (17, 0). That is wider
  // than for chow, where (16, 0) and (-12, -12) already miss.
  const struct {
    int dx, dy;
    bool bites;
  } cases[] = {{12, 12, true}, {-12, 12, true}, {16, 0, true},
               {17, 0, false}, {15, -8, false}, {-8, -15, false}};
  for (const auto& c : cases) {
    SetUp();
    placeEnemy(0, c.dx, c.dy);
    updateContacts();
    EXPECT_EQ(game.megaChow, c.bites ? 10 : 30) << c.dx << "," << c.dy;
    EXPECT_EQ(game.enemies[0].biteTime, c.bites ? kStart : 0.0) << c.dx << "," << c.dy;
  }
}

TEST_F(ContactsTest, ChowGainFollowsTheTimeSinceTheLastGain) {
  // The gain is 10 a second, at most 10. The sum is rounded, not the gain: 31 + 7.5 = 38.5 goes to
  // 38, where rounding 7.5 first would give 39.
  const struct {
    double since;  // 0: never gained before
    int before, after;
  } cases[] = {
      {0.0, 30, 40},  {0.04, 30, 30}, {0.06, 30, 31}, {0.25, 30, 32},  // 32.5 goes to even
      {0.75, 31, 38}, {1.0, 30, 40},  {1.5, 30, 40},  {100.0, 30, 40},
  };
  for (const auto& c : cases) {
    SetUp();
    game.megaChow = c.before;
    game.lastChowTime = c.since == 0.0 ? 0.0 : kStart - c.since;
    const double lastBefore = game.lastChowTime;
    placeChow(0, 3, -4);
    updateContacts();
    EXPECT_EQ(game.megaChow, c.after) << "since " << c.since;
    // A gain that rounds away must leave the timer alone, so that the time keeps adding up over
    // short frames: 0.04 s is worth 0.4 and changes nothing, 0.06 s is worth 0.6 and gives 1.
    EXPECT_EQ(game.lastChowTime, c.after == c.before ? lastBefore : kStart) << "since " << c.since;
  }
}

TEST_F(ContactsTest, SeveralChowsAtOnceGainOnce) {
  game.chowCount = 3;
  for (int i = 0; i < 3; ++i) placeChow(i, i, 0);
  updateContacts();
  EXPECT_EQ(game.megaChow, 40);

  // Half a second since the last gain is worth 5, again once for all three chows.
  game.lastChowTime = kStart - 0.5;
  updateContacts();
  EXPECT_EQ(game.megaChow, 45);
  EXPECT_EQ(game.lastChowTime, kStart);
}

TEST_F(ContactsTest, BiteLossFollowsTheTimeSinceThatEnemysLastBite) {
  // The loss is 20 a second, at most 20, and again the result is what gets rounded: 31 - 2.5 =
  // 28.5 goes to 28. At 0.02 s the loss of 0.4 rounds away and the enemy's timer stays as it was.
  const struct {
    double since;  // 0: never bitten before
    int before, after;
  } cases[] = {
      {0.0, 30, 10}, {0.02, 30, 30},  {0.03, 30, 29},
      {0.1, 30, 28}, {0.125, 31, 28},  // 28.5 goes to even
      {1.0, 30, 10}, {1.5, 30, 10},   {100.0, 30, 10},
  };
  for (const auto& c : cases) {
    SetUp();
    game.megaChow = c.before;
    const double biteBefore = c.since == 0.0 ? 0.0 : kStart - c.since;
    placeEnemy(0, 5, 5, biteBefore);
    updateContacts();
    EXPECT_EQ(game.megaChow, c.after) << "since " << c.since;
    EXPECT_EQ(game.enemies[0].biteTime, c.after == c.before ? biteBefore : kStart)
        << "since " << c.since;
  }
}

TEST_F(ContactsTest, EveryEnemyBitesOnItsOwnTimerStunnedOrNot) {
  game.megaChow = 100;
  placeEnemy(0, 0, 0);
  // This enemy bit 0.1 s ago, so it takes 2 while the first-time biters take 20 each.
  placeEnemy(1, 4, 4, kStart - 0.1);
  placeEnemy(2, -6, 0);
  game.enemies[2].stepTime = kStart + 2.0;  // stunned
  placeEnemy(3, 40, 0);                     // out of reach
  updateContacts();
  EXPECT_EQ(game.megaChow, 100 - 20 - 2 - 20);
  EXPECT_EQ(game.enemies[2].biteTime, kStart);
  EXPECT_EQ(game.enemies[3].biteTime, 0.0);
}

// The gain that reaches the target finishes the level before the old enemy at the pointer could
// bite; the new level replaces it with enemies placed away from the pointer.
TEST_F(ContactsTest, ReachingTheTargetFinishesTheLevelFirst) {
  // A first gain of 10 lands exactly on the target, which is enough to finish the level.
  game.megaChow = 65;
  game.megaChowTarget = 75;
  placeChow(0, 0, 0);
  placeEnemy(0, 2, 2);
  giveUpAfter(5);
  // The level screen waits for the player; this key press gets the test past it.
  pressKey(57, kStart + 0.1, kStart + 0.7);
  ASSERT_EQ(outcome(updateContacts), kReturned);
  EXPECT_EQ(rowText(1), "Level 1 Finished!");
  EXPECT_EQ(game.level, 2u);
  EXPECT_EQ(game.enemyCount, 20);
  // At difficulty 10 the new target is 75 + 5 * 10 + 2.5 * 2 * 10 = 175.
  EXPECT_EQ(game.megaChowTarget, 175);
  EXPECT_EQ(game.megaChow, 75) << "no enemy of the new level stands at the pointer";
}

TEST_F(ContactsTest, OneBelowTheTargetDoesNotFinishTheLevel) {
  game.megaChow = 64;
  game.megaChowTarget = 75;
  placeChow(0, 0, 0);
  giveUpAfter(5);
  ASSERT_EQ(outcome(updateContacts), kReturned);
  EXPECT_EQ(game.megaChow, 74);
  EXPECT_EQ(game.level, 1u);
  EXPECT_LT(fakePolls(), 5) << "no level screen waited for the player";
}

// The player moves during the level screen; the new enemies avoid the new position but are
// tested against the position read at the start of the update.
TEST_F(ContactsTest, NewLevelsEnemiesBiteAtTheOldPointerReading) {
  // Looks for a seed whose first two draws put enemy 0 well inside the field and at least 200
  // pixels from (560, 0), where the pointer will be by then, so that the new level keeps that
  // spot.
  const int seed = findSeed(2, [](const std::vector<int>& raw) {
    const int x = randomX(raw[0]), y = randomY(raw[1]);
    return x >= 30 && x < 600 && y >= 30 && y < 450 && (x - 560) * (x - 560) + y * y >= 200 * 200;
  });
  const int x0 = randomX(drawsAfter(seed, 2)[0]), y0 = randomY(drawsAfter(seed, 2)[1]);
  // The pointer starts 10 pixels from where enemy 0 will appear, within biting distance, with a
  // chow under it to finish the level.
  fakePointer(x0 + 10, y0);
  game.chows[0] = {x0 + 10, y0};
  game.megaChow = 65;
  game.megaChowTarget = 75;
  giveUpAfter(5);
  pressKey(57, kStart + 0.1, kStart + 0.7);
  // Moves the pointer while the key is still held, before the new enemies are placed.
  fakeAt(kStart + 0.3, [] { fakePointer(560, 0); });
  // Seeded last, so that enemy 0 gets the two draws examined above.
  seedRandom(seed);
  ASSERT_EQ(outcome(updateContacts), kReturned);
  ASSERT_EQ(game.level, 2u);
  ASSERT_EQ(game.enemies[0].x, x0);
  ASSERT_EQ(game.enemies[0].y, y0);
  // Other new enemies may also land near the old reading, so the expected loss counts each one
  // that touches it, at 20 for a first bite.
  int biting = 0;
  for (int j = 0; j < game.enemyCount; ++j) {
    biting += touches(x0 + 10, y0, 10, game.enemies[j].x, game.enemies[j].y, 6);
  }
  EXPECT_EQ(game.megaChow, 75 - 20 * biting);
  EXPECT_GT(game.enemies[0].biteTime, kStart) << "bitten in the same update";
}

TEST_F(ContactsTest, BlastThrowsAnEnemyOffBeforeItBites) {
  game.megaChow = 100;
  // Long enough ago for the blast to be recharged.
  game.blastTime = 0.0;
  placeEnemy(0, 5, 0);
  fakeButton(0, true);
  updateContacts();
  EXPECT_EQ(game.blastTime, kStart);
  // Thrown from 5 to 115 pixels away, far outside the 16 at which it could bite.
  EXPECT_EQ(game.enemies[0].x, kPx + 115);
  EXPECT_EQ(game.megaChow, 50) << "the blast's cost and no bite";
  EXPECT_EQ(game.enemies[0].biteTime, 0.0);
}

TEST_F(ContactsTest, DeathAtZeroAfterAllBites) {
  // One bite leaves 1, which is still alive, so the update returns normally.
  game.megaChow = 21;
  placeEnemy(0, 0, 0);
  fakeKey(30, true);  // a key held as the game is lost ends it at once
  giveUpAfter(3);
  EXPECT_EQ(outcome(updateContacts), kReturned);
  EXPECT_EQ(game.megaChow, 1);

  SetUp();
  // The first bite already brings MegaChow to 0, yet the second is charged too, and the total is
  // left at -20. The game then ends with status 0.
  game.megaChow = 20;
  placeEnemy(0, 0, 0);
  placeEnemy(1, 1, 1);
  fakeKey(30, true);
  giveUpAfter(3);
  EXPECT_EQ(outcome(updateContacts), 0);
  EXPECT_EQ(game.megaChow, -20);
  EXPECT_GE(game.enemies[1].biteTime, kStart) << "every bite is charged before the death test";
  EXPECT_EQ(rowText(1),
            "YOU HAVE FAILED TO SURVIVE. YOUR CARCASS IS NOW DINNER FOR THE KILOTWERPS.");
}

TEST_F(ContactsTest, OnlyTheLeftButtonInsideTheWindowRequestsABlast) {
  // Bit 0 is the left button, and holding another one with it does not matter. The blast is
  // recharged and affordable in every case, so button and pointer alone decide.
  const struct {
    std::vector<int> buttons;
    bool inside, requested;
  } cases[] = {{{0}, true, true},    {{1}, true, false},  {{2}, true, false},
               {{0, 1}, true, true}, {{0}, false, false}, {{}, true, false}};
  for (const auto& c : cases) {
    SetUp();
    game.megaChow = 100;
    game.blastTime = 0.0;
    if (!c.inside) fakePointerOutside();
    for (const int bit : c.buttons) fakeButton(bit, true);
    updateContacts();
    const std::string what =
        (c.buttons.empty() ? std::string("none") : "bit " + std::to_string(c.buttons[0])) +
        (c.inside ? " inside" : " outside");
    EXPECT_EQ(game.blastRequested, c.requested) << what;
    EXPECT_EQ(game.blastTime, c.requested ? kStart : 0.0) << what;
    EXPECT_EQ(game.megaChow, c.requested ? 50 : 100) << what;
  }
}

// The recharge time is difficulty / 2 - 1 seconds with the halving truncated.
TEST_F(ContactsTest, BlastFiresOnceRecharged) {
  // Difficulty 15 gives 7 - 1 = 6 seconds, not 6.5, and a blast exactly on time fires. The near
  // misses fall short by 1/1024, a fraction that binary floating point holds exactly.
  const struct {
    int difficulty;
    double elapsed;
    bool fires;
  } cases[] = {{10, 4.0, true},
               {10, 4.0 - 1.0 / 1024, false},
               {11, 4.0, true},
               {15, 6.0, true},
               {15, 6.0 - 1.0 / 1024, false},
               {20, 9.0, true},
               {20, 8.5, false},
               {100, 49.0, true},
               {100, 48.75, false}};
  for (const auto& c : cases) {
    SetUp();
    game.difficulty = c.difficulty;
    game.megaChow = 100;
    game.blastTime = kStart - c.elapsed;
    fakeButton(0, true);
    updateContacts();
    EXPECT_EQ(game.blastTime, c.fires ? kStart : kStart - c.elapsed)
        << "d " << c.difficulty << " after " << c.elapsed;
    EXPECT_EQ(game.megaChow, c.fires ? 50 : 100) << "d " << c.difficulty << " after " << c.elapsed;
  }
}

}  // namespace
