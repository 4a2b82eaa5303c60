// The one record of all game-wide state, read and written directly by every procedure of the
// game, and the procedures of the rules that the frame loop and the screens call.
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

extern GameState game;

// Level and end screens.
void levelScreen(std::int32_t levelNumber);
[[noreturn]] void gameOver();
void waitForRelease();

// Spawning.
void spawnEnemies(std::int32_t count);
void spawnChows(std::int32_t count);

// One frame of play.
void updateContacts();
void moveEnemies();
void petaBlast();
void drawFrame();

// The difficulty typed at the prompt, as the game uses it: ten times the number, rounded down,
// and 10 when that is below 10 or does not fit.
std::int32_t difficultyFromNumber(double typed);
