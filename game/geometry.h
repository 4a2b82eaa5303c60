// Integer geometry of the field: rounded-down distance, circle contact, heading in degrees.
// Used by spawning, contact, pursuit and the blast.
#pragma once

#include <cmath>
#include <cstdint>

#include "numeric.h"

inline constexpr long double kDegreesToRadians = 0.01745329252L;

std::int32_t distance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
// distance <= r1 + r2 (wrapping), as floor(sqrt(s)) <= reach holds exactly when s < (reach + 1)^2:
// no square root for the contact tests of every enemy in every frame.
inline bool touches(std::int32_t x1, std::int32_t y1, std::int32_t r1, std::int32_t x2,
                    std::int32_t y2, std::int32_t r2) {
  const std::int32_t reach = wrapAdd(r1, r2);
  if (reach < 0) return false;
  if (reach == 2147483647) return true;  // distance saturates there
  const std::int64_t dx = wrapSub(x1, x2);
  const std::int64_t dy = wrapSub(y1, y2);
  const auto squares = static_cast<std::uint64_t>(dx * dx) + static_cast<std::uint64_t>(dy * dy);
  const auto limit = static_cast<std::uint64_t>(reach) + 1;
  return squares < limit * limit;
}
std::int32_t bearing(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

// cos and sin of a heading in whole degrees, h x 0.01745329252 radians. The headings bearing
// returns and the pursuit draws are 0 to 360: theirs come from a table, computed with the same
// functions on the game's thread at the first use, after the arithmetic is set up.
struct HeadingTable {
  bool ready;
  long double cos[361];
  long double sin[361];
};
extern HeadingTable headingTable;
void fillHeadingTable();

inline long double headingCos(std::int32_t h) {
  if (h < 0 || h > 360) return std::cos(h * kDegreesToRadians);
  if (!headingTable.ready) fillHeadingTable();
  return headingTable.cos[h];
}

inline long double headingSin(std::int32_t h) {
  if (h < 0 || h > 360) return std::sin(h * kDegreesToRadians);
  if (!headingTable.ready) fillHeadingTable();
  return headingTable.sin[h];
}
