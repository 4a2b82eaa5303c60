// Placing a level's enemies (never within 80 pixels of the pointer) and its chows.
#include "field.h"
#include "game_state.h"
#include "geometry.h"
#include "input.h"
#include "numeric.h"
#include "rules.h"

namespace {

std::int32_t randomX() {
  return randomFloor(kAreaWidth);
}
std::int32_t randomY() {
  return randomFloor(kAreaHeight);
}

}  // namespace

void spawnEnemies(std::int32_t count) {
  for (std::int32_t i = 0; i < count && i < kEnemySlots; ++i) {
    Enemy& e = game.enemies[static_cast<std::size_t>(i)];
    for (;;) {
      e.x = randomX();
      e.y = randomY();
      // Counts as a step just taken, so a new enemy waits a full step interval before it first
      // moves.
      e.stepTime = readClock();
      std::int32_t px, py, wheel = 0, buttons;
      // Read again for every try, so the distance holds against where the pointer is now. A
      // rejected position is simply overwritten by the next draw.
      readPointer(px, py, wheel, buttons);
      if (distance(px, py, e.x, e.y) >= 80) break;
    }
  }
}

// Unlike enemies, chows are placed without a distance test, so one may land under the pointer or
// on another chow.
void spawnChows(std::int32_t count) {
  for (std::int32_t i = 0; i < count && i < kChowSlots; ++i) {
    Chow& c = game.chows[static_cast<std::size_t>(i)];
    c.x = randomX();
    c.y = randomY();
  }
}
