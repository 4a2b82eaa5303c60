// Spawning: the draw order of a placement, the 80-pixel keep-out round the pointer read afresh
// for every try, the step timer and the bite timer of a placed enemy, and chows placed blind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "rules.h"
#include "rules_fixture.h"

namespace {

using namespace rules;

class SpawningTest : public RulesTest {
 protected:
  // Where try k (from 0) of the first slot lands, from the draws after `seed`.
  static std::vector<Chow> triesAfter(int seed, int count) {
    const std::vector<int> raw = drawsAfter(seed, 2 * count);
    std::vector<Chow> tries;
    for (int k = 0; k < count; ++k) tries.push_back({randomX(raw[2 * k]), randomY(raw[2 * k + 1])});
    seedRandom(seed);
    return tries;
  }
  static long squared(int dx, int dy) { return long{dx} * dx + long{dy} * dy; }
};

TEST_F(SpawningTest, EachPlacementDrawsXThenY) {
  const std::vector<int> raw = drawsAfter(7, 6);
  seedRandom(7);
  fakePointerOutside();
  spawnChows(3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(game.chows[i].x, randomX(raw[2 * i])) << "chow " << i;
    EXPECT_EQ(game.chows[i].y, randomY(raw[2 * i + 1])) << "chow " << i;
  }
}

TEST_F(SpawningTest, ChowsIgnoreThePointerAndLeaveOtherSlotsAlone) {
  const std::vector<Chow> at = triesAfter(11, 1);
  fakePointer(at[0].x, at[0].y);  // right under the first chow
  game.chows[1] = {-5, -6};
  const long polls = fakePolls();
  spawnChows(1);
  EXPECT_EQ(game.chows[0].x, at[0].x);
  EXPECT_EQ(game.chows[0].y, at[0].y);
  EXPECT_EQ(game.chows[1].x, -5);
  EXPECT_EQ(game.chows[1].y, -6);
  EXPECT_EQ(fakePolls(), polls) << "chows read no pointer";
}

// The keep-out is a rounded-down distance of 80: squared 6400 stays, anything nearer is placed
// again (6397 = 59^2 + 54^2 is the nearest whole-pixel separation below 6400).
TEST_F(SpawningTest, KeepOutBoundary) {
  const int seed = findSeed(4, [](const std::vector<int>& raw) {
    const int x = randomX(raw[0]), y = randomY(raw[1]);
    return x >= 100 && x < 540 && y >= 100 && y < 380 &&
           squared(randomX(raw[2]) - x, randomY(raw[3]) - y) >= 200 * 200;
  });
  const std::vector<Chow> tries = triesAfter(seed, 2);
  struct Case {
    int dx, dy;
    bool kept;
  } const cases[] = {{80, 0, true},   {0, -80, true}, {48, 64, true},
                     {59, 54, false}, {79, 0, false}, {0, 0, false}};
  for (const auto& c : cases) {
    seedRandom(seed);
    fakePointer(tries[0].x + c.dx, tries[0].y + c.dy);
    spawnEnemies(1);
    const Chow& expected = c.kept ? tries[0] : tries[1];
    EXPECT_EQ(game.enemies[0].x, expected.x) << c.dx << "," << c.dy;
    EXPECT_EQ(game.enemies[0].y, expected.y) << c.dx << "," << c.dy;
  }
}

// The pointer is on the first try's spot when the first try reads it and on the second try's
// spot when the second reads it; only the third, read with the pointer elsewhere, is kept. Each
// try also takes the clock before it reads the pointer.
TEST_F(SpawningTest, EveryTryReadsThePointerAndTheClockAfresh) {
  const int seed = findSeed(6, [](const std::vector<int>& raw) {
    const int x3 = randomX(raw[4]), y3 = randomY(raw[5]);
    return squared(x3 - 600, y3 - 20) >= 6400 &&
           squared(randomX(raw[2]) - randomX(raw[0]), randomY(raw[3]) - randomY(raw[1])) >= 6400;
  });
  const std::vector<Chow> tries = triesAfter(seed, 3);
  game.enemies[0].biteTime = 987.5;
  game.enemies[1] = {1, 2, 3.0, 4.0};
  fakeSetPollStep(0.25);
  long reading = 0;
  fakeEveryPoll([&] {
    ++reading;
    if (reading == 1) fakePointer(tries[0].x, tries[0].y);
    if (reading == 2) fakePointer(tries[1].x, tries[1].y);
    if (reading >= 3) fakePointer(600, 20);
  });
  spawnEnemies(1);
  EXPECT_EQ(reading, 3);
  EXPECT_EQ(game.enemies[0].x, tries[2].x);
  EXPECT_EQ(game.enemies[0].y, tries[2].y);
  EXPECT_EQ(game.enemies[0].stepTime, kStart + 0.5) << "the clock as the third try began";
  EXPECT_EQ(game.enemies[0].biteTime, 987.5) << "a placed enemy keeps its bite timer";
  EXPECT_EQ(game.enemies[1].x, 1) << "slots beyond the count are left alone";
  EXPECT_EQ(game.enemies[1].stepTime, 3.0);
}

// With no pointer position the reading is (-1, -1): a spot within 80 of it is placed again, and
// one 80 away from it is kept though it lies within 80 of (0, 0).
TEST_F(SpawningTest, PointerOutsideKeepsEnemiesFromMinusOneMinusOne) {
  fakePointerOutside();
  const int nearSeed = findSeed(4, [](const std::vector<int>& raw) {
    return squared(randomX(raw[0]) + 1, randomY(raw[1]) + 1) < 6400 &&
           squared(randomX(raw[2]) + 1, randomY(raw[3]) + 1) >= 6400;
  });
  const std::vector<Chow> near = triesAfter(nearSeed, 2);
  spawnEnemies(1);
  EXPECT_EQ(game.enemies[0].x, near[1].x);
  EXPECT_EQ(game.enemies[0].y, near[1].y);

  const int edgeSeed = findSeed(2, [](const std::vector<int>& raw) {
    const int x = randomX(raw[0]), y = randomY(raw[1]);
    return squared(x + 1, y + 1) >= 6400 && squared(x, y) < 6400;
  });
  const std::vector<Chow> edge = triesAfter(edgeSeed, 1);
  spawnEnemies(1);
  EXPECT_EQ(game.enemies[0].x, edge[0].x);
  EXPECT_EQ(game.enemies[0].y, edge[0].y);
}

TEST_F(SpawningTest, FillsEverySlotOfTheCount) {
  fakePointerOutside();
  for (auto& e : game.enemies) e = {-7, -7, -7.0, 55.0};
  spawnEnemies(500);
  for (int i = 0; i < 500; ++i) {
    const Enemy& e = game.enemies[i];
    ASSERT_TRUE(e.x >= 0 && e.x < 640 && e.y >= 0 && e.y < 480) << "slot " << i;
    EXPECT_GE(long{e.x + 1} * (e.x + 1) + long{e.y + 1} * (e.y + 1), 6400) << "slot " << i;
    EXPECT_EQ(e.stepTime, kStart);
    EXPECT_EQ(e.biteTime, 55.0);
  }
}

}  // namespace
