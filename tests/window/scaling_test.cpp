// Tests of the window scaling of the SDL window (scaling.h): the first window size, where the
// drawing area lies in the output, the sharp scale's multiple, and the pointer mapping over the
// area and the bars.
#include "scaling.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

TEST(FitArea, TheLargestFourThreeFitCentredWithTheOddPixelRightAndDown) {
  struct Row {
    int width, height;
    Rect area;
  };
  const Row rows[] = {
      {640, 480, {0, 0, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}},
      {1280, 720, {160, 0, 960, 720}},     // two bars of 160
      {1920, 1080, {240, 0, 1440, 1080}},  // a full screen
      {1366, 768, {171, 0, 1024, 768}},    // a laptop's full screen
      {1024, 768, {0, 0, 1024, 768}},      // 4:3 already: no bars
      {1000, 1000, {0, 125, 1000, 750}},
      {1279, 960, {1, 1, 1276, 957}},  // steps of 4 x 3: bars of 1 and 2 on either side
      {1281, 961, {0, 0, 1280, 960}},  // the odd pixel goes right and down
      {1283, 963, {1, 1, 1280, 960}},
      {3840, 2160, {480, 0, 2880, 2160}},
      {600, 400, {34, 0, 532, 399}},  // smaller than the page
      {320, 480, {0, 120, 320, 240}},
      {3, 3, {0, 0, 0, 0}},
      {0, 480, {0, 0, 0, 0}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(scaling::fitArea(r.width, r.height), r.area) << r.width << "x" << r.height;
  }
}

TEST(SharpScale, TheSmallestWholeMultipleAtLeastAsLargeUnlessTheAreaIsOne) {
  struct Row {
    int width, height, scale;
  };
  const Row rows[] = {
      {640, 480, 0},    // whole multiples: nearest neighbour alone
      {1280, 960, 0},   // 2x
      {1920, 1440, 0},  // 3x
      {2560, 1440, 0},  // 3x between bars
      {1283, 963, 0},   // 2x between bars
      {1280, 720, 2},   // 960 x 720
      {1000, 1000, 2},  // 1000 x 750
      {1366, 768, 2},   // 1024 x 768
      {1279, 960, 2},   // 1276 x 957, just below 2x
      {1300, 975, 3},   // 1300 x 975, just above 2x
      {1920, 1080, 3},  // 1440 x 1080
      {3840, 2160, 5},  // 2880 x 2160
      {600, 400, 1},    // 532 x 399: linear from the page itself
      {0, 0, 0},        // no area
  };
  for (const auto& r : rows) {
    EXPECT_EQ(scaling::sharpScale(scaling::fitArea(r.width, r.height)), r.scale)
        << r.width << "x" << r.height;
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
      // 1280 x 720: the area is 960 x 720 at (160, 0), 1.5 output pixels to an area pixel.
      {160, 0, 1280, 720, 1280, 720, false, {true, 0, 0}},
      {161, 1, 1280, 720, 1280, 720, false, {true, 0, 0}},
      {162, 2, 1280, 720, 1280, 720, false, {true, 1, 1}},
      {640, 360, 1280, 720, 1280, 720, false, {true, 320, 240}},
      {1119, 719, 1280, 720, 1280, 720, false, {true, 639, 479}},
      {159, 360, 1280, 720, 1280, 720, false, outside},
      {1120, 360, 1280, 720, 1280, 720, false, outside},
      {-3, 100, 1280, 720, 1280, 720, false, outside},  // dragged off the window
      // 1000 x 1000: 1000 x 750 at (0, 125), bars above and below.
      {0, 125, 1000, 1000, 1000, 1000, false, {true, 0, 0}},
      {500, 500, 1000, 1000, 1000, 1000, false, {true, 320, 240}},
      {999, 874, 1000, 1000, 1000, 1000, false, {true, 639, 479}},
      {0, 124, 1000, 1000, 1000, 1000, false, outside},
      {500, 875, 1000, 1000, 1000, 1000, false, outside},
      // A 1920 x 1080 window: 1440 x 1080 at (240, 0).
      {240, 540, 1920, 1080, 1920, 1080, false, {true, 0, 240}},
      {1679, 540, 1920, 1080, 1920, 1080, false, {true, 639, 240}},
      {239, 540, 1920, 1080, 1920, 1080, false, outside},
      {1680, 540, 1920, 1080, 1920, 1080, false, outside},
      // Full screen there: the bars and beyond read as the nearest edge pixel.
      {0, 0, 1920, 1080, 1920, 1080, true, {true, 0, 0}},
      {100, 500, 1920, 1080, 1920, 1080, true, {true, 0, 222}},
      {690, 540, 1920, 1080, 1920, 1080, true, {true, 200, 240}},
      {1680, 540, 1920, 1080, 1920, 1080, true, {true, 639, 240}},
      {1919, 1079, 1920, 1080, 1920, 1080, true, {true, 639, 479}},
      {170, 384, 1366, 768, 1366, 768, true, {true, 0, 240}},
      {1195, 767, 1366, 768, 1366, 768, true, {true, 639, 479}},
      // High density: 960 x 540 points over 1920 x 1080 pixels.
      {120, 0, 960, 540, 1920, 1080, false, {true, 0, 0}},
      {121, 1, 960, 540, 1920, 1080, false, {true, 0, 0}},
      {122, 2, 960, 540, 1920, 1080, false, {true, 1, 1}},
      {839, 539, 960, 540, 1920, 1080, false, {true, 639, 479}},
      {119, 0, 960, 540, 1920, 1080, false, outside},
      {840, 270, 960, 540, 1920, 1080, false, outside},
      // Shrunk into 600 x 400: 532 x 399 at (34, 0), one row of bar below.
      {34, 0, 600, 400, 600, 400, false, {true, 0, 0}},
      {565, 398, 600, 400, 600, 400, false, {true, 638, 478}},
      {33, 200, 600, 400, 600, 400, false, outside},
      {566, 200, 600, 400, 600, 400, false, outside},
      {300, 399, 600, 400, 600, 400, false, outside},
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

// On a high-density output the window's points are 1, 1.5 or 2 output pixels: a 640 x 480
// window shows the page at the output's own pixels, each point reads as its own game pixel, and
// the picture is a whole multiple only at whole scales.
TEST(WindowToArea, AWindowOfThePagesSizeAtScales1To2ReadsEachPointAsItsPixel) {
  struct Scale {
    int outputW, outputH;
    int sharp;  // sharpScale of the area
  };
  const Scale scales[] = {{640, 480, 0}, {960, 720, 2}, {1280, 960, 0}};
  for (const Scale& s : scales) {
    const Rect area = scaling::fitArea(s.outputW, s.outputH);
    EXPECT_EQ(area, (Rect{0, 0, s.outputW, s.outputH})) << s.outputW;
    EXPECT_EQ(scaling::sharpScale(area), s.sharp) << s.outputW;
    int wrong = 0;
    for (const bool fullScreen : {false, true}) {
      for (int y = 0; y < kAreaHeight; ++y) {
        for (int x = 0; x < kAreaWidth; ++x) {
          const AreaPoint at = scaling::windowToArea(x, y, kAreaWidth, kAreaHeight, s.outputW,
                                                     s.outputH, area, fullScreen);
          if (at != AreaPoint{true, x, y} && ++wrong <= 3) {
            ADD_FAILURE() << "point " << x << "," << y << " at " << s.outputW << "x" << s.outputH
                          << " reads as " << at.x << "," << at.y;
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0) << s.outputW << "x" << s.outputH;
  }
}

// The pointer warped to a pixel must read back as that pixel, or the game's setPointer would
// put the player's disc somewhere else. Every pixel of the page, at sizes on and off the whole
// multiples.
TEST(AreaToWindow, WarpReadsBackAsTheSamePixel) {
  struct Size {
    int windowW, windowH, outputW, outputH;
  };
  const Size sizes[] = {
      {640, 480, 640, 480},     {1024, 768, 1024, 768},  {1280, 720, 1280, 720},
      {1000, 1000, 1000, 1000}, {1366, 768, 1366, 768},  {1920, 1080, 1920, 1080},
      {960, 540, 1920, 1080},   {1282, 961, 1282, 961},  {1283, 963, 1283, 963},
      {2000, 1500, 2000, 1500}, {1280, 720, 2560, 1440}, {3840, 2160, 3840, 2160},
      {1280, 720, 1920, 1080},  {853, 480, 1280, 720},   {640, 480, 960, 720},
  };
  for (const auto& s : sizes) {
    const Rect area = scaling::fitArea(s.outputW, s.outputH);
    int wrong = 0;
    for (int y = 0; y < kAreaHeight; ++y) {
      for (int x = 0; x < kAreaWidth; ++x) {
        const auto p =
            scaling::areaToWindow(x, y, s.windowW, s.windowH, s.outputW, s.outputH, area);
        const AreaPoint back = scaling::windowToArea(p.x, p.y, s.windowW, s.windowH, s.outputW,
                                                     s.outputH, area, false);
        if (back != AreaPoint{true, x, y} && ++wrong <= 3) {
          ADD_FAILURE() << x << "," << y << " in " << s.windowW << "x" << s.windowH
                        << " reads back as " << back.x << "," << back.y;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << s.windowW << "x" << s.windowH;
  }
}

// Where the area is smaller than the page, some pixels have no window point of their own: the
// warp still lands on the area, on the pixel or a neighbour.
TEST(AreaToWindow, ShrunkAreaWarpsOntoThePixelOrItsNeighbour) {
  const Rect area = scaling::fitArea(600, 400);
  for (int y = 0; y < kAreaHeight; ++y) {
    for (int x = 0; x < kAreaWidth; ++x) {
      const auto p = scaling::areaToWindow(x, y, 600, 400, 600, 400, area);
      const AreaPoint back = scaling::windowToArea(p.x, p.y, 600, 400, 600, 400, area, false);
      ASSERT_TRUE(back.inside) << x << "," << y;
      ASSERT_TRUE(std::abs(back.x - x) <= 1 && std::abs(back.y - y) <= 1)
          << x << "," << y << " reads back as " << back.x << "," << back.y;
    }
  }
}

// Off the page the warp goes to the nearest edge pixel, as setPointer clamps.
TEST(AreaToWindow, OffThePageClampsToTheEdge) {
  const Rect area = scaling::fitArea(1280, 720);
  EXPECT_EQ(scaling::areaToWindow(-5, 900, 1280, 720, 1280, 720, area),
            scaling::areaToWindow(0, 479, 1280, 720, 1280, 720, area));
  EXPECT_EQ(scaling::areaToWindow(0, 0, 1280, 720, 1280, 720, area),
            (scaling::WindowPoint{161, 1}));
  EXPECT_EQ(scaling::areaToWindow(639, 479, 1280, 720, 1280, 720, area),
            (scaling::WindowPoint{1119, 719}));
}

}  // namespace
