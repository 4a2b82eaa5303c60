// The change finder (page_changes.h): pages that differ in one pixel, one row, everywhere and
// nowhere, in both pixel sizes, how the changed tiles join into rectangles, and how those
// shrink to the pixels that differ.
#include "page_changes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using scaling::Rect;

template <typename P>
struct Pages {
  std::vector<P> shown = std::vector<P>(640 * 480);
  std::vector<P> next = std::vector<P>(640 * 480);
  Pages() {
    for (std::size_t i = 0; i < shown.size(); ++i) {
      shown[i] = static_cast<P>(i * 2654435761u >> 7);
      next[i] = shown[i];
    }
  }
  void change(int x, int y, P by = 1) { next[static_cast<std::size_t>(y) * 640 + x] ^= by; }
  std::vector<Rect> found() {
    std::vector<Rect> out = {{1, 2, 3, 4}};  // what was there before is dropped
    changes::find(shown.data(), next.data(), out);
    return out;
  }
  std::vector<Rect> tightened() {
    std::vector<Rect> out = found();
    changes::tighten(shown.data(), next.data(), out);
    return out;
  }
};

template <typename P>
void checkOneOfEach() {
  {
    Pages<P> p;
    EXPECT_EQ(p.found(), std::vector<Rect>{}) << "nothing changed";
  }
  struct Pixel {
    int x, y;
    Rect tile;
  };
  // The corners and edges of tiles and of the page; the words of the compare split nowhere.
  const Pixel pixels[] = {{100, 50, {96, 48, 16, 16}},    {0, 0, {0, 0, 16, 16}},
                          {639, 479, {624, 464, 16, 16}}, {15, 15, {0, 0, 16, 16}},
                          {16, 16, {16, 16, 16, 16}},     {639, 0, {624, 0, 16, 16}},
                          {7, 300, {0, 288, 16, 16}},     {8, 301, {0, 288, 16, 16}}};
  for (const Pixel& px : pixels) {
    Pages<P> p;
    p.change(px.x, px.y);
    EXPECT_EQ(p.found(), std::vector<Rect>{px.tile}) << "one pixel at " << px.x << ", " << px.y;
  }
  {
    // A true-colour pixel that differs in its top byte alone differs too: the compare must not
    // skip bytes.
    Pages<P> p;
    p.change(333, 222, static_cast<P>(P{1} << (8 * sizeof(P) - 1)));
    EXPECT_EQ(p.found(), (std::vector<Rect>{{320, 208, 16, 16}})) << "the top bit";
  }
  {
    Pages<P> p;
    for (int x = 0; x < 640; ++x) p.change(x, 200);
    EXPECT_EQ(p.found(), (std::vector<Rect>{{0, 192, 640, 16}})) << "one row";
  }
  {
    Pages<P> p;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) p.change(x, y);
    }
    EXPECT_EQ(p.found(), (std::vector<Rect>{{0, 0, 640, 480}})) << "everything";
  }
  {
    Pages<P> p;
    // Every other pixel of the page: every tile, so still one rectangle.
    for (int y = 0; y < 480; y += 2) {
      for (int x = y % 4; x < 640; x += 4) p.change(x, y);
    }
    EXPECT_EQ(p.found(), (std::vector<Rect>{{0, 0, 640, 480}})) << "a sparse change everywhere";
  }
}

TEST(PageChanges, OnePixelOneRowEverythingAndNothingAtEightBits) {
  checkOneOfEach<std::uint8_t>();
}

TEST(PageChanges, OnePixelOneRowEverythingAndNothingAtThirtyTwoBits) {
  checkOneOfEach<std::uint32_t>();
}

