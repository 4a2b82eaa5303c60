// The screen's pages as its files draw on them: the work page, colours as stored, runs of
// pixels, and the guard of the shown page. Shared by screen.cpp and screen_shapes.cpp only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "edition.h"
#include "fill.h"

// A colour value as a page stores it.
Pixel storedColour(std::int32_t colour);
// The page drawn on.
Pixel* workPixels();
// Drawing on the shown page (the level and end screens) would race the presenter's copy of it,
// so each primitive there holds the page lock, and tells the presenter the page has changed.
// Frames drawn on the hidden page never wait.
std::unique_lock<std::mutex> guardShownPage();
// Fills x from a to b on row y, both ends included, cut to the page.
inline void fillRun(std::int64_t y, std::int64_t a, std::int64_t b, Pixel colour) {
  if (y < 0 || y >= kAreaHeight) return;
  a = std::max<std::int64_t>(a, 0);
  b = std::min<std::int64_t>(b, kAreaWidth - 1);
  if (a > b) return;
  fillPixels(workPixels() + y * kPageStride + a, static_cast<std::size_t>(b - a + 1), colour);
}
