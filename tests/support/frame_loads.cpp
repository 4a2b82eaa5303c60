// The frame loads (frame_loads.h): their fields, their frames and their fingerprints, on the fake
// window.
#include "frame_loads.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "counter.h"
#include "fake_window.h"
#include "field.h"
#include "geometry.h"
#include "input.h"
#include "key_codes.h"
#include "rules.h"
#include "run_game.h"
#include "screen.h"

namespace load {
namespace {

// The field of every load. The player stays off the window, so readPointer reads (-1, -1): no
// button can fire a blast, and the player's disc is drawn clipped in the top-left corner. Chows
// sit still, all far from that corner, so MegaChow never grows and the level never ends. Enemies
// start at least kClearance pixels from the corner; at the stress load one step is at most about
// 1.33 pixels an axis (550 px/s x 1/512 s x 124 %), so in kResetFrames frames an enemy closes
// in by under 120 pixels and never reaches the 16 at which it bites. Every kResetFrames frames
// the enemies are put back where they started (their step and bite times are kept). A run that
// still sees MegaChow change is not measured (fieldKept).
constexpr int kClearance = 150;
constexpr int kChowReach = kPlayerRadius + kChowRadius;

// Scripted seconds a frame. Stress: every enemy is due for a step in every frame (1/512 s x 550
// >= 1). Light: about what a frame takes on the machine, so enemies step once in some 70 frames.
// Crowd and hardest: about what their frames take, so the enemies step as their timers fall due.
constexpr double kHeavyFrame = 1.0 / 512;
constexpr double kLightFrame = 1.0 / 4096;
constexpr double kPlayFrame = 1.0 / 16384;
// The scripted clock also moves on by one count at every reading, as a real clock does: an enemy
// whose step time equals the drawing time would count as stunned and blink.
constexpr double kReadStep = 1.0 / kCounterFrequency;

// Typed difficulty 50 at level 1, as the start screen sets it up: 500 enemies at speed 2510,
// MegaChow 500 / 500 = 1 (so the line blinks as a warning) and the target 5 x 500 + 2.5 x 500.
constexpr std::int32_t kHardestDifficulty = 500;
constexpr std::int32_t kHardestMegaChow = 1;
constexpr std::int32_t kHardestTarget = 3750;
constexpr std::int32_t kBlastX = 320;
constexpr std::int32_t kBlastY = 240;
// Held through every run: the frames never read it, and should a real-clock stall let an enemy
// bite, the game-over screen then ends the program instead of waiting for a key.
constexpr int kHeldKey = key::kSpace.scanCode;
// The seed of every load's random generator.
constexpr double kSeed = 1;

constexpr std::array<Chow, kChowSlots> kChowSpots = {{{200, 60},
                                                      {420, 90},
                                                      {600, 160},
                                                      {120, 240},
                                                      {330, 300},
                                                      {560, 330},
                                                      {60, 420},
                                                      {250, 450},
                                                      {470, 440},
                                                      {620, 460}}};

// A place on the field.
struct Point {
  std::int32_t x;
  std::int32_t y;
};

// The load being run: how its frames go, and what it placed.
struct Load {
  double frameStep;  // scripted seconds a frame
  bool rings;        // blast rings at their largest in every frame
  bool allDue;       // every enemy due for a step in every frame
  bool systemClock;
  std::array<Point, kEnemySlots> start;
  std::int32_t megaChow;
  std::uint32_t level;
};

Load current;
double nextFrameTime = 0;
long frameNumber = 0;

// Enemy spots: whole discs on the page, at least kClearance from the player, the same every run.
std::array<Point, kEnemySlots> enemySpots() {
  std::array<Point, kEnemySlots> spots{};
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::int32_t>((seed >> 8) % range);
  };
  for (Point& s : spots) {
    do {
      s.x = 6 + next(kAreaWidth - 12);
      s.y = 6 + next(kAreaHeight - 12);
    } while (distance(-1, -1, s.x, s.y) < kClearance);
  }
  return spots;
}

void restoreEnemies() {
  for (std::int32_t i = 0; i < game.enemyCount; ++i) {
    game.enemies[static_cast<std::size_t>(i)].x = current.start[static_cast<std::size_t>(i)].x;
    game.enemies[static_cast<std::size_t>(i)].y = current.start[static_cast<std::size_t>(i)].y;
  }
}

struct Timing {
  double frameStep;
  bool rings;
  bool allDue;
  bool staggered;  // step timers spread over one step interval, as play leaves them
};

// Keeps what the load placed, and enters play on it.
void rememberField(Timing timing, Clock clock) {
  current.frameStep = timing.frameStep;
  current.rings = timing.rings;
  current.allDue = timing.allDue;
  current.systemClock = clock == Clock::system;
  for (std::size_t i = 0; i < kEnemySlots; ++i) {
    current.start[i] = {game.enemies[i].x, game.enemies[i].y};
  }
  current.megaChow = game.megaChow;
  current.level = game.level;
  if (current.systemClock) fakeUseSystemClock();
  fakeSetReadStep(kReadStep);
  fakeKey(kHeldKey, true);
  enterPlay();
  nextFrameTime = std::floor(fakeNow()) + 1.0;
  frameNumber = 0;
  const double first = current.systemClock ? fakeNow() : nextFrameTime;
  const double interval = game.enemySpeed > 0 ? 1.0 / game.enemySpeed : 0.0;
  for (std::size_t i = 0; i < kEnemySlots; ++i) {
    // One frame ago, so the first step is as short as every later one; or spread.
    const double spread = interval * static_cast<double>(i * 37 % kEnemySlots) / kEnemySlots;
    game.enemies[i].stepTime = first - (timing.staggered ? spread : timing.frameStep);
  }
}

// A level's field with `enemies` enemies at their fixed spots and all ten chows.
void placeField(std::int32_t difficulty, std::uint32_t level, std::int32_t enemies,
                std::int32_t megaChow, std::int32_t target) {
  freshGame(difficulty, kSeed);
  placeLevel(level, enemies);
  game.megaChow = megaChow;
  game.megaChowTarget = target;
  game.blastX = kBlastX;
  game.blastY = kBlastY;
  game.chows = kChowSpots;
  const auto spots = enemySpots();
  for (std::size_t i = 0; i < kEnemySlots; ++i) {
    game.enemies[i] = {spots[i].x, spots[i].y, 0.0, 0.0};
  }
}

void setUpHeavy(std::int32_t enemies, Clock clock) {
  placeField(kDifficulty, kHeavyLevel, enemies, kHeavyMegaChow, kHeavyTarget);
  rememberField({kHeavyFrame, true, true, false}, clock);
}

}  // namespace

