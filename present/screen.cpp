// Screen and text services over two in-memory pages; the window backend shows the visible one.
#include "screen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "fill.h"
#include "font.h"
#include "numeric.h"
#include "palette.h"
#include "platform.h"
#include "window.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 60;

alignas(64) Pixel pages[2][kPagePixels];
int workPage = 0;
int shownPage = 0;
std::mutex shownLock;
std::array<std::uint32_t, 256> paletteTable;

Pixel foreground = 0;
Pixel background = 0;
int row = 1;
int column = 1;

// The palette edition keeps the low eight bits, so 300 is stored as 44.
Pixel storedColour(std::int32_t colour) {
  if constexpr (kPaletteEdition) {
    return static_cast<Pixel>(colour & 255);
  } else {
    return static_cast<Pixel>(colour);
  }
}

Pixel* work() {
  return pages[workPage];
}

// Drawing on the shown page (the level and end screens) would race the presenter's copy of it,
// so each primitive there holds the page lock. Frames drawn on the hidden page never wait.
std::unique_lock<std::mutex> guardShownPage() {
  // The page numbers are read before the lock is taken, so setPages must be called from the thread
  // that draws. The caller has to keep the returned lock in a variable, or it is released at once.
  std::unique_lock lock(shownLock, std::defer_lock);
  if (workPage == shownPage) lock.lock();
  return lock;
}

// Fills x from a to b on row y, both ends included, cut to the page.
void fillRun(std::int64_t y, std::int64_t a, std::int64_t b, Pixel colour) {
  // A run from -5 to 3 is cut to 0 to 3, four pixels; one wholly off either side ends with a > b
  // and draws nothing.
  if (y < 0 || y >= kScreenHeight) return;
  a = std::max<std::int64_t>(a, 0);
  b = std::min<std::int64_t>(b, kScreenWidth - 1);
  if (a > b) return;
  fillPixels(work() + y * kScreenWidth + a, static_cast<std::size_t>(b - a + 1), colour);
}

void scrollUp() {
  constexpr int kTextRowPixels = 8 * kScreenWidth;
  Pixel* page = work();
  // Source and destination overlap, which memmove allows and memcpy does not.
  std::memmove(page, page + kTextRowPixels, sizeof(Pixel) * (kPagePixels - kTextRowPixels));
  fillPixels(page + kPagePixels - kTextRowPixels, kTextRowPixels, background);
}

void nextRow() {
  column = 1;
  if (row == kRows) {
    scrollUp();
  } else {
    ++row;
  }
}

// Cells count from 1, so row 2, column 52 starts at pixel 408, 8. There is no clipping: the cursor
// must stay within 80 by 60. Background pixels are written too, so new text replaces old.
void paintCharacter(unsigned char c) {
  Pixel* cell = work() + (row - 1) * 8 * kScreenWidth + (column - 1) * 8;
  for (int y = 0; y < 8; ++y) {
    const unsigned bits = kFont8x8[c][y];
    Pixel* p = cell + y * kScreenWidth;
    for (int x = 0; x < 8; ++x) p[x] = (bits & (0x80u >> x)) ? foreground : background;
  }
}

}  // namespace

bool openScreen(int width, int height, int depth, int pageCount, int, int) {
  (void)width, (void)height, (void)pageCount;  // the game always asks for 640 x 480, 2 pages
  {
    // The lock covers the pages and palette but ends with this block, so windowOpen runs without
    // it and a backend may take pageLock there.
    std::lock_guard lock(shownLock);
    std::memset(pages, 0, sizeof pages);
    workPage = 0;
    shownPage = 0;
    for (int i = 0; i < 256; ++i) {
      paletteTable[i] = 0xFF000000u | scalePaletteComponent(kDefaultPalette[i][0]) << 16 |
                        scalePaletteComponent(kDefaultPalette[i][1]) << 8 |
                        scalePaletteComponent(kDefaultPalette[i][2]);
    }
  }
  foreground = kPaletteEdition ? 15 : static_cast<Pixel>(0xFFFFFFFFu);
  background = 0;
  row = 1;
  column = 1;
  return windowOpen(depth);
}

void setPages(int newWorkPage, int newVisiblePage) {
  if (newWorkPage < 0 || newWorkPage > 1 || newVisiblePage < 0 || newVisiblePage > 1) return;
  std::lock_guard lock(shownLock);
  workPage = newWorkPage;
  shownPage = newVisiblePage;
}

void clearWorkPage() {
  const auto guard = guardShownPage();
  fillPixels(work(), kPagePixels, background);
  row = 1;
  column = 1;
}