TEST(PageChanges, TilesJoinAlongTheirRowAndDownWhereTheColumnsMatch) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> pixels;
    std::vector<Rect> rects;
  };
  const Case cases[] = {
      {"two tiles side by side", {{0, 0}, {20, 0}}, {{0, 0, 32, 16}}},
      {"two tiles one above the other", {{0, 0}, {0, 20}}, {{0, 0, 16, 32}}},
      {"an L: the wider run above, the narrower one a rectangle of its own",
       {{0, 0}, {20, 0}, {0, 20}},
       {{0, 0, 32, 16}, {0, 16, 16, 16}}},
      {"two discs apart in one tile row",
       {{40, 100}, {400, 100}},
       {{32, 96, 16, 16}, {400, 96, 16, 16}}},
      {"a gap of a tile row breaks a column",
       {{50, 10}, {50, 50}},
       {{48, 0, 16, 16}, {48, 48, 16, 16}}},
      {"a block of 3 x 3 tiles",
       {{100, 100},
        {140, 100},
        {120, 120},
        {100, 140},
        {140, 140},
        {120, 140},
        {100, 120},
        {140, 120},
        {120, 100}},
       {{96, 96, 48, 48}}},
      {"the HUD line and a disc",
       {{0, 3}, {300, 5}, {639, 7}, {200, 300}, {215, 315}},
       {{0, 0, 16, 16},
        {288, 0, 16, 16},
        {624, 0, 16, 16},
        {192, 288, 16, 16},
        {208, 304, 16, 16}}},
  };
  for (const Case& c : cases) {
    Pages<std::uint8_t> p;
    for (const auto& [x, y] : c.pixels) p.change(x, y);
    EXPECT_EQ(p.found(), c.rects) << c.what;
  }
}

template <typename P>
void checkTightened() {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> pixels;
    std::vector<Rect> rects;
  };
  const Case cases[] = {
      {"one pixel", {{100, 50}}, {{100, 50, 1, 1}}},
      {"the page's corners", {{0, 0}, {639, 479}}, {{0, 0, 1, 1}, {639, 479, 1, 1}}},
      {"two pixels of one tile: their box", {{3, 12}, {9, 4}}, {{3, 4, 7, 9}}},
      // Two tiles joined along their row: the box of both pixels, across the tiles' seam.
      {"a change across two tiles", {{14, 2}, {17, 5}}, {{14, 2, 4, 4}}},
      {"the L keeps two rectangles", {{0, 0}, {20, 0}, {0, 20}}, {{0, 0, 21, 1}, {0, 20, 1, 1}}},
      // Differences on the first and last rows of a tall rectangle, and a middle row alike.
      {"a column of tiles", {{50, 10}, {52, 30}, {49, 47}}, {{49, 10, 4, 38}}},
      {"the last column and row of a tile", {{15, 31}, {15, 16}}, {{15, 16, 1, 16}}},
  };
  for (const Case& c : cases) {
    Pages<P> p;
    for (const auto& [x, y] : c.pixels) p.change(x, y);
    EXPECT_EQ(p.tightened(), c.rects) << c.what;
  }
  {
    Pages<P> p;
    // A disc of radius 10 moved one pixel right: the crescents at its two sides.
    for (int y = -10; y <= 10; ++y) {
      for (int x = -11; x <= 11; ++x) {
        const bool before = x * x + y * y <= 100;
        const bool after = (x - 1) * (x - 1) + y * y <= 100;
        if (before != after) p.change(200 + x, 300 + y);
      }
    }
    EXPECT_EQ(p.tightened(), (std::vector<Rect>{{190, 290, 22, 21}})) << "a disc moved a pixel";
  }
  {
    Pages<P> p;
    p.change(333, 222, static_cast<P>(P{1} << (8 * sizeof(P) - 1)));
    EXPECT_EQ(p.tightened(), (std::vector<Rect>{{333, 222, 1, 1}})) << "the top bit alone";
  }
  {
    Pages<P> p;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) p.change(x, y);
    }
    EXPECT_EQ(p.tightened(), (std::vector<Rect>{{0, 0, 640, 480}})) << "everything";
  }
}

TEST(PageChanges, RectanglesShrinkToThePixelsThatDifferAtEightBits) {
  checkTightened<std::uint8_t>();
}

TEST(PageChanges, RectanglesShrinkToThePixelsThatDifferAtThirtyTwoBits) {
  checkTightened<std::uint32_t>();
}

}  // namespace
