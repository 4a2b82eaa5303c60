// Whole games at extreme difficulties, played by a random script through the real frame loop:
// the state stays inside its bounds and the level formulas hold every frame, and every game
// ends with status 0, by Escape or by game over.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "fake_window.h"
#include "game_state.h"
#include "key_codes.h"
#include "screen.h"
#include "window_state.h"

namespace {

// How far the script helps the player along.
enum class Help {
  kNone,   // plays as it comes: the game may well be lost
  kFloor,  // keeps MegaChow above what one frame can drain, so the game runs to its end
  kClimb,  // and every 7 frames hands the player the target, so the levels go by
};

struct GameCase {
  const char* name;
  std::string typed;
  std::int32_t difficulty;
  int frames;  // then Escape is held
  Help help;
  std::uint32_t seed;
};

void PrintTo(const GameCase& c, std::ostream* os) {
  *os << c.name << " seed " << c.seed;
}

// 500 bites of at most 20 and one blast of 50: the most one frame can take.
constexpr std::int32_t kFloor = 500 * 20 + 50 + 1;

std::int32_t wrap32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// The level formulas, each worked out on its own here.
std::int32_t wantedEnemyCount(std::int32_t d, std::uint32_t level) {
  const std::int32_t product = wrap32(std::int64_t{d} * wrap32(level));
  return product > 500 ? 500 : product;
}
std::int32_t wantedEnemySpeed(std::int32_t d, std::uint32_t level) {
  return wrap32(5 * std::int64_t{d} + 10 * std::int64_t{wrap32(level)});
}
std::int32_t wantedChowCount(std::uint32_t level) {
  const std::int64_t n = 10 - std::int64_t{level / 5};
  return n < 1 ? 1 : static_cast<std::int32_t>(n);
}
std::int32_t wantedTarget(std::int32_t previous, std::int32_t d, std::uint32_t level) {
  const long double sum = static_cast<long double>(previous) + wrap32(5 * std::int64_t{d}) +
                          2.5L * static_cast<long double>(level) * d;
  const long double nearest = std::nearbyint(sum);
  if (nearest >= 2147483647.0L) return 2147483647;
  if (nearest <= -2147483648.0L) return -2147483647 - 1;
  return static_cast<std::int32_t>(nearest);
}

// Everything the script needs between polls.
struct Player {
  explicit Player(const GameCase& c) : game_(c), rng(c.seed) {
    for (const char ch : c.typed) typing.push_back(static_cast<unsigned char>(ch));
    typing.push_back(13);
  }

  const GameCase& game_;
  std::mt19937 rng;
  std::vector<int> typing;
  std::size_t typed = 0;
  bool typingDone = false;

  int frames = 0;
  int lastWorkPage = 0;
  long pollsSinceFrame = 0;
  long polls = 0;
  std::uint32_t seenLevel = 0;
  std::int32_t target = 0;
  int levelsSeen = 0;
  bool failed = false;
  bool lastPollOnScreen = false;
  bool placed = false;

  int mode = 0;  // what the pointer does for a while: graze, wander, leave, lose focus, chase
  int modeFrames = 0;
  long screenPolls = 0;
  int screenInput = 0;

  static constexpr long kHangPolls = 3'000'000;

