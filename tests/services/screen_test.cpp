// Discs, boxes and clipping on the work page, pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "fake_window.h"
#include "page_reading.h"
#include "screen.h"
#include "window_state.h"

namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeReset();
    openScreen(640, 480, kDepth, 2, 0, 0);
  }
  static int countColour(Pixel colour) { return ::countColour(0, colour); }
  // How far the disc reaches from the centre column towards `side` (-1 left, +1 right) on
  // each row from the centre row towards `vertical` (-1 up, +1 down).
  static std::vector<int> reach(int cx, int cy, int r, Pixel colour, int vertical, int side) {
    std::vector<int> out;
    for (int d = 0; d <= r; ++d) {
      int w = -1;
      while (w + 1 <= r && pixelAt(0, cx + side * (w + 1), cy + vertical * d) == colour) ++w;
      out.push_back(w);
    }
    return out;
  }
  using Points = std::vector<std::pair<int, int>>;
  // Every pixel of the page in that colour, row by row.
  static Points lit(int page, Pixel colour) {
    Points out;
    for (int y = 0; y < kAreaHeight; ++y)
      for (int x = 0; x < kAreaWidth; ++x)
        if (pixelAt(page, x, y) == colour) out.emplace_back(y, x);
    return out;
  }
  // Pixels of colour `colour` that differ from "exactly the rectangle x1..x2, y1..y2".
  static int rectMismatches(Pixel colour, int x1, int y1, int x2, int y2) {
    int bad = 0;
    for (int y = 0; y < kAreaHeight; ++y)
      for (int x = 0; x < kAreaWidth; ++x) {
        const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
        bad += (pixelAt(0, x, y) == colour) != inside;
      }
    return bad;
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
    EXPECT_EQ(countColour(9), c.pixels) << "radius " << c.radius;
    for (const int vertical : {-1, 1}) {
      for (const int side : {-1, 1}) {
        EXPECT_EQ(reach(320, 240, c.radius, 9, vertical, side), c.reach)
            << "radius " << c.radius << ", rows " << (vertical < 0 ? "above" : "below")
            << ", reaching " << (side < 0 ? "left" : "right");
      }
    }
  }
}

// The disc rule as written, step by step, each row filled as often as the rule fills it, on a
// page of the test's own, clipped run by run.
std::vector<Pixel> ruleDisc(std::int64_t cx, std::int64_t cy, std::int64_t r, Pixel colour) {
  std::vector<Pixel> page(kPagePixels, 0);
  auto fillRow = [&](std::int64_t y, std::int64_t a, std::int64_t b) {
    if (y < 0 || y >= kAreaHeight) return;
    for (std::int64_t x = std::max<std::int64_t>(a, 0); x <= std::min<std::int64_t>(b, 639); ++x)
      page[static_cast<std::size_t>(y * kPageStride + x)] = colour;
  };
  std::int64_t left = cx - r, right = cx + r;
  fillRow(cy, left, right);
  if (r == 0) return page;
  std::int64_t up = cy, down = cy, sum = 0, step = 2 * r * r, slope = 2 * r * r * r;
  std::int64_t error = r * r * r, n = r;
  while (n > 0) {
    bool skip = false;
    if (error > 0) {
      ++down;
      --up;
      sum += step;
      error -= sum;
      skip = error > 0;
    }
    if (!skip) {
      ++left;
      --right;
      --n;
      slope -= step;
      error += slope;
    }
    fillRow(down, left, right);
    fillRow(up, left, right);
  }
  return page;
}

std::vector<Pixel> workPageCopy() {
  const Pixel* p = pageBuffer(workPageIndex());
  return std::vector<Pixel>(p, p + kPagePixels);
}

