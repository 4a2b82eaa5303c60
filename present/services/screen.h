// Screen and text services: the game's only output. Two pages of 640 x 480 pixels in memory,
// text in 80 x 60 cells of the 8 x 8 font, filled discs and boxes, all clipped to the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "edition.h"

// The text grid: cells of 8 x 8 pixels covering the page.
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 60;

// Called once, before any other output; the game ignores the outcome.
bool openScreen(int width, int height, int depth, int pages, int flags, int refreshRate);
void setPages(int workPage, int visiblePage);
void clearWorkPage();
// Negative values leave that colour as it is.
void setColour(std::int32_t foreground, std::int32_t background);
// Row 1-60, column 1-80; anything else leaves the cursor where it is.
void moveCursor(int row, int column);
void printText(std::string_view text, bool lineBreak);
void printNumber(std::int32_t value, bool lineBreak);
void fillCircle(float x, float y, float radius, std::int32_t colour);
// Discs of one centre, each drawn over the ones before it: the pixels fillCircle gives for each
// in turn, but each written once where every disc lies inside the one before (the blast rings).
struct NestedDisc {
  float radius;
  std::int32_t colour;
};
inline constexpr std::size_t kMostNestedDiscs = 16;
void fillNestedDiscs(float x, float y, std::span<const NestedDisc> discs);
void fillBox(float x1, float y1, float x2, float y2, std::int32_t colour);

// For the drawing tests and the line editor: where the text cursor stands (row, column from 1),
// the pixel of a page, and the work page.
int cursorRow();
int cursorColumn();
int workPageIndex();
Pixel pixelAt(int page, int x, int y);
std::int32_t foregroundColour();
