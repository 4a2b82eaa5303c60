// The field's geometry: rounded-down distance, the contact boundaries it makes, the heading table,
// and arguments at the ends of the 32-bit range.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "geometry.h"
#include "numeric.h"

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(Distance, IsRoundedDown) {
  struct Case {
    int dx, dy, expected;
  } const cases[] = {{3, 4, 5}, {1, 1, 1}, {15, 8, 17}, {11, 11, 15}, {0, 0, 0}, {-3, -4, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(distance(0, 0, c.dx, c.dy), c.expected) << c.dx << "," << c.dy;
    EXPECT_EQ(distance(c.dx + 300, c.dy + 200, 300, 200), c.expected) << c.dx << "," << c.dy;
  }
}

// Contact holds while the squared separation is below (r1 + r2 + 1)^2. Whole-pixel points cannot
// be 255 or 16128 apart squared, so the nearest separations below are used: 250 = 15^2 + 5^2
// and 16109 = 122^2 + 35^2.
TEST(Touches, BoundariesOfTheRoundedDistance) {
  struct Case {
    int dx, dy, r1, r2;
    bool touching;
  } const cases[] = {
      {15, 5, 10, 5, true},    {16, 0, 10, 5, false},  {13, 9, 10, 5, true},
      {12, 12, 10, 6, true},   {17, 0, 10, 6, false},  {15, 8, 10, 6, false},
      {122, 35, 6, 120, true}, {126, 0, 6, 120, true}, {127, 0, 6, 120, false},
      {0, 0, 0, 0, true},      {1, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(touches(320, 240, c.r1, 320 + c.dx, 240 + c.dy, c.r2), c.touching)
        << c.dx << "," << c.dy << " radii " << c.r1 << "+" << c.r2;
    EXPECT_EQ(touches(320 + c.dy, 240 - c.dx, c.r2, 320, 240, c.r1), c.touching)
        << c.dx << "," << c.dy << " turned and swapped";
  }
}

// Contact is tested without the square root: against distance itself at every offset on the
// field, for each reach the rules use and the edges of the range.
TEST(Touches, IsTheRoundedDistanceAtEveryOffset) {
  struct Radii {
    std::int32_t r1, r2;
  } const radii[] = {{10, 5}, {10, 6}, {6, 120}, {0, 0}, {-1, 0}, {-5, -7}};
  for (const auto& r : radii) {
    for (int dx = -640; dx <= 640; ++dx) {
      for (int dy = -480; dy <= 480; ++dy) {
        ASSERT_EQ(touches(320, 240, r.r1, 320 + dx, 240 + dy, r.r2),
                  distance(320, 240, 320 + dx, 240 + dy) <= r.r1 + r.r2)
            << dx << "," << dy << " radii " << r.r1 << "+" << r.r2;
      }
    }
  }
  const std::int32_t far[] = {kMin, kMin + 1, -1, 0, 1, kMax - 1, kMax};
  const Radii edges[] = {{kMax, 0}, {kMax - 1, 0}, {kMax, kMax}, {kMin, 0}, {kMin, kMin}, {0, 0}};
  for (const auto& r : edges) {
    for (const auto x : far) {
      for (const auto y : far) {
        EXPECT_EQ(touches(0, 0, r.r1, x, y, r.r2), distance(0, 0, x, y) <= wrapAdd(r.r1, r.r2))
            << x << "," << y << " radii " << r.r1 << "+" << r.r2;
      }
    }
  }
}

TEST(Bearing, HeadingTable) {
  struct Case {
    int x, y, expected;
  } const cases[] = {
      {10, 0, 360},  {-10, 0, 180},   {10, 10, 45},   {-10, -10, 225}, {0, 10, 90},
      {0, -10, 270}, {-10, 10, 135},  {10, -10, 315}, {10, 1, 6},      {10, -1, 354},
      {1000, 1, 0},  {1000, -1, 360}, {3, 1, 18},     {1, 3, 72},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bearing(0, 0, c.x, c.y), c.expected) << "towards " << c.x << "," << c.y;
    EXPECT_EQ(bearing(200, 100, 200 + c.x, 100 + c.y), c.expected)
        << "from 200,100 towards +" << c.x << ",+" << c.y;
  }
}

TEST(Bearing, OfAPointWithItselfIsAWholeHeading) {
  const std::int32_t points[][2] = {{0, 0}, {320, 240}, {639, 479}, {-1, -1}, {kMin, kMax}};
  for (const auto& p : points) {
    const std::int32_t h = bearing(p[0], p[1], p[0], p[1]);
    EXPECT_GE(h, 0) << p[0] << "," << p[1];
    EXPECT_LE(h, 360) << p[0] << "," << p[1];
    EXPECT_EQ(h, bearing(p[0], p[1], p[0], p[1])) << "the same every time";
  }
}

// Differences that leave the 32-bit range must not run undefined behaviour; the results stay
// the kind the callers expect.
TEST(Geometry, ExtremeCoordinatesAreWellDefined) {
  const std::int32_t values[] = {kMin, kMin + 1, -1, 0, 1, 639, kMax - 1, kMax};
  for (const auto x1 : values) {
    for (const auto y1 : values) {
      for (const auto x2 : values) {
        for (const auto y2 : values) {
          EXPECT_GE(distance(x1, y1, x2, y2), 0);
          const std::int32_t h = bearing(x1, y1, x2, y2);
          EXPECT_GE(h, 0);
          EXPECT_LE(h, 360);
          (void)touches(x1, y1, kMax, x2, y2, kMax);
          (void)touches(x1, y1, kMin, x2, y2, kMin);
        }
      }
    }
  }
  EXPECT_EQ(distance(0, 0, kMax, 0), kMax);
  EXPECT_EQ(distance(-1, 0, kMax - 1, 0), kMax);
}

}  // namespace