// Discs come from a table of the rule's runs up to radius 127, and from the rule itself beyond:
// both against the rule as written, whole and cut at every edge.
TEST_F(ScreenTest, DiscsAreTheRuleAtEveryRadiusWholeAndClipped) {
  const int centres[][2] = {{320, 240}, {0, 0},     {-1, -1},    {639, 479}, {5, 470},
                            {630, 3},   {320, -60}, {-100, 240}, {700, 200}};
  std::vector<int> radii;
  for (int r = 0; r <= 127; ++r) radii.push_back(r);
  radii.insert(radii.end(), {128, 200, 333});
  for (const auto& c : centres) {
    for (const int r : radii) {
      clearWorkPage();
      fillCircle(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(r), 9);
      ASSERT_TRUE(workPageCopy() == ruleDisc(c[0], c[1], r, 9))
          << "centre " << c[0] << "," << c[1] << " radius " << r;
    }
  }
}

// A disc that reaches a page edge exactly is drawn whole without clipping; one a pixel further
// is cut there. Neither writes past the edge: beyond the last column lies the next row's first,
// beyond the last row the other page, and the first row on page 1 follows page 0's last.
TEST_F(ScreenTest, DiscsAtEveryPageEdgeStopThere) {
  struct EdgeCase {
    const char* edge;
    int cx, cy, page;
  };
  for (const int r : {1, 6, 10, 127}) {
    const EdgeCase cases[] = {
        {"right, touching", kAreaWidth - 1 - r, 240, 0},
        {"right, one over", kAreaWidth - r, 240, 0},
        {"left, touching", r, 240, 0},
        {"left, one over", r - 1, 240, 0},
        {"bottom, touching", 320, kAreaHeight - 1 - r, 0},
        {"bottom, one over", 320, kAreaHeight - r, 0},
        {"top, touching", 320, r, 1},
        {"top, one over", 320, r - 1, 1},
    };
    for (const EdgeCase& c : cases) {
      for (const int page : {1 - c.page, c.page}) {
        setPages(page, page);
        clearWorkPage();
      }
      fillCircle(static_cast<float>(c.cx), static_cast<float>(c.cy), static_cast<float>(r), 9);
      ASSERT_TRUE(workPageCopy() == ruleDisc(c.cx, c.cy, r, 9)) << c.edge << ", radius " << r;
      ASSERT_TRUE(lit(1 - c.page, 9).empty()) << c.edge << ", radius " << r;
    }
  }
  // The first of them by name: at x = 630 a disc of radius 10 ends at the last column, and the
  // next row starts black.
  setPages(0, 0);
  clearWorkPage();
  fillCircle(630, 240, 10, 9);
  EXPECT_EQ(pixelAt(0, 639, 240), 9u);
  EXPECT_EQ(pixelAt(0, 0, 241), 0u);
}

