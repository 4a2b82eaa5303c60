// The fields the frame is measured and checked on, entered by runGame's own steps (run_game.h)
// without the prompt, and their frames run as the frame loop runs them. Used by the frame bench
// (bench/frame_bench.cpp and its report), the fingerprint test
// (tests/game/frame_fingerprint_test.cpp) and the soak's heavy load (soak_load.h).
#pragma once

#include <cstdint>

#include "game_state.h"

namespace load {

// Level 50 at difficulty 10: 500 enemies at speed 5 x 10 + 10 x 50, the busiest field a player
// sees at a playable level. The crowd and stress loads and the soak play on it.
inline constexpr std::int32_t kDifficulty = 10;
inline constexpr std::uint32_t kHeavyLevel = 50;
// MegaChow stays above a tenth of the target, so the MegaChow line is printed every frame.
inline constexpr std::int32_t kHeavyMegaChow = 5000;
inline constexpr std::int32_t kHeavyTarget = 10000;

// Which clock a load's frames read: the fake window's scripted one, or the system clock the
// programs read (present/backend/counter.h).
enum class Clock { scripted, system };

// A fresh fake window and start-up, and a new game at `difficulty` with the random generator
// seeded with `seed`.
void freshGame(std::int32_t difficulty, double seed);

// The level's counts and the enemies' speed as a level screen sets them, but with `enemies`
// enemies and all ten chows, placed by the caller.
void placeLevel(std::uint32_t level, std::int32_t enemies);

// The four loads whose frames the bench times and the fingerprint test checks:
// light: level 1 at difficulty 10 as the start screen sets it up;
// crowd: the level-50 field, its enemies stepping as their timers fall due, no rings;
// hardest: typed difficulty 50 at level 1, likewise;
// stress: the level-50 field with every enemy due for a step in every frame, and the 13 blast
// rings in every frame.
void setUpLight(Clock clock);
void setUpCrowd(Clock clock);
void setUpHardest(Clock clock);
void setUpStress(Clock clock);
// The stress load with `enemies` enemies, on the scripted clock: the growth rows.
void setUpGrowth(std::int32_t enemies);

struct PlayedLoad {
  const char* name;
  const char* label;
  void (*setUp)(Clock);
};
inline constexpr PlayedLoad kPlayedLoads[] = {
    {"light", "light: level 1, difficulty 10", setUpLight},
    {"crowd", "crowd: level 50, difficulty 10, 500 enemies", setUpCrowd},
    {"hardest", "hardest: level 1, typed difficulty 50", setUpHardest},
    {"stress", "stress: 500 stepping, 13 rings, HUD", setUpStress},
};

// Moves the scripted clock to the next frame's start; sets off the rings, makes the stress load's
// enemies due again with the system clock, and puts the enemies back every so many frames.
void startFrame();
// One pass of the frame loop, as runGame runs it: startFrame, then playFrame's result.
bool loadFrame();
// Whether MegaChow and the level are still as the load placed them (no enemy reached the player).
bool fieldKept();

// Input reads (windowPoll calls) and clock readings of one frame of the field `setUp` sets up.
struct FrameReads {
  long polls;
  long clock;
};
FrameReads readsOfOneFrame(void (*setUp)());
// The input reads of a frame in which no enemy steps; each stepping enemy adds one.
long pollsOfAFrameWithoutSteps();

// Every so many frames the enemies are put back where the load placed them, so none reaches the
// player.
inline constexpr int kResetFrames = 64;

// What kFingerprintFrames frames of a load leave on the scripted clock (enemies, MegaChow, both
// pages), hashed: a faster frame draws and moves exactly as before when this is unchanged.
inline constexpr int kFingerprintFrames = 2 * kResetFrames + 7;
std::uint64_t fingerprint(void (*setUp)(Clock));

}  // namespace load
