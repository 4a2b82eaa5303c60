// drawFrame: one frame of play on the work page: chows, enemies, blast rings, the player's disc
// and the HUD. Reads GameState and changes nothing in it.
#include <cmath>

#include "field.h"
#include "game_state.h"
#include "hud.h"
#include "input.h"
#include "numeric.h"
#include "screen.h"

namespace {

// Both tables below fill one set of roles, and kColours picks a table at compile time, so drawing
// code can name a role without testing the edition.
struct Colours {
  std::int32_t chow, enemy, stunned, player, ready, charging, text, charged, warning;
};
// Palette indices in the palette edition, 0xRRGGBB in the true-colour one.
constexpr Colours kPaletteColours{.chow = 1,
                                  .enemy = 40,
                                  .stunned = 4,
                                  .player = 48,
                                  .ready = 40,
                                  .charging = 32,
                                  .text = 7,
                                  .charged = 44,
                                  .warning = 40};
constexpr Colours kTrueColours{.chow = 0x0000C0,
                               .enemy = 0xFF2001,
                               .stunned = 0x801001,
                               .player = 0x00FF00,
                               .ready = 0xFF0000,
                               .charging = 0x0000FF,
                               .text = 0xE0E0E0,
                               .charged = 0xFFFF00,
                               .warning = 0xFF0000};
constexpr Colours kColours = kPaletteEdition ? kPaletteColours : kTrueColours;

// The HUD's places: text cells of the 80 x 60 grid (row, column from 1), the bar in area pixels.
// The MegaChow count takes the top left corner, the blast's charge the top right.
constexpr int kMegaChowRow = 1, kMegaChowColumn = 1;
// "Peta-blast" on the top row, clear of the bar to its right.
constexpr int kBlastLabelRow = 1, kBlastLabelColumn = 52;
// What the charge is doing, on the row under the label: "CHARGING..." starts where the label
// does, "READY!" is centred under it.
constexpr int kChargeStateRow = 2, kChargingColumn = 52, kReadyColumn = 54;
// The charge bar fills from its left end to the area's right edge, as tall as the top row.
constexpr int kBarLeft = 500, kBarWidth = 140, kBarTop = 0, kBarBottom = 7;
static_assert(kBarLeft + kBarWidth == kAreaWidth);

std::int32_t ringColour(std::int32_t r) {
  if constexpr (kPaletteEdition) {
    return 40;
  } else {
    // The green byte is 240 - 2r, so radius 100 gives 0xFF2800 and radius 0 gives 0xFFF000. It
    // stays inside its byte for r from 0 to 120.
    return 0xFF0000 + (240 - 2 * r) * 256;
  }
}

long double sinceBlast() {
  return static_cast<long double>(readClock()) - game.blastTime;
}

// Phases in long double: after years of uptime the clock's tenths pass the 32-bit range.
bool isOdd(long double v) {
  return wholePhase(v, 2) != 0;
}

void drawRings() {
  const long double elapsed = sinceBlast();
  // Written as a negated "less than" so that a NaN also returns; roundEvenToInt32 would turn it
  // into limit 0 and draw every ring.
  if (!(elapsed < 2.2L / game.difficulty)) return;
  // The limit climbs from 0 to 120 over the blast's life, dropping the smallest discs first. At
  // difficulty 2 the life is 1.1, and at elapsed 0.55 the limit is 0.55 / 11 * 1200 = 60.
  const std::int32_t limit = roundEvenToInt32(elapsed / (22.0L / game.difficulty) * 1200.0L);
  // Thirteen slots hold radii 120 down to 0 in steps of 10, so kBlastRadius must stay below 130.
  NestedDisc rings[13];
  std::size_t count = 0;
  for (std::int32_t r = kBlastRadius; r >= limit && r >= 0; r -= 10) {
    rings[count++] = {static_cast<float>(r), ringColour(r)};
  }
  fillNestedDiscs(static_cast<float>(game.blastX), static_cast<float>(game.blastY),
                  std::span(rings, count));
}

// The label's colour is whatever the last frame left; the charge display sets its own.
std::int32_t drawChargeDisplay(long double rechargeTime) {
  const long double elapsed = sinceBlast();
  const std::int32_t level = kPaletteEdition ? roundEvenToInt32(16 + 15 * elapsed / rechargeTime)
                                             : roundEvenToInt32(255 * elapsed / rechargeTime);
  const bool charged = level >= (kPaletteEdition ? 31 : 255);
  std::int32_t barColour;
  if (charged) {
    barColour = kColours.charged;
    setColour(kColours.ready, -1);
    if (isOdd(readClock())) {
      moveCursor(kChargeStateRow, kReadyColumn);
      printText("READY!", true);
    }
  } else {
    barColour = kPaletteEdition ? level : 0xFF0000 + level * 256;
    moveCursor(kChargeStateRow, kChargingColumn);
    setColour(kColours.charging, -1);
    static constexpr const char* kCharging[4] = {"CHARGING...", "CHARGING   ", "CHARGING.",
                                                 "CHARGING.. "};
    printText(kCharging[wholePhase(readClock() * 5.0L, 8) / 2], true);
  }
  setColour(kColours.text, -1);
  return barColour;
}

// No blank is needed before the numbers, as printNumber puts one before a non-negative value:
// "MegaChow: 12 out of: 40".
void printMegaChowLine() {
  printText("MegaChow:", false);
  printNumber(game.megaChow, false);
  printText(" out of:", false);
  printNumber(game.megaChowTarget, true);
}

}  // namespace

void drawFrame() {
  for (std::int32_t i = 0; i < game.chowCount && i < kChowSlots; ++i) {
    const Chow& c = game.chows[static_cast<std::size_t>(i)];
    fillCircle(static_cast<float>(c.x), static_cast<float>(c.y), kChowRadius, kColours.chow);
  }
  for (std::int32_t i = 0; i < game.enemyCount && i < kEnemySlots; ++i) {
    const Enemy& e = game.enemies[static_cast<std::size_t>(i)];
    const double now = readClock();
    if (e.stepTime < now) {
      fillCircle(static_cast<float>(e.x), static_cast<float>(e.y), kEnemyRadius, kColours.enemy);
    } else if (isOdd(readClock() * 10.0L)) {
      fillCircle(static_cast<float>(e.x), static_cast<float>(e.y), kEnemyRadius, kColours.stunned);
    }
  }
  drawRings();

  std::int32_t px, py, wheel = 0, buttons;
  readPointer(px, py, wheel, buttons);
  fillCircle(static_cast<float>(px), static_cast<float>(py), kPlayerRadius, kColours.player);

  moveCursor(kBlastLabelRow, kBlastLabelColumn);
  printText("Peta-blast", true);
  const long double rechargeTime = blastRechargeTime();
  const std::int32_t barColour = drawChargeDisplay(rechargeTime);
  fillBox(kBarLeft, kBarTop, static_cast<float>(kBarLeft + kBarWidth * sinceBlast() / rechargeTime),
          kBarBottom, barColour);

  moveCursor(kMegaChowRow, kMegaChowColumn);
  if (10.0L * game.megaChow <= game.megaChowTarget) {
    setColour(kColours.warning, -1);
    if (isOdd(readClock() * 2.0L)) printMegaChowLine();
  } else {
    printMegaChowLine();
  }
}
