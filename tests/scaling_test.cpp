// Tests of the window scaling of the SDL window (scaling.h): the first window size, where the
// drawing area lies in the output, and the pointer mapping over the area and the bars.
#include "scaling.h"

#include <gtest/gtest.h>

namespace {

using scaling::AreaPoint;
using scaling::Rect;

TEST(InitialScale, LargestWholeMultipleWithinFourFifthsOfTheDesktop) {
  struct Row {
    int width, height, scale;
  };
  const Row rows[] = {
      {1024, 768, 1},  {1920, 1050, 1}, {1600, 1200, 2}, {1599, 1200, 1}, {2560, 1400, 2},
      {3840, 2100, 3}, {800, 600, 1},   {320, 200, 1},   {0, 0, 1},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(scaling::initialScale(r.width, r.height), r.scale) << r.width << "x" << r.height;
  }
}

TEST(FitArea, WholeMultiplesCentredElseTheLargestFourThreeFit) {
  struct Row {
    int width, height;
    Rect area;
  };
  const Row rows[] = {
      {640, 480, {0, 0, 640, 480}},
      {1024, 768, {192, 144, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}},
      {1279, 960, {319, 240, 640, 480}},  // one pixel short of 2x drops to 1x with bars
      {1920, 1080, {320, 60, 1280, 960}},
      {1366, 768, {363, 144, 640, 480}},
      {600, 400, {33, 0, 533, 400}},  // smaller than the area: shrunk, 4:3 kept
      {320, 480, {0, 120, 320, 240}},
      {0, 480, {0, 0, 0, 0}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(scaling::fitArea(r.width, r.height), r.area) << r.width << "x" << r.height;
  }
}

struct PointerRow {
  int pointX, pointY;
  int windowW, windowH, outputW, outputH;
  bool fullScreen;
  AreaPoint expected;
};

TEST(WindowToArea, BarsAreOutsideAndFullScreenClamps) {
  const AreaPoint outside{};
  const PointerRow rows[] = {
      // 1x in a 1024 x 768 window: the area starts at (192, 144).
      {192, 144, 1024, 768, 1024, 768, false, {true, 0, 0}},
      {831, 623, 1024, 768, 1024, 768, false, {true, 639, 479}},
      {191, 300, 1024, 768, 1024, 768, false, outside},
      {832, 300, 1024, 768, 1024, 768, false, outside},
      {500, 143, 1024, 768, 1024, 768, false, outside},
      {500, 624, 1024, 768, 1024, 768, false, outside},
      {-3, -3, 1024, 768, 1024, 768, false, outside},  // dragged off the window
      // Full screen: the bars and beyond read as the nearest edge pixel.
      {0, 0, 1024, 768, 1024, 768, true, {true, 0, 0}},
      {1023, 767, 1024, 768, 1024, 768, true, {true, 639, 479}},
      {-50, 400, 1024, 768, 1024, 768, true, {true, 0, 256}},
      {500, 300, 1024, 768, 1024, 768, true, {true, 308, 156}},
      // 2x in 1920 x 1080: two output pixels to an area pixel, area at (320, 60).
      {320, 60, 1920, 1080, 1920, 1080, false, {true, 0, 0}},
      {321, 61, 1920, 1080, 1920, 1080, false, {true, 0, 0}},
      {322, 62, 1920, 1080, 1920, 1080, false, {true, 1, 1}},
      {1599, 1019, 1920, 1080, 1920, 1080, false, {true, 639, 479}},
      {319, 500, 1920, 1080, 1920, 1080, false, outside},
      // High density: 960 x 540 points over 1920 x 1080 pixels.
      {160, 30, 960, 540, 1920, 1080, false, {true, 0, 0}},
      {161, 31, 960, 540, 1920, 1080, false, {true, 1, 1}},
      {159, 30, 960, 540, 1920, 1080, false, outside},
      // Shrunk into 600 x 400.
      {33, 0, 600, 400, 600, 400, false, {true, 0, 0}},
      {565, 399, 600, 400, 600, 400, false, {true, 638, 478}},
      {32, 200, 600, 400, 600, 400, false, outside},
      // A window of no size has no area.
      {0, 0, 0, 0, 0, 0, true, outside},
  };
  for (const auto& r : rows) {
    const Rect area = scaling::fitArea(r.outputW, r.outputH);
    EXPECT_EQ(scaling::windowToArea(r.pointX, r.pointY, r.windowW, r.windowH, r.outputW, r.outputH,
                                    area, r.fullScreen),
              r.expected)
        << r.pointX << "," << r.pointY << " in " << r.windowW << "x" << r.windowH;
  }
}

// The pointer warped to a pixel must read back as that pixel, or the game's setPointer would
// put the player's disc somewhere else.
TEST(AreaToWindow, WarpReadsBackAsTheSamePixel) {
  struct Size {
    int windowW, windowH, outputW, outputH;
  };
  const Size sizes[] = {
      {640, 480, 640, 480},   {1024, 768, 1024, 768}, {1920, 1080, 1920, 1080},
      {960, 540, 1920, 1080}, {1282, 961, 1282, 961}, {2000, 1500, 2000, 1500},
  };
  const int xs[] = {0, 1, 2, 319, 320, 638, 639};
  const int ys[] = {0, 1, 239, 478, 479};
  for (const auto& s : sizes) {
    const Rect area = scaling::fitArea(s.outputW, s.outputH);
    for (const int x : xs) {
      for (const int y : ys) {
        const auto p =
            scaling::areaToWindow(x, y, s.windowW, s.windowH, s.outputW, s.outputH, area);
        const AreaPoint back = scaling::windowToArea(p.x, p.y, s.windowW, s.windowH, s.outputW,
                                                     s.outputH, area, false);
        EXPECT_EQ(back, (AreaPoint{true, x, y})) << x << "," << y << " in " << s.windowW;
      }
    }
  }
}

}  // namespace
