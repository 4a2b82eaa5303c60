// Screen and text services over two in-memory pages; the window backend shows the visible one.
#include "screen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "disc_table.h"
#include "fill.h"
#include "font.h"
#include "numeric.h"
#include "palette.h"
#include "window.h"
#include "window_state.h"

namespace {

// The screen's own state, the game thread's alone: the page drawn on and the page shown (the
// window learns of them through the page stamp), the text cursor and the colours. Reset by
// openScreen.
struct ScreenState {
  int workPage = 0;
  int shownPage = 0;
  Pixel foreground = kPaletteEdition ? 15 : static_cast<Pixel>(0xFFFFFFFFu);
  Pixel background = 0;
  int row = 1;
  int column = 1;
};
// Before the first openScreen every colour is 0.
ScreenState screen{.foreground = 0};

Pixel storedColour(std::int32_t colour) {
  if constexpr (kPaletteEdition) {
    return static_cast<Pixel>(colour & 255);
  } else {
    return static_cast<Pixel>(colour);
  }
}

Pixel* work() {
  return pageBuffer(screen.workPage);
}

// Drawing on the shown page (the level and end screens) would race the presenter's copy of it,
// so each primitive there holds the page lock, and tells the presenter the page has changed.
// Frames drawn on the hidden page never wait.
std::unique_lock<std::mutex> guardShownPage() {
  std::unique_lock lock(pageLock(), std::defer_lock);
  if (screen.workPage == screen.shownPage) {
    lock.lock();
    ++pageStamp().changes;
    windowPageChanged();
  }
  return lock;
}

// Fills x from a to b on row y, both ends included, cut to the page.
void fillRun(std::int64_t y, std::int64_t a, std::int64_t b, Pixel colour) {
  if (y < 0 || y >= kAreaHeight) return;
  a = std::max<std::int64_t>(a, 0);
  b = std::min<std::int64_t>(b, kAreaWidth - 1);
  if (a > b) return;
  fillPixels(work() + y * kPageStride + a, static_cast<std::size_t>(b - a + 1), colour);
}

// A drawing coordinate as a pixel: whole numbers, all the game passes, need no rounding call.
std::int64_t pixelOf(float v) {
  if (v > -2147483648.0f && v < 2147483648.0f) {
    const auto whole = static_cast<std::int32_t>(v);
    if (static_cast<float>(whole) == v) return whole;
  }
  return roundAwayToInt32(v);
}

// A disc of the table, each row one run; a disc clear of the edges skips the clipping.
void fillTableDisc(std::int64_t cx, std::int64_t cy, int r, Pixel c) {
  const std::uint8_t* w = kDiscs.halfWidth[r];
  const int rows = kDiscs.rows[r];
  if (cx - r >= 0 && cx + r < kAreaWidth && cy - r >= 0 && cy + r < kAreaHeight) {
    Pixel* centre = work() + cy * kPageStride + cx;
    fillPixels(centre - w[0], 2 * std::size_t{w[0]} + 1, c);
    for (int dy = 1; dy < rows; ++dy) {
      const std::size_t n = 2 * std::size_t{w[dy]} + 1;
      fillPixels(centre + dy * kPageStride - w[dy], n, c);
      fillPixels(centre - dy * kPageStride - w[dy], n, c);
    }
    return;
  }
  fillRun(cy, cx - w[0], cx + w[0], c);
  for (int dy = 1; dy < rows; ++dy) {
    fillRun(cy + dy, cx - w[dy], cx + w[dy], c);
    fillRun(cy - dy, cx - w[dy], cx + w[dy], c);
  }
}

// The band of row dy between half-widths inner (exclusive; -1 for none) and outer, both sides.
void fillBand(std::int64_t cx, std::int64_t y, std::int64_t inner, std::int64_t outer, Pixel c) {
  if (inner < 0) {
    fillRun(y, cx - outer, cx + outer, c);
  } else if (outer > inner) {
    fillRun(y, cx - outer, cx - inner - 1, c);
    fillRun(y, cx + inner + 1, cx + outer, c);
  }
}

void scrollUp() {
  constexpr int kTextRowPixels = 8 * kPageStride;
  Pixel* page = work();
  std::memmove(page, page + kTextRowPixels, sizeof(Pixel) * (kPagePixels - kTextRowPixels));
  fillPixels(page + kPagePixels - kTextRowPixels, kTextRowPixels, screen.background);
}

void nextRow() {
  screen.column = 1;
  if (screen.row == kTextRows) {
    scrollUp();
  } else {
    ++screen.row;
  }
}

void paintCharacter(unsigned char c) {
  Pixel* cell = work() + (screen.row - 1) * 8 * kPageStride + (screen.column - 1) * 8;
  for (int y = 0; y < 8; ++y) {
    const unsigned bits = kFont8x8[c][y];
    Pixel* p = cell + y * kPageStride;
    for (int x = 0; x < 8; ++x) {
      p[x] = (bits & (0x80u >> x)) ? screen.foreground : screen.background;
    }
  }
}

}  // namespace

bool openScreen(int width, int height, int depth, int pageCount, int, int) {
  (void)width, (void)height, (void)pageCount;  // the game always asks for 640 x 480, 2 pages
  {
    std::lock_guard lock(pageLock());
    std::memset(pageBuffer(0), 0, sizeof(Pixel) * kPagePixels);
    std::memset(pageBuffer(1), 0, sizeof(Pixel) * kPagePixels);
    pageStamp() = PageStamp{0, false, pageStamp().changes + 1, inputCount()};
    std::uint32_t* paletteArgb = paletteTable();
    for (int i = 0; i < 256; ++i) {
      paletteArgb[i] = 0xFF000000u | scalePaletteComponent(kDefaultPalette[i][0]) << 16 |
                       scalePaletteComponent(kDefaultPalette[i][1]) << 8 |
                       scalePaletteComponent(kDefaultPalette[i][2]);
    }
  }
  screen = ScreenState{};
  return windowOpen(depth);
}

