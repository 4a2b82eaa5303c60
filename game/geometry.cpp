// distance, touches and bearing: the field's integer geometry.
#include "geometry.h"

#include <cmath>

#include "numeric.h"

std::int32_t distance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const auto dx = static_cast<long double>(wrapSub(x1, x2));
  const auto dy = static_cast<long double>(wrapSub(y1, y2));
  return floorToInt32(std::sqrt(dx * dx + dy * dy));
}

bool touches(std::int32_t x1, std::int32_t y1, std::int32_t r1, std::int32_t x2, std::int32_t y2,
             std::int32_t r2) {
  return distance(x1, y1, x2, y2) <= wrapAdd(r1, r2);
}

std::int32_t bearing(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const std::int32_t dx = wrapSub(x1, x2);
  const std::int32_t dy = wrapSub(y1, y2);
  // For two equal points 0 / 0 is NaN, which converts to 0 and so gives a heading of 180.
  const long double q = static_cast<long double>(dy) / static_cast<long double>(dx);
  std::int32_t a = roundEvenToInt32(std::atan(q) / kDegreesToRadians);
  if ((dx < 0) != (dy < 0)) a += 180;
  if (dy >= 0) a += 180;
  return a;
}
