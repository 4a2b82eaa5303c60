// The start, level-finished and game-over screens, drawn straight onto the shown page 0.
#include <string>

#include "game_state.h"
#include "input.h"
#include "key_codes.h"
#include "key_table.h"
#include "numeric.h"
#include "rules.h"
#include "screen.h"

namespace {

bool anyKeyDown() {
  for (std::int32_t code = 0; code < kKeyTableSize; ++code) {
    if (keyDown(code) != 0) return true;
  }
  return false;
}

std::int32_t buttonMask() {
  std::int32_t x, y, wheel = 0, buttons;
  readPointer(x, y, wheel, buttons);
  return buttons;
}

void showOnPageZero() {
  // Drawing on the page being shown makes the text visible without a flip. game.workPage is not
  // changed; enterPlay or playFrame sets the pages again.
  setPages(0, 0);
  clearWorkPage();
}

}  // namespace

// Polls until one pass finds no key and no button down, so the press that answered one screen
// cannot also dismiss the next or request a blast.
void waitForRelease() {
  for (;;) {
    int held = anyKeyDown() ? 1 : 0;
    if (buttonMask() > 0) ++held;
    if (held == 0) return;
  }
}

void levelScreen(std::int32_t levelNumber) {
  showOnPageZero();
  if (levelNumber == 1) {
    printText("Press Any Key To Start Game! (or any mouse button ;) )", true);
    // Harder games start with less: 50 at difficulty 10, 25 at 20. difficultyFromNumber gives at
    // least 10, so the divisor is not zero.
    game.megaChow = 500 / game.difficulty;
  } else {
    printText("Level", false);
    printNumber(wrapSub(levelNumber, 1), false);
    printText(" Finished!", true);
    printText("Press Any Key To Continue to Level (or any mouse button ;) )", false);
    printNumber(levelNumber, true);
  }
  std::string key;
  for (;;) {
    if (anyKeyDown()) break;
    if (buttonMask() > 0) break;
    key = readKey();
    // Other keys taken from readKey are dropped; they end the wait only if seen held down above.
    if (key == std::string{'\xFF', static_cast<char>(key::kShiftF5)}) break;
  }
  waitForRelease();

  const std::int32_t d = game.difficulty;
  game.level = static_cast<std::uint32_t>(levelNumber);
  const auto level = static_cast<std::int32_t>(game.level);
  // Difficulty 10 gives 10 more enemies per level, up to the 500 slots at level 50.
  game.enemyCount = wrapMul(d, level);
  if (game.enemyCount > kEnemySlots) game.enemyCount = kEnemySlots;
  game.enemySpeed = wrapAdd(wrapMul(5, d), wrapMul(10, level));
  // One chow fewer every five levels, but at least one: 10 at level 4, 9 at level 5.
  const auto chows = static_cast<std::int32_t>(10 - static_cast<std::int64_t>(game.level / 5));
  game.chowCount = chows < 1 ? 1 : chows;
  // Adds to the previous target, which newGame zeroed: at difficulty 10, level 1 asks for 75 and
  // level 2 for 175.
  game.megaChowTarget = roundEvenToInt32(static_cast<long double>(game.megaChowTarget) +
                                         wrapMul(5, d) + 2.5L * game.level * d);
  spawnEnemies(game.enemyCount);
  spawnChows(game.chowCount);
}

void gameOver() {
  showOnPageZero();
  printText("YOU HAVE FAILED TO SURVIVE. YOUR CARCASS IS NOW DINNER FOR THE KILOTWERPS.", true);
  // Only a key ends the program here, not a mouse button, and a key already held ends it at once.
  for (;;) {
    if (anyKeyDown()) endProgram(0);
  }
}