// The blast rings drawn at once against the same discs drawn one by one, over a field that is
// not blank, at centres whole and clipped and at every age of the rings; and discs that do not
// nest (growing, equal, beyond the table, negative, not whole), which are drawn one by one.
TEST_F(ScreenTest, NestedDiscsPaintWhatTheDiscsOneByOneDo) {
  auto ringColour = [](int r) { return kPaletteEdition ? 40 : 0xFF0000 + (240 - 2 * r) * 256; };
  std::vector<std::vector<NestedDisc>> sets;
  for (const int limit : {0, 10, 60, 110, 120}) {
    std::vector<NestedDisc> rings;
    for (int r = 120; r >= limit; r -= 10) rings.push_back({static_cast<float>(r), ringColour(r)});
    sets.push_back(rings);
  }
  sets.push_back({{120, 40}, {110, 41}, {100, 41}, {90, 40}, {5, 7}});
  sets.push_back({{50, 1}, {80, 2}});
  sets.push_back({{60, 1}, {60, 2}, {0, 3}});
  sets.push_back({{300, 1}, {100, 2}});
  sets.push_back({{30, 1}, {-3, 2}, {10, 3}});
  sets.push_back({{20.5f, 1}, {10.4f, 2}});
  sets.push_back({});
  const float centres[][2] = {{320, 240}, {0, 0}, {-1, -1}, {639, 479}, {100, 470}, {700, 100}};
  for (const auto& c : centres) {
    for (const auto& set : sets) {
      auto field = [] {
        clearWorkPage();
        fillBox(0, 0, 639, 479, 3);
        for (int i = 0; i < 40; ++i) fillCircle(i * 16.0f, i * 12.0f, 6, 5);
      };
      field();
      fillNestedDiscs(c[0], c[1], set);
      const std::vector<Pixel> together = workPageCopy();
      field();
      for (const NestedDisc& d : set) fillCircle(c[0], c[1], d.radius, d.colour);
      ASSERT_TRUE(together == workPageCopy())
          << "centre " << c[0] << "," << c[1] << ", " << set.size() << " discs, first radius "
          << (set.empty() ? -1 : set[0].radius);
    }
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

// The clipped disc is exactly the part of the whole disc that lies on the page: a run cut at
// one edge must not wrap onto the neighbouring row or spill anywhere else.
TEST_F(ScreenTest, ClippedDiscsKeepExactlyTheirOnPagePart) {
  struct Clip {
    int cx, cy, r;
  };
  const Clip cases[] = {
      {-1, -1, 10}, {639, 479, 10}, {639, 0, 6},    {0, 479, 5},   {0, 240, 10},   {639, 240, 10},
      {320, 0, 10}, {320, 479, 6},  {-10, 240, 10}, {320, -5, 10}, {649, 240, 10}, {320, 489, 10},
  };
  for (const auto& c : cases) {
    clearWorkPage();
    fillCircle(320, 240, static_cast<float>(c.r), 12);
    Points expected;
    for (const auto& [y, x] : lit(0, 12)) {
      const int px = x - 320 + c.cx, py = y - 240 + c.cy;
      if (px >= 0 && px < kAreaWidth && py >= 0 && py < kAreaHeight) expected.emplace_back(py, px);
    }
    std::sort(expected.begin(), expected.end());
    clearWorkPage();
    fillCircle(static_cast<float>(c.cx), static_cast<float>(c.cy), static_cast<float>(c.r), 12);
    EXPECT_EQ(lit(0, 12), expected) << "centre " << c.cx << "," << c.cy << " radius " << c.r;
    EXPECT_FALSE(expected.empty());
  }
  EXPECT_EQ(countColour(0), kPagePixels - static_cast<int>(lit(0, 12).size()));
  EXPECT_TRUE(lit(1, 12).empty()) << "the other page was written";
}

TEST_F(ScreenTest, DiscsWhollyOffThePageDrawNothing) {
  const float cases[][3] = {{-100, -100, 10}, {1000, 240, 10}, {320, 10000, 6}, {-11, 240, 10},
                            {650, 240, 10},   {320, -11, 10},  {320, 490, 10},  {-1e9f, 0, 5}};
  for (const auto& c : cases) {
    fillCircle(c[0], c[1], c[2], 12);
    EXPECT_EQ(countColour(12), 0) << "centre " << c[0] << "," << c[1];
  }
  EXPECT_TRUE(lit(1, 12).empty());
}

// A radius that rounds below zero leaves the disc's one run empty; the same below a half
// rounds to zero, one pixel.
TEST_F(ScreenTest, ANegativeRadiusDrawsNothing) {
  for (const float r : {-0.5f, -1.0f, -3.0f, -127.0f, -128.0f, -1e9f}) {
    fillCircle(320, 240, r, 12);
    EXPECT_EQ(countColour(12), 0) << "radius " << r;
  }
  fillCircle(320, 240, -0.4f, 12);
  EXPECT_EQ(lit(0, 12), (Points{{240, 320}}));
}

// Centres at the edge of what a 32-bit pixel holds.
TEST_F(ScreenTest, DiscsCentredAtTheEndsOfTheIntegersDrawNothing) {
  const float cases[][2] = {{2147483648.0f, 240},  {-2147483648.0f, 240}, {320, 2147483648.0f},
                            {320, -2147483648.0f}, {3e9f, 3e9f},          {-3e9f, -3e9f}};
  for (const auto& c : cases) {
    fillCircle(c[0], c[1], 10, 12);
    EXPECT_EQ(countColour(12), 0) << "centre " << c[0] << "," << c[1];
  }
}

TEST_F(ScreenTest, AHugeDiscCoversTheWholePage) {
  for (const float r : {1000.0f, 1e9f}) {
    clearWorkPage();
    fillCircle(320, 240, r, 7);
    EXPECT_EQ(countColour(7), kPagePixels) << "radius " << r;
  }
}

struct BoxCase {
  float x1, y1, x2, y2;
  int left, top, right, bottom;  // the pixels expected; left > right for none
};

TEST_F(ScreenTest, BoxesCoverBothCornersRoundedHalfAwayFromZero) {
  const BoxCase cases[] = {
      {500, 0, 635.5f, 7, 500, 0, 636, 7},
      {635.5f, 7, 500, 0, 500, 0, 636, 7},  // corners the other way round
      {500, 7, 635.5f, 0, 500, 0, 636, 7},
      {500, 0, 5000, 7, 500, 0, 639, 7},
      {5000, 7, 500, 0, 500, 0, 639, 7},
      {-0.5f, 0, 0.5f, 0, 0, 0, 1, 0},  // -0.5 -> -1 (cut), 0.5 -> 1
      {2.4f, 2.4f, 2.4f, 2.4f, 2, 2, 2, 2},
      {2.5f, 3.5f, 2.5f, 3.5f, 3, 4, 3, 4},  // halves go up here, not to even
      {-1.5f, -1.5f, 1.49f, 1.49f, 0, 0, 1, 1},
      {-5000, -5000, 5000, 5000, 0, 0, 639, 479},
      {10, 470, 20, 1e9f, 10, 470, 20, 479},
  };
  for (const auto& c : cases) {
    clearWorkPage();
    fillBox(c.x1, c.y1, c.x2, c.y2, 44);
    EXPECT_EQ(rectMismatches(44, c.left, c.top, c.right, c.bottom), 0)
        << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
  clearWorkPage();
  fillBox(500, 0, 635.5f, 7, 44);
  EXPECT_EQ(countColour(44), 8 * 137);
}

TEST_F(ScreenTest, BoxesWhollyOffThePageDrawNothing) {
  const float cases[][4] = {
      {-10, -10, -1, -1},           {640, 0, 700, 10},      {0, 480, 10, 500},
      {-5000, -5000, -4000, -4000}, {-0.5f, 5, -0.6f, 9},   {639.5f, 0, 700, 479},
      {0, -1e9f, 639, -1},          {0, 479.5f, 639, 1e9f},
  };
  for (const auto& c : cases) {
    fillBox(c[0], c[1], c[2], c[3], 44);
    EXPECT_EQ(countColour(44), 0) << c[0] << "," << c[1] << " - " << c[2] << "," << c[3];
  }
  EXPECT_TRUE(lit(1, 44).empty());
}

// Colour values of the palette edition count only by their low 8 bits; the true-colour edition
// stores them as they are, the unused top byte included.
TEST_F(ScreenTest, ColourValuesAreStoredAsTheEditionReadsThem) {
  struct ColourCase {
    std::int32_t given;
    std::uint32_t stored;
  };
  std::vector<ColourCase> cases;
  if constexpr (kPaletteEdition) {
    cases = {{296, 40}, {40, 40}, {-1, 255}, {0x12345678, 0x78}};
  } else {
    cases = {{296, 296}, {0xFF0000, 0xFF0000}, {-1, 0xFFFFFFFFu}, {0x12345678, 0x12345678}};
  }
  for (const auto& c : cases) {
    clearWorkPage();
    fillCircle(100, 100, 5, c.given);
    fillBox(200, 200, 209, 209, c.given);
    EXPECT_EQ(static_cast<std::uint32_t>(pixelAt(0, 100, 100)), c.stored) << c.given;
    EXPECT_EQ(countColour(static_cast<Pixel>(c.stored)), 89 + 100) << c.given;
  }
}

}  // namespace
