// Fitting the 640 x 480 drawing area into the window and mapping the pointer between window
// points and drawing-area pixels. Pure; used by window_sdl.cpp and its tests.
#pragma once

#include <algorithm>
#include <cstdint>

namespace scaling {

inline constexpr int kAreaWidth = 640;
inline constexpr int kAreaHeight = 480;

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

// The drawing area in an output of this many pixels, centred: the largest whole multiple that
// fits, so pixels stay square and sharp; an output below 640 x 480 gets the largest 4:3 fit.
inline Rect fitArea(int outputWidth, int outputHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return {};
  const int whole = std::min(outputWidth / kAreaWidth, outputHeight / kAreaHeight);
  int w;
  int h;
  if (whole >= 1) {
    w = kAreaWidth * whole;
    h = kAreaHeight * whole;
  } else if (std::int64_t{outputWidth} * 3 <= std::int64_t{outputHeight} * 4) {
    w = outputWidth;
    h = outputWidth * 3 / 4;
  } else {
    h = outputHeight;
    w = outputHeight * 4 / 3;
  }
  return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

// A pointer position in window points to a drawing-area pixel. Window points become output
// pixels first (they differ on high-density displays). Full screen clamps onto the area, so
// the bars read as its edge; otherwise the bars are outside.
inline AreaPoint windowToArea(int pointX, int pointY, int windowWidth, int windowHeight,
                              int outputWidth, int outputHeight, const Rect& area,
                              bool clampToArea) {
  if (windowWidth <= 0 || windowHeight <= 0 || area.w <= 0 || area.h <= 0) return {};
  const std::int64_t outX = floorDiv(std::int64_t{pointX} * outputWidth, windowWidth);
  const std::int64_t outY = floorDiv(std::int64_t{pointY} * outputHeight, windowHeight);
  std::int64_t x = floorDiv((outX - area.x) * kAreaWidth, area.w);
  std::int64_t y = floorDiv((outY - area.y) * kAreaHeight, area.h);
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

// The window point over the middle of a drawing-area pixel, where a warp puts the pointer so
// that windowToArea reads that pixel back.
inline WindowPoint areaToWindow(int x, int y, int windowWidth, int windowHeight, int outputWidth,
                                int outputHeight, const Rect& area) {
  if (outputWidth <= 0 || outputHeight <= 0) return {};
  const std::int64_t ax = std::clamp(x, 0, kAreaWidth - 1);
  const std::int64_t ay = std::clamp(y, 0, kAreaHeight - 1);
  const std::int64_t outX = area.x + (2 * ax + 1) * area.w / (2 * kAreaWidth);
  const std::int64_t outY = area.y + (2 * ay + 1) * area.h / (2 * kAreaHeight);
  return {static_cast<int>(floorDiv(outX * windowWidth, outputWidth)),
          static_cast<int>(floorDiv(outY * windowHeight, outputHeight))};
}

}  // namespace scaling
