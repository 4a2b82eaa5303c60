// moveEnemies: every enemy whose step is due wanders or heads for the player, or for the chow
// nearest the player when the player is closer to it.
#include <cmath>

#include "field.h"
#include "game_state.h"
#include "geometry.h"
#include "input.h"
#include "numeric.h"
#include "rules.h"

namespace {

// Moves one axis by a step of random length factor 75-124 %, rounded to even. Inlined, so the
// long doubles stay on the x87 stack instead of passing through memory as arguments.
[[gnu::always_inline]] inline std::int32_t stepAxis(std::int32_t v, long double direction,
                                                    long double dt) {
  const long double f = randomFloor(50) + 75;
  return roundEvenToInt32(v + f * (direction * game.enemySpeed * dt) / 100.0L);
}

}  // namespace

void moveEnemies() {
  std::int32_t px, py, wheel = 0, buttons;
  readPointer(px, py, wheel, buttons);

  std::int32_t best = 2000;
  const Chow* nearest = nullptr;
  for (std::int32_t i = 0; i < game.chowCount && i < kChowSlots; ++i) {
    const Chow& c = game.chows[static_cast<std::size_t>(i)];
    const std::int32_t d = distance(px, py, c.x, c.y);
    if (d < best) {
      best = d;
      nearest = &c;
    }
  }

  for (std::int32_t i = 0; i < game.enemyCount && i < kEnemySlots; ++i) {
    Enemy& e = game.enemies[static_cast<std::size_t>(i)];
    if ((static_cast<long double>(readClock()) - e.stepTime) * game.enemySpeed < 1.0L) continue;

    wheel = 0;
    readPointer(px, py, wheel, buttons);
    const std::int32_t d = distance(e.x, e.y, px, py);
    const std::int32_t k = d / 25 + 10;
    const bool wanders = randomFloor(k) != 0 && d >= 150;
    std::int32_t heading;
    if (wanders) {
      heading = randomFloor(360);
    } else if (nearest != nullptr && distance(nearest->x, nearest->y, e.x, e.y) > best) {
      heading = bearing(e.x, e.y, nearest->x, nearest->y);
    } else {
      heading = bearing(e.x, e.y, px, py);
    }

    long double dt = static_cast<long double>(readClock()) - e.stepTime;
    if (dt > 1.0L) dt = 1.0L;
    std::int32_t x = stepAxis(e.x, headingCos(heading), dt);
    std::int32_t y = stepAxis(e.y, headingSin(heading), dt);
    e.x = x < 0 ? 0 : (x > kAreaWidth - 1 ? kAreaWidth - 1 : x);
    e.y = y < 0 ? 0 : (y > kAreaHeight - 1 ? kAreaHeight - 1 : y);
    e.stepTime = readClock();
  }
}
