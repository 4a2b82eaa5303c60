// updateContacts: the player's pointer against the chows and the enemies, once a frame. Here
// the game is won and lost.
#include "field.h"
#include "game_state.h"
#include "geometry.h"
#include "input.h"
#include "numeric.h"
#include "rules.h"

namespace {

// Pays chowRate for each second since the last payment, at most one second's worth. All chows
// share lastChowTime, so touching two at once does not double the income.
void eatChow() {
  const long double t = static_cast<long double>(readClock()) - game.lastChowTime;
  if (t >= 1.0L) {
    game.megaChow = wrapAdd(game.megaChow, game.chowRate);
    // The time moves on only when something is paid. At rate 10, a frame of 0.02 s is worth 0.2
    // and is left to add up over later frames.
    game.lastChowTime = readClock();
  } else if (t * game.chowRate >= 0.5L) {
    game.megaChow = roundEvenToInt32(game.megaChow + t * game.chowRate);
    game.lastChowTime = readClock();
  }
}

// Drains twice the chow rate per second, 20 at rate 10. Each enemy has its own biteTime, so
// several enemies touching the player drain separately.
void bite(Enemy& e) {
  const long double t = static_cast<long double>(readClock()) - e.biteTime;
  const std::int32_t drain = wrapMul(2, game.chowRate);
  if (t > 1.0L) {
    game.megaChow = wrapSub(game.megaChow, drain);
    e.biteTime = readClock();
  } else if (t * game.chowRate * 2 > 0.5L) {
    game.megaChow = roundEvenToInt32(game.megaChow - t * drain);
    e.biteTime = readClock();
  }
}

}  // namespace

void updateContacts() {
  std::int32_t x, y, wheel = 0, buttons;
  readPointer(x, y, wheel, buttons);
  game.blastRequested = (buttons & 1) != 0 && x != -1;

  for (std::int32_t i = 0; i < game.chowCount && i < kChowSlots; ++i) {
    const Chow& c = game.chows[static_cast<std::size_t>(i)];
    if (touches(x, y, kPlayerRadius, c.x, c.y, kChowRadius)) eatChow();
  }

  if (game.megaChow >= game.megaChowTarget) {
    // Returns only when the next level is set up, so the code below already works on its enemies.
    // The chow collected carries over.
    levelScreen(static_cast<std::int32_t>(game.level + 1));
  }

  // Whole seconds from the difficulty: 10 gives 4.
  const long double rechargeTime = blastRechargeTime();
  if (game.blastRequested &&
      static_cast<long double>(readClock()) - game.blastTime >= rechargeTime) {
    petaBlast();
  }

  for (std::int32_t j = 0; j < game.enemyCount && j < kEnemySlots; ++j) {
    Enemy& e = game.enemies[static_cast<std::size_t>(j)];
    if (touches(x, y, kPlayerRadius, e.x, e.y, kEnemyRadius)) bite(e);
  }

  // petaBlast leaves at least 1, so this comes after the bites, which can take the chow below
  // that.
  if (game.megaChow < 1) gameOver();
}