  int random(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

  void fail(const std::string& what) {
    ADD_FAILURE() << game_.name << " (seed " << game_.seed << ") frame " << frames << ", level "
                  << game.level << ": " << what;
    failed = true;
    throw ProgramEnded{-100};  // stops the game; the status tells the test
  }

  void releaseAll() {
    for (int s = 0; s < 128; ++s) fakeKey(s, false);
    for (int b = 0; b < 3; ++b) fakeButton(b, false);
  }

  void poll() {
    ++polls;
    if (++pollsSinceFrame > kHangPolls)
      fail("no frame for " + std::to_string(kHangPolls) + " polls");
    if (!typingDone) {
      if (typed < typing.size()) {
        fakeType(typing[typed++]);
        return;
      }
      typingDone = true;
    }
    if (game.level != seenLevel) levelBegun();
    const bool onScreen = workPageIndex() == visiblePage();
    lastPollOnScreen = onScreen;
    if (game.workPage != lastWorkPage) {
      lastWorkPage = game.workPage;
      ++frames;
      pollsSinceFrame = 0;
      frameEnded();
    }
    if (!onScreen && frames == 0 && !placed) {  // the first frame begins on a chow
      placed = true;
      fakePointer(game.chows[0].x, game.chows[0].y);
      keepAlive();
    } else if (onScreen) {
      screenPoll();
    } else {
      screenPolls = 0;
      if (random(1000) == 0) movePointer();  // now and then the pointer moves mid-frame
    }
  }

  void levelBegun() {
    const std::int32_t d = game.difficulty;
    if (game.level != seenLevel + 1) {
      fail("level went from " + std::to_string(seenLevel) + " to " + std::to_string(game.level));
    }
    if (seenLevel == 0) {
      if (d != game_.difficulty) fail("difficulty " + std::to_string(d));
      if (game.megaChow != 500 / d) fail("start MegaChow " + std::to_string(game.megaChow));
    }
    seenLevel = game.level;
    ++levelsSeen;
    target = wantedTarget(target, d, game.level);
    if (game.megaChowTarget != target) {
      fail("target " + std::to_string(game.megaChowTarget) + ", wanted " + std::to_string(target));
    }
  }

  void frameEnded() {
    const std::int32_t d = game.difficulty;
    const std::uint32_t level = game.level;
    if (game.chowCount < 1 || game.chowCount > 10)
      fail("chowCount " + std::to_string(game.chowCount));
    if (game.enemyCount > 500) fail("enemyCount " + std::to_string(game.enemyCount));
    if (game.enemyCount != wantedEnemyCount(d, level)) fail("enemyCount off its formula");
    if (game.enemySpeed != wantedEnemySpeed(d, level)) fail("enemySpeed off its formula");
    if (game.chowCount != wantedChowCount(level)) fail("chowCount off its formula");
    if (game.megaChowTarget != target) fail("target changed during play");
    for (int i = 0; i < game.chowCount; ++i) {
      const Chow& c = game.chows[static_cast<std::size_t>(i)];
      if (c.x < 0 || c.x > 639 || c.y < 0 || c.y > 479)
        fail("chow " + std::to_string(i) + " off the field");
    }
    for (int i = 0; i < game.enemyCount; ++i) {
      const Enemy& e = game.enemies[static_cast<std::size_t>(i)];
      if (e.x < 0 || e.x > 639 || e.y < 0 || e.y > 479) {
        fail("enemy " + std::to_string(i) + " at " + std::to_string(e.x) + "," +
             std::to_string(e.y));
      }
    }

    fakeAdvance(random(64) / 2048.0);  // frames of uneven length, up to 31 ms on top of the polls
    if (frames >= game_.frames) {
      fakeKey(key::kEscape.scanCode, true);
      return;
    }
    keepAlive();
    if (game_.help == Help::kClimb && frames % 7 == 0) game.megaChow = game.megaChowTarget;
    if (--modeFrames <= 0) {
      mode = random(10);
      modeFrames = 5 + random(40);
      if (mode == 8) fakeFocus(false);
      if (mode != 8) fakeFocus(true);
    }
    movePointer();
    const bool focused = mode != 8;
    if (focused && random(6) == 0) fakeButton(0, random(2) == 0);  // clicks and holds
    if (focused && random(40) == 0) fakeButton(1 + random(2), random(2) == 0);
    if (focused && random(5) == 0) fakeKey(2 + random(126), true);  // keys held down
    if (random(4) == 0) fakeKey(2 + random(126), false);
    if (random(8) == 0) pointerWordTurnWheel(random(2) ? 1 : -1);
    if (focused && random(5) == 0) {  // typed keys wait in the buffer for the next level screen
      const int kind = random(10);
      if (kind == 0) {
        fakeType(kExtended | key::kShiftF5);
      } else if (kind == 1) {
        fakeType(kExtended | key::kCloseRequest);
      } else if (kind < 5) {
        fakeType(kExtended | random(256));
      } else {
        fakeType(1 + random(255));
      }
    }
  }

  void keepAlive() {
    if (game_.help != Help::kNone && game.megaChow < kFloor) game.megaChow = kFloor;
  }

  void movePointer() {
    switch (mode) {
      case 0:
      case 1:
      case 2: {  // graze: sit on a chow in play, or close to it
        const Chow& c =
            game.chows[static_cast<std::size_t>(random(game.chowCount < 1 ? 1 : game.chowCount))];
        fakePointer(c.x + random(11) - 5, c.y + random(11) - 5);
        break;
      }
      case 3:
      case 4:
        fakePointer(random(640), random(480));
        break;
      case 5:  // at and over the edges, partly outside
        fakePointer(random(700) - 30, random(540) - 30);
        break;
      case 6:
        fakePointerOutside();
        break;
      case 7:
        if (game.enemyCount > 0) {
          const Enemy& e = game.enemies[static_cast<std::size_t>(random(game.enemyCount))];
          fakePointer(e.x, e.y);
        }
        break;
      default:  // 8: the window is not active
        break;
    }
  }

  // On the level screens and the game-over screen: hold one input long enough for a whole pass
  // of the wait, then let go of everything.
  void screenPoll() {
    const long phase = screenPolls++ % 600;
    if (phase == 0) {
      fakeFocus(true);
      mode = 3;
      screenInput = random(4);
      if (screenInput == 0) {
        fakePointer(random(640), random(480));
        fakeButton(random(3), true);
      } else {
        fakeKey(2 + random(126), true);
      }
    } else if (phase == 300) {
      releaseAll();
      if (random(3) == 0) fakeType(kExtended | key::kShiftF5);
    }
  }
};

class ExtremeGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(ExtremeGame, RunsWithinBoundsAndEndsWithStatusZero) {
  const GameCase& c = GetParam();
  game = GameState{};
  fakeReset();
  fakeSetPollStep(1.0 / 4096);
  Player player(c);
  fakeEveryPoll([&] { player.poll(); });
  const auto started = std::chrono::steady_clock::now();
  const int status = runGameToEnd();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "[ game     ] " << c.name << ": difficulty " << game.difficulty << ", "
            << player.frames << " frames, levels 1-" << game.level << ", ended by "
            << (player.lastPollOnScreen ? "game over" : "Escape") << ", " << player.polls
            << " polls, " << seconds << " s\n";
  ASSERT_FALSE(player.failed);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(player.typingDone);
  EXPECT_LE(player.frames, c.frames + 1);
  if (!player.lastPollOnScreen) {
    EXPECT_EQ(player.frames, c.frames) << "Escape ended it early";
  }
  if (c.help == Help::kFloor) {
    EXPECT_FALSE(player.lastPollOnScreen) << "lost although it could not be";
  }
  if (c.help == Help::kClimb) {
    EXPECT_GE(player.levelsSeen, 5);
  }
}

std::string longLine() {
  std::mt19937 rng(4242);
  std::string s = "2.5 ";
  while (s.size() < 10000) {
    const char ch = static_cast<char>('0' + rng() % 75);
    if (ch != ',' && ch != '"') s += ch;
  }
  return s;
}

const GameCase kGames[] = {
    {"one", "1", 10, 300, Help::kFloor, 1},
    {"one_point_two", "1.2", 11, 300, Help::kFloor, 2},
    {"nine_point_nine_nine", "9.99", 99, 300, Help::kFloor, 3},
    {"fifty", "50", 500, 300, Help::kFloor, 4},
    {"largest_but_one", "214748364.7", 2147483646, 300, Help::kFloor, 5},
    {"largest", "214748364.75", 2147483647, 300, Help::kFloor, 6},
    {"one_e_nine", "1e9", 10, 300, Help::kFloor, 7},
    {"minus_three", "-3", 10, 300, Help::kFloor, 8},
    {"empty", "", 10, 300, Help::kFloor, 9},
    {"ten_thousand_characters", longLine(), 25, 300, Help::kFloor, 10},
    {"unaided_one", "1", 10, 300, Help::kNone, 21},
    {"unaided_fifty", "50", 500, 300, Help::kNone, 22},
    {"unaided_largest", "214748364.75", 2147483647, 300, Help::kNone, 23},
    {"unaided_empty", "", 10, 300, Help::kNone, 24},
    {"climb_one", "1", 10, 420, Help::kClimb, 31},
    {"climb_fifty", "50", 500, 200, Help::kClimb, 32},
    {"climb_largest_but_one", "214748364.7", 2147483646, 200, Help::kClimb, 33},
    {"climb_largest", "214748364.75", 2147483647, 200, Help::kClimb, 34},
};

INSTANTIATE_TEST_SUITE_P(Difficulties, ExtremeGame, ::testing::ValuesIn(kGames),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
