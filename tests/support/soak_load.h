// The heaviest play the game knows, run headless on the scripted window: 500 enemies stepping
// every frame on the frame loads' level-50 field (frame_loads.h), 10 chows, the blast rings and
// the whole HUD, frame by frame as the frame loop runs them; and the resident memory. Shared by
// the soak test (tests/game/soak_test.cpp) and the soak tool (tools/soak_frames.cpp).
#pragma once

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fake_window.h"
#include "frame_loads.h"
#include "game_state.h"
#include "hud.h"
#include "input.h"
#include "rules.h"
#include "run_game.h"
#include "screen.h"

namespace soak {

// Resident memory of this process in bytes, 0 when /proc cannot tell.
inline long residentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  long size = 0, resident = 0;
  const int read = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  return read == 2 ? resident * sysconf(_SC_PAGESIZE) : 0;
}

// One "Name: N kB" line of /proc/self/status in KiB, -1 when absent.
inline long statusKib(const char* name) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  long value = -1;
  const std::size_t length = std::strlen(name);
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
      value = std::atol(line + length + 1);
      break;
    }
  }
  std::fclose(f);
  return value;
}

inline constexpr double kFrameTime = 1.0 / 64;  // dyadic, so the fake clock stays exact
inline constexpr long kRealBlastEvery = 1024;   // frames between blasts that stun

struct Counts {
  long frames = 0;
  long steps = 0;          // enemy steps taken
  long ringFrames = 0;     // frames drawn with the blast rings
  long blasts = 0;         // blasts fired by the rules
  long outsideFrames = 0;  // frames with the pointer off the window
};

class HeavyLoad {
 public:
  // A fresh window and a game at level 50 of difficulty 10 with all ten chows: 500 enemies at
  // speed 550, so each one is due for a step in every frame of 1/64 s.
  void begin() {
    load::freshGame(load::kDifficulty, 12345);
    load::placeLevel(load::kHeavyLevel, kEnemySlots);
    fakePointer(320, 240);
    spawnEnemies(game.enemyCount);
    spawnChows(game.chowCount);
    fakeButton(0, true);  // the left button stays down: a blast whenever it has recharged
    enterPlay();
  }

  // One frame, in the frame loop's order.
  void frame() {
    const long n = counts_.frames++;
    fakeAdvance(kFrameTime);
    movePointer(n);
    // MegaChow stays between a finished level and a lost game, and above a tenth of the target
    // so the HUD line is drawn every frame.
    game.megaChowTarget = 2'000'000;
    game.megaChow = 1'000'000;
    // Rings in every frame at a changing radius; a real blast, with its stuns, now and then.
    const double now = fakeNow();
    if (n % kRealBlastEvery == 0) {
      game.blastTime = 0;
    } else if (now - game.blastTime >= 14 * kFrameTime) {
      game.blastTime = now - (n % 14) * kFrameTime;
    }
    const double blastBefore = game.blastTime;
    for (std::size_t i = 0; i < stepTimes_.size(); ++i) stepTimes_[i] = game.enemies[i].stepTime;

    playFrame();
    if (game.blastTime != blastBefore) ++counts_.blasts;
    // A step leaves the step time at the frame's clock; a blast's stun puts it in the future.
    for (std::size_t i = 0; i < stepTimes_.size(); ++i) {
      const double t = game.enemies[i].stepTime;
      counts_.steps += t != stepTimes_[i] && t <= now;
    }
    if (now - game.blastTime < 2.2 / game.difficulty) ++counts_.ringFrames;
  }

  const Counts& counts() const { return counts_; }

 private:
  // A slow figure over the whole field; in every 1024 frames it leaves the window for 40,
  // never at a blast.
  void movePointer(long n) {
    if (n % kRealBlastEvery >= 700 && n % kRealBlastEvery < 740) {
      fakePointerOutside();
      ++counts_.outsideFrames;
      return;
    }
    const double t = static_cast<double>(n) * kFrameTime;
    const int x = static_cast<int>(std::lround(319.5 + 300 * std::sin(t * 0.7)));
    const int y = static_cast<int>(std::lround(239.5 + 220 * std::sin(t * 1.1 + 0.3)));
    fakePointer(x, y);
    fakeButton(0, true);  // a reading off the window forgot it
  }

  Counts counts_;
  std::array<double, kEnemySlots> stepTimes_{};
};

}  // namespace soak
