// runGame and its steps into play: start-up, the difficulty prompt, the start screen, the
// frame loop.
#include "run_game.h"

#include <cmath>
#include <limits>
#include <string>

#include "field.h"
#include "game_state.h"
#include "hud.h"
#include "input.h"
#include "key_codes.h"
#include "rules.h"
#include "screen.h"

std::int32_t difficultyFromNumber(double typed) {
  // A 64-bit mantissa holds ten times any double exactly, so 1.2 (just below 1.2) gives 11.
  const long double tenfold = std::floor(static_cast<long double>(typed) * 10.0L);
  if (!(tenfold >= 10.0L && tenfold <= std::numeric_limits<std::int32_t>::max())) return 10;
  return static_cast<std::int32_t>(tenfold);
}

namespace {

// The palette edition's frame counter: the "FPS: " line before the flip and the count after it.
void countFrame() {
#if GRAZER_DEPTH == 8
  ++game.fpsFrames;
  if (readClock() - game.fpsWindowStart >= 1.0) {
    game.fpsShown = game.fpsFrames;
    game.fpsFrames = 0;
    game.fpsWindowStart = readClock();
  }
#endif
}

void printFrameRate() {
#if GRAZER_DEPTH == 8
  moveCursor(3, 1);
  printText("FPS: " + std::to_string(game.fpsShown), true);
#endif
}

}  // namespace

bool playFrame() {
  updateContacts();
  moveEnemies();
  clearWorkPage();
  drawFrame();
  printFrameRate();
  game.workPage = 1 - game.workPage;
  setPages(game.workPage, 1 - game.workPage);
  countFrame();
  return keyDown(key::kEscape.scanCode) != 0;
}

void startUp() {
  startPlatform();
  openScreen(kAreaWidth, kAreaHeight, kDepth, 2, 0, 0);
}

void newGame(std::int32_t difficulty) {
  game = GameState{};
  game.difficulty = difficulty;
  game.chowRate = 10;
}

void enterPlay() {
  game.workPage = 0;
  setPages(game.workPage, 1 - game.workPage);
  setPointer(-1, -1, 0);
#if GRAZER_DEPTH == 8
  game.fpsFrames = 0;
  game.fpsShown = 0;
  game.fpsWindowStart = readClock();
#endif
}

void runGame() {
  startUp();
  seedRandom(readClock());
  // The typed text lives here for the whole run.
  static std::string typed;
  typed = inputLine("Difficulty? (1=easy, higher = harder)", -1, -1);
  newGame(difficultyFromNumber(textToNumber(typed)));
  waitForRelease();
  levelScreen(1);
  enterPlay();
  while (!playFrame()) {
  }
  endProgram(0);
}