void setPages(int newWorkPage, int newVisiblePage) {
  if (newWorkPage < 0 || newWorkPage > 1 || newVisiblePage < 0 || newVisiblePage > 1) return;
  std::lock_guard lock(pageLock());
  PageStamp& stamp = pageStamp();
  const int shownBefore = screen.shownPage;
  screen.workPage = newWorkPage;
  screen.shownPage = newVisiblePage;
  stamp.visible = screen.shownPage;
  stamp.flipping = screen.workPage != screen.shownPage;
  markFrameStart(screen.workPage);
  if (stamp.visible != shownBefore) {
    ++stamp.changes;
    windowPageChanged();
  }
}

void clearWorkPage() {
  const auto guard = guardShownPage();
  fillPixels(work(), kPagePixels, screen.background);
  screen.row = 1;
  screen.column = 1;
}

void setColour(std::int32_t newForeground, std::int32_t newBackground) {
  if (newForeground >= 0) screen.foreground = storedColour(newForeground);
  if (newBackground >= 0) screen.background = storedColour(newBackground);
}

void moveCursor(int newRow, int newColumn) {
  if (newRow < 1 || newRow > kTextRows || newColumn < 1 || newColumn > kTextColumns) return;
  screen.row = newRow;
  screen.column = newColumn;
}

void printText(std::string_view text, bool lineBreak) {
  const auto guard = guardShownPage();
  for (const char c : text) {
    paintCharacter(static_cast<unsigned char>(c));
    if (screen.column == kTextColumns) {
      nextRow();
    } else {
      ++screen.column;
    }
  }
  if (lineBreak) nextRow();
}

void printNumber(std::int32_t value, bool lineBreak) {
  char text[16];
  const int length = std::snprintf(text, sizeof text, "% d", value);
  printText(std::string_view(text, static_cast<std::size_t>(length)), lineBreak);
}

void fillCircle(float x, float y, float radius, std::int32_t colour) {
  const auto guard = guardShownPage();
  const Pixel c = storedColour(colour);
  const std::int64_t cx = pixelOf(x);
  const std::int64_t cy = pixelOf(y);
  // Past this a disc covers any page it touches; the bound keeps the cubes in 64 bits.
  const std::int64_t r = std::min<std::int64_t>(pixelOf(radius), 1 << 20);
  if (r < 0) return;  // its one run is empty
  if (r <= kTableRadius) {
    fillTableDisc(cx, cy, static_cast<int>(r), c);
    return;
  }
  discRows(r, [&](std::int64_t dy, std::int64_t w) {
    fillRun(cy + dy, cx - w, cx + w, c);
    if (dy > 0) fillRun(cy - dy, cx - w, cx + w, c);
  });
}

void fillNestedDiscs(float x, float y, std::span<const NestedDisc> discs) {
  // Where each disc lies inside the one before, a pixel shows the colour of the innermost disc
  // over it: each row is drawn as the bands between consecutive discs, and bands of one colour
  // as one. Anything else is drawn disc by disc.
  int radii[kMostNestedDiscs];
  bool nested = !discs.empty() && discs.size() <= kMostNestedDiscs;
  for (std::size_t i = 0; nested && i < discs.size(); ++i) {
    const std::int64_t r = pixelOf(discs[i].radius);
    nested = r >= 0 && r <= kTableRadius &&
             (i == 0 || (r <= radii[i - 1] && r >= kDiscs.nestedDownTo[radii[i - 1]]));
    radii[i] = static_cast<int>(r);
  }
  if (!nested) {
    for (const NestedDisc& d : discs) fillCircle(x, y, d.radius, d.colour);
    return;
  }
  const auto guard = guardShownPage();
  const std::int64_t cx = pixelOf(x);
  const std::int64_t cy = pixelOf(y);
  Pixel colours[kMostNestedDiscs];
  for (std::size_t i = 0; i < discs.size(); ++i) colours[i] = storedColour(discs[i].colour);
  auto count = static_cast<int>(discs.size());  // the discs that reach row dy
  for (int dy = 0; dy < kDiscs.rows[radii[0]]; ++dy) {
    while (kDiscs.rows[radii[count - 1]] <= dy) --count;
    std::int64_t inner = -1;
    std::int64_t outer = kDiscs.halfWidth[radii[count - 1]][dy];
    Pixel c = colours[count - 1];
    auto band = [&] {
      fillBand(cx, cy + dy, inner, outer, c);
      if (dy > 0) fillBand(cx, cy - dy, inner, outer, c);
    };
    for (int i = count - 2; i >= 0; --i) {
      if (colours[i] != c) {
        band();
        inner = outer;
        c = colours[i];
      }
      outer = kDiscs.halfWidth[radii[i]][dy];
    }
    band();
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
  top = std::max<std::int64_t>(top, 0);
  bottom = std::min<std::int64_t>(bottom, kAreaHeight - 1);
  for (std::int64_t y = top; y <= bottom; ++y) fillRun(y, left, right, c);
}

int cursorRow() {
  return screen.row;
}
int cursorColumn() {
  return screen.column;
}
int workPageIndex() {
  return screen.workPage;
}
std::int32_t foregroundColour() {
  return static_cast<std::int32_t>(screen.foreground);
}

Pixel pixelAt(int page, int x, int y) {
  if (page < 0 || page > 1 || x < 0 || x >= kAreaWidth || y < 0 || y >= kAreaHeight) return 0;
  return pageBuffer(page)[y * kPageStride + x];
}