void freshGame(std::int32_t difficulty, double seed) {
  fakeReset();
  startUp();
  seedRandom(seed);
  newGame(difficulty);
}

void placeLevel(std::uint32_t level, std::int32_t enemies) {
  game.level = level;
  game.enemySpeed = 5 * game.difficulty + 10 * static_cast<std::int32_t>(level);
  game.enemyCount = enemies;
  game.chowCount = kChowSlots;
}

// The start screen, passed with a scripted Space.
void setUpLight(Clock clock) {
  freshGame(kDifficulty, kSeed);
  fakeSetPollStep(1.0 / 65536);
  const double t = fakeNow();
  fakeAt(t + 1.0 / 256, [] { fakeKey(key::kSpace.scanCode, true); });
  fakeAt(t + 2.0 / 256, [] { fakeKey(key::kSpace.scanCode, false); });
  levelScreen(1);
  fakeSetPollStep(0);
  // Spawning keeps enemies 80 pixels away, which is plenty for the few steps of the light load;
  // a chow spawned on the player would end the level, so such a chow goes to the far corner.
  for (std::int32_t i = 0; i < game.chowCount; ++i) {
    Chow& c = game.chows[static_cast<std::size_t>(i)];
    if (distance(-1, -1, c.x, c.y) <= kChowReach + 4) c = {639 - c.x, 479 - c.y};
  }
  rememberField({kLightFrame, false, false, false}, clock);
}

void setUpCrowd(Clock clock) {
  placeField(kDifficulty, kHeavyLevel, kEnemySlots, kHeavyMegaChow, kHeavyTarget);
  rememberField({kPlayFrame, false, false, true}, clock);
}

void setUpHardest(Clock clock) {
  placeField(kHardestDifficulty, 1, kEnemySlots, kHardestMegaChow, kHardestTarget);
  rememberField({kPlayFrame, false, false, true}, clock);
}

void setUpStress(Clock clock) {
  setUpHeavy(kEnemySlots, clock);
}

void setUpGrowth(std::int32_t enemies) {
  setUpHeavy(enemies, Clock::scripted);
}

// The rings, when asked for, went off at the frame's start; with the system clock, the stress
// load's enemies are made due again, a frame ago.
void startFrame() {
  if (!current.systemClock) {
    fakeSetTime(nextFrameTime);
    nextFrameTime += current.frameStep;
  }
  if (current.rings || (current.allDue && current.systemClock)) {
    const double now = fakeNow();
    if (current.rings) game.blastTime = now;
    if (current.allDue && current.systemClock) {
      for (std::int32_t i = 0; i < game.enemyCount; ++i) {
        game.enemies[static_cast<std::size_t>(i)].stepTime = now - current.frameStep;
      }
    }
  }
  if (++frameNumber % kResetFrames == 0) restoreEnemies();
}

bool loadFrame() {
  startFrame();
  return playFrame();
}

bool fieldKept() {
  return game.megaChow == current.megaChow && game.level == current.level;
}

FrameReads readsOfOneFrame(void (*setUp)()) {
  setUp();
  loadFrame();
  const long polls = fakePolls();
  const long clock = fakeClockReads();
  loadFrame();
  return {fakePolls() - polls, fakeClockReads() - clock};
}

long pollsOfAFrameWithoutSteps() {
  setUpGrowth(0);
  loadFrame();
  const long before = fakePolls();
  loadFrame();
  return fakePolls() - before;
}

std::uint64_t fingerprint(void (*setUp)(Clock)) {
  setUp(Clock::scripted);
  for (int i = 0; i < kFingerprintFrames; ++i) loadFrame();
  std::uint64_t h = 1469598103934665603u;
  auto mix = [&h](const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211u;
  };
  for (const Enemy& e : game.enemies) {
    mix(&e.x, sizeof e.x);
    mix(&e.y, sizeof e.y);
    mix(&e.stepTime, sizeof e.stepTime);
  }
  mix(&game.megaChow, sizeof game.megaChow);
  for (int page = 0; page < 2; ++page) mix(pageBuffer(page), kPagePixels * sizeof(Pixel));
  return h;
}

}  // namespace load
