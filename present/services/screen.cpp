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
#include "screen_pages.h"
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

void scrollUp() {
  constexpr int kTextRowPixels = 8 * kPageStride;
  Pixel* page = workPixels();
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
  Pixel* cell = workPixels() + (screen.row - 1) * 8 * kPageStride + (screen.column - 1) * 8;
  for (int y = 0; y < 8; ++y) {
    const unsigned bits = kFont8x8[c][y];
    Pixel* p = cell + y * kPageStride;
    for (int x = 0; x < 8; ++x) {
      p[x] = (bits & (0x80u >> x)) ? screen.foreground : screen.background;
    }
  }
}

}  // namespace

Pixel storedColour(std::int32_t colour) {
  if constexpr (kPaletteEdition) {
    return static_cast<Pixel>(colour & 255);
  } else {
    return static_cast<Pixel>(colour);
  }
}

Pixel* workPixels() {
  return pageBuffer(screen.workPage);
}

std::unique_lock<std::mutex> guardShownPage() {
  std::unique_lock lock(pageLock(), std::defer_lock);
  if (screen.workPage == screen.shownPage) {
    lock.lock();
    ++pageStamp().changes;
    windowPageChanged();
  }
  return lock;
}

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
  fillPixels(workPixels(), kPagePixels, screen.background);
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
