// The one record of all game-wide state, read and written directly by every procedure of the
// game and by the drawing of each frame, and the recharge time that both derive from it.
#pragma once

#include <array>
#include <cstdint>

#include "edition.h"

struct Chow {
  std::int32_t x;
  std::int32_t y;
};

struct Enemy {
  std::int32_t x;
  std::int32_t y;
  double stepTime;  // last step, or the end of a stun while in the future
  double biteTime;  // last bite charged to the player; never reset
};

inline constexpr int kChowSlots = 10;
inline constexpr int kEnemySlots = 500;

struct GameState {
  bool blastRequested;
  double blastTime;
  std::int32_t blastX;
  std::int32_t blastY;
  std::uint32_t level;
  std::int32_t enemySpeed;
  std::int32_t enemyCount;
  std::int32_t chowCount;
  std::int32_t megaChowTarget;
  std::int32_t megaChow;
  std::int32_t chowRate;
  double lastChowTime;
  std::int32_t difficulty;
  std::array<Chow, kChowSlots> chows;
  std::array<Enemy, kEnemySlots> enemies;
#if GRAZER_DEPTH == 8
  std::int32_t fpsFrames;
  std::int32_t fpsShown;
  double fpsWindowStart;
#endif
  std::int32_t workPage;
};

// The one GameState of the run; every field starts at zero.
inline GameState game{};

// Seconds a peta-blast takes to recharge, for the rules and the charge display alike. The halving
// is whole (15 gives 6, not 6.5); the formulas that use it run in long double.
inline long double blastRechargeTime() {
  return static_cast<long double>(game.difficulty / 2 - 1);
}
