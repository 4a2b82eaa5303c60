// distance, touches and bearing: the field's integer geometry.
#include "geometry.h"

#include <cmath>

#include "numeric.h"

std::int32_t distance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  // The largest d with d * d <= dx * dx + dy * dy, in integers: what the square root rounded
  // down gives, without the x87 square root and rounding-mode switch that dominate the frame.
  const std::int64_t dx = wrapSub(x1, x2);
  const std::int64_t dy = wrapSub(y1, y2);
  const auto squares = static_cast<std::uint64_t>(dx * dx) + static_cast<std::uint64_t>(dy * dy);
  auto d = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(squares)));
  while (d * d > squares) --d;  // d < 2^32.5, so d * d and (d + 1)^2 fit in 64 bits
  while ((d + 1) * (d + 1) <= squares) ++d;
  return d > 2147483647u ? 2147483647 : static_cast<std::int32_t>(d);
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

HeadingTable headingTable{};

void fillHeadingTable() {
  for (int h = 0; h <= 360; ++h) {
    headingTable.cos[h] = std::cos(h * kDegreesToRadians);
    headingTable.sin[h] = std::sin(h * kDegreesToRadians);
  }
  headingTable.ready = true;
}