void setColour(std::int32_t newForeground, std::int32_t newBackground) {
  // A negative colour means "leave as it is", which lets a caller change just one of the two.
  if (newForeground >= 0) foreground = storedColour(newForeground);
  if (newBackground >= 0) background = storedColour(newBackground);
}

void moveCursor(int newRow, int newColumn) {
  if (newRow < 1 || newRow > kRows || newColumn < 1 || newColumn > kColumns) return;
  row = newRow;
  column = newColumn;
}

void printText(std::string_view text, bool lineBreak) {
  const auto guard = guardShownPage();
  for (const char c : text) {
    paintCharacter(static_cast<unsigned char>(c));
    if (column == kColumns) {
      nextRow();
    } else {
      ++column;
    }
  }
  // Text ending exactly in column 80 has already moved down, so the break then leaves an empty
  // row.
  if (lineBreak) nextRow();
}

void printNumber(std::int32_t value, bool lineBreak) {
  char text[16];
  const int length = std::snprintf(text, sizeof text, "% d", value);
  // Takes no guard here because printText takes it, and a std::mutex must not be locked twice by
  // one thread.
  printText(std::string_view(text, static_cast<std::size_t>(length)), lineBreak);
}

// Walks outward from the centre row using integers only, moving down and up a row, narrowing the
// run, or both in each pass. Radius 3 gives half-widths 3, 3, 2 and 1 for rows 0 to 3 from the
// centre.
void fillCircle(float x, float y, float radius, std::int32_t colour) {
  const auto guard = guardShownPage();
  const Pixel c = storedColour(colour);
  const std::int64_t cx = roundAwayToInt32(x);
  const std::int64_t cy = roundAwayToInt32(y);
  // Past this a disc covers any page it touches; the bound keeps the cubes in 64 bits.
  const std::int64_t r = std::min<std::int64_t>(roundAwayToInt32(radius), 1 << 20);
  std::int64_t left = cx - r;
  std::int64_t right = cx + r;
  fillRun(cy, left, right, c);
  // Radius 0 has drawn its single pixel by now, and a negative radius nothing, since its run is
  // reversed.
  if (r <= 0) return;
  std::int64_t up = cy;
  std::int64_t down = cy;
  std::int64_t sum = 0;
  const std::int64_t step = 2 * r * r;
  // With r at most 2^20 this is at most 2^61.
  std::int64_t slope = 2 * r * r * r;
  std::int64_t error = r * r * r;
  std::int64_t n = r;
  // Runs only narrow as n falls, so the first fill of a row is its widest: fill each row once.
  std::int64_t filledDown = cy;
  while (n > 0) {
    bool narrow = true;
    if (error > 0) {
      ++down;
      --up;
      sum += step;
      error -= sum;
      // After a row step the run narrows only once the error is used up, so steep parts of the
      // edge keep their width.
      narrow = error <= 0;
    }
    if (narrow) {
      ++left;
      --right;
      --n;
      slope -= step;
      error += slope;
    }
    // Passes that only narrowed the run stay on a filled row and draw nothing.
    if (down != filledDown) {
      fillRun(down, left, right, c);
      fillRun(up, left, right, c);
      filledDown = down;
    }
  }
}

void fillBox(float x1, float y1, float x2, float y2, std::int32_t colour) {
  const auto guard = guardShownPage();
  std::int64_t left = roundAwayToInt32(x1);
  std::int64_t top = roundAwayToInt32(y1);
  std::int64_t right = roundAwayToInt32(x2);
  std::int64_t bottom = roundAwayToInt32(y2);
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  const Pixel c = storedColour(colour);
  // Rows are cut before the loop, so a box with huge coordinates costs at most 480 runs.
  top = std::max<std::int64_t>(top, 0);
  bottom = std::min<std::int64_t>(bottom, kScreenHeight - 1);
  for (std::int64_t y = top; y <= bottom; ++y) fillRun(y, left, right, c);
}

int cursorRow() {
  return row;
}
int cursorColumn() {
  return column;
}
int workPageIndex() {
  return workPage;
}
std::int32_t foregroundColour() {
  return static_cast<std::int32_t>(foreground);
}

// Outside the page the result is 0, which is also a valid pixel, so it cannot serve as an error
// sign.
Pixel pixelAt(int page, int x, int y) {
  if (page < 0 || page > 1 || x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return 0;
  return pages[page][y * kScreenWidth + x];
}

std::mutex& pageLock() {
  return shownLock;
}
// Takes no lock itself: a presenter must hold pageLock from this call until it has finished
// reading the page.
int visiblePage() {
  return shownPage;
}
const Pixel* pagePixels(int page) {
  // Keeps the index in range by using the low bit alone: 2 gives page 0 and 3 gives page 1.
  return pages[page & 1];
}
const std::uint32_t* paletteArgb() {
  return paletteTable.data();
}
