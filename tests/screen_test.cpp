// Discs, boxes and clipping on the work page, pixel for pixel.
#include <gtest/gtest.h>

#include <vector>

#include "fake_window.h"
#include "screen.h"

namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeReset();
    openScreen(640, 480, kDepth, 2, 0, 0);
  }
  static int countColour(Pixel colour) {
    int n = 0;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) n += pixelAt(0, x, y) == colour;
    return n;
  }
  // Pixels left and right of the centre column on each row above the centre.
  static std::vector<int> reach(int cx, int cy, int r, Pixel colour) {
    std::vector<int> out;
    for (int dy = 0; dy <= r; ++dy) {
      int w = -1;
      while (pixelAt(0, cx + w + 1, cy - dy) == colour && w + 1 <= r) ++w;
      out.push_back(w);
    }
    return out;
  }
};

struct DiscCase {
  int radius;
  std::vector<int> reach;
  int pixels;
};

TEST_F(ScreenTest, DiscRunsFollowTheRule) {
  const DiscCase cases[] = {
      {0, {0}, 1},
      {5, {5, 5, 4, 4, 3, 1}, 89},
      {6, {6, 6, 5, 5, 4, 3, 1}, 121},
      {10, {10, 10, 10, 9, 9, 8, 8, 7, 6, 4, 2}, 333},
  };
  for (const auto& c : cases) {
    clearWorkPage();
    fillCircle(320, 240, static_cast<float>(c.radius), 9);
    EXPECT_EQ(reach(320, 240, c.radius, 9), c.reach) << "radius " << c.radius;
    EXPECT_EQ(countColour(9), c.pixels) << "radius " << c.radius;
    EXPECT_EQ(reach(320, 480 - 240, c.radius, 9), c.reach);  // symmetric below
  }
}

TEST_F(ScreenTest, DiscAtMinusOneIsClippedToItsQuarter) {
  fillCircle(-1, -1, 10, 48);
  EXPECT_EQ(pixelAt(0, 0, 0), 48u);
  EXPECT_EQ(pixelAt(0, 9, 0), 48u);
  EXPECT_EQ(pixelAt(0, 10, 0), 0u);
  // Rows 0..9 of the lower right quarter minus the centre row and column.
  int n = countColour(48);
  EXPECT_GT(n, 0);
  EXPECT_LT(n, 333 / 4 + 1);
}

}  // namespace
