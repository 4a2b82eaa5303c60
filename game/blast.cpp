// petaBlast: takes its cost, throws every enemy in reach 110 pixels away with one wrap round
// the field, and stuns it.
#include <cmath>

#include "field.h"
#include "game_state.h"
#include "geometry.h"
#include "input.h"
#include "numeric.h"
#include "rules.h"

namespace {

// One wrap is enough because a throw is shorter than either side of the field: on a width of 640,
// -30 becomes 610 and 645 becomes 5.
std::int32_t wrapInto(std::int32_t v, std::int32_t size) {
  if (v < 0) return wrapAdd(v, size);
  if (v > size - 1) return wrapSub(v, size);
  return v;
}

}  // namespace

void petaBlast() {
  const std::int32_t cost = wrapMul(5, game.chowRate);
  // The cost must leave at least 1, or paying it would end the game in updateContacts: at rate 10
  // a blast costs 50 and needs 51.
  if (game.megaChow <= cost) return;
  game.megaChow = wrapSub(game.megaChow, cost);

  std::int32_t px, py, wheel = 0, buttons;
  readPointer(px, py, wheel, buttons);
  game.blastX = px;
  game.blastY = py;

  for (std::int32_t i = 0; i < game.enemyCount && i < kEnemySlots; ++i) {
    Enemy& e = game.enemies[static_cast<std::size_t>(i)];
    if (!touches(e.x, e.y, kEnemyRadius, px, py, kBlastRadius)) continue;
    // Taken from the pointer to the enemy, so the heading points away. An enemy exactly on the
    // pointer gets 180 and flies left.
    const std::int32_t h = bearing(px, py, e.x, e.y);
    e.x = wrapInto(roundEvenToInt32(e.x + kBlastThrow * headingCos(h)), kAreaWidth);
    e.y = wrapInto(roundEvenToInt32(e.y + kBlastThrow * headingSin(h)), kAreaHeight);
    long double stun = 23.0L / game.difficulty;
    if (stun < 0.5L) stun = 0.5L;
    // A step time in the future makes moveEnemies skip the enemy. Difficulty 10 stuns for 2.3 s.
    e.stepTime = static_cast<double>(readClock() + stun);
  }
  game.blastTime = readClock();
}
