// Fitting the 640 x 480 drawing area into the window, the sharp scale's whole multiple, and the
// pointer mapping between window points and drawing-area pixels. Pure; used by the SDL window,
// its presenter and their tests.
#pragma once

#include <algorithm>
#include <cstdint>

#include "area.h"

namespace scaling {

// Where the drawing area lies in the output, in output pixels.
struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Rect&) const = default;
};

struct AreaPoint {
  bool inside = false;
  int x = -1;  // drawing-area pixels while inside, else -1
  int y = -1;
  bool operator==(const AreaPoint&) const = default;
};

// Rounds towards minus infinity, so points left of or above the area never map onto column 0.
inline std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The window's first size: the largest whole multiple of 640 x 480 within 80 % of the usable
// desktop, and never below 1.
inline int initialScale(int usableWidth, int usableHeight) {
  const std::int64_t across = std::int64_t{usableWidth} * 4 / (5 * kAreaWidth);
  const std::int64_t down = std::int64_t{usableHeight} * 4 / (5 * kAreaHeight);
  return static_cast<int>(std::clamp<std::int64_t>(std::min(across, down), 1, 64));
}

// The drawing area in an output of this many pixels: the largest 4:3 size that fits, in
// steps of 4 x 3 so both sides stay whole, centred; the odd pixel of a bar goes right and down.
inline Rect fitArea(int outputWidth, int outputHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return {};
  const int unit = std::min(outputWidth / 4, outputHeight / 3);
  if (unit == 0) return {};
  const int w = 4 * unit;
  const int h = 3 * unit;
  return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

// The whole multiple of the page that a sharp scale draws by nearest neighbour before it
// scales linearly down to the area: the smallest one at least as large as the area, so each
// pixel edge blurs over one output pixel at most. 0 when the area is itself a whole multiple
// and nearest neighbour alone gives square pixels.
inline int sharpScale(const Rect& area) {
  if (area.w <= 0 || area.h <= 0 || area.w % kAreaWidth == 0) return 0;
  return area.w / kAreaWidth + 1;
}

// A pointer position in window points to a drawing-area pixel. Window points and output pixels
// differ on high-density displays; the mapping runs through both in one exact step, so at a
// scale such as 1.5 no point is rounded twice. Full screen clamps onto the area, so the bars
// read as its edge; otherwise the bars are outside.
inline AreaPoint windowToArea(int pointX, int pointY, int windowWidth, int windowHeight,
                              int outputWidth, int outputHeight, const Rect& area,
                              bool clampToArea) {
  if (windowWidth <= 0 || windowHeight <= 0 || area.w <= 0 || area.h <= 0) return {};
  const auto axis = [](std::int64_t point, std::int64_t window, std::int64_t output,
                       std::int64_t areaStart, std::int64_t areaSize, std::int64_t page) {
    return floorDiv((point * output - areaStart * window) * page, window * areaSize);
  };
  std::int64_t x = axis(pointX, windowWidth, outputWidth, area.x, area.w, kAreaWidth);
  std::int64_t y = axis(pointY, windowHeight, outputHeight, area.y, area.h, kAreaHeight);
  if (clampToArea) {
    x = std::clamp<std::int64_t>(x, 0, kAreaWidth - 1);
    y = std::clamp<std::int64_t>(y, 0, kAreaHeight - 1);
  } else if (x < 0 || x >= kAreaWidth || y < 0 || y >= kAreaHeight) {
    return {};
  }
  return {true, static_cast<int>(x), static_cast<int>(y)};
}

struct WindowPoint {
  int x = 0;
  int y = 0;
  bool operator==(const WindowPoint&) const = default;
};

inline std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
  return -floorDiv(-a, b);
}

// The window point in the middle of those that windowToArea reads as this drawing-area pixel,
// where a warp puts the pointer so the game reads that pixel back. Where no point reads as it
// (an area smaller than the page), the point its left and top edge lie in.
inline WindowPoint areaToWindow(int x, int y, int windowWidth, int windowHeight, int outputWidth,
                                int outputHeight, const Rect& area) {
  if (outputWidth <= 0 || outputHeight <= 0 || area.w <= 0 || area.h <= 0) return {};
  // The points p that read as the pixel: pixel <= (p * output - start * window) * page /
  // (window * size) < pixel + 1.
  const auto middle = [](std::int64_t pixel, std::int64_t areaStart, std::int64_t areaSize,
                         std::int64_t pageSize, std::int64_t window, std::int64_t output) {
    const std::int64_t over = pageSize * output;
    const std::int64_t edge = window * (pixel * areaSize + areaStart * pageSize);
    const std::int64_t lo = ceilDiv(edge, over);
    const std::int64_t hi = ceilDiv(edge + window * areaSize, over) - 1;
    return static_cast<int>(hi < lo ? floorDiv(edge, over) : (lo + hi + 1) / 2);
  };
  return {middle(std::clamp(x, 0, kAreaWidth - 1), area.x, area.w, kAreaWidth, windowWidth,
                 outputWidth),
          middle(std::clamp(y, 0, kAreaHeight - 1), area.y, area.h, kAreaHeight, windowHeight,
                 outputHeight)};
}

}  // namespace scaling
