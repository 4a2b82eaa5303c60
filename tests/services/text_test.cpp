// Text on the work page: opaque cells from the 8 x 8 font, the cursor, wrapping and scrolling,
// numbers, colours, and what clearing and page switching do (and do not) touch.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "fake_window.h"
#include "font.h"
#include "page_reading.h"
#include "screen.h"
#include "window_state.h"

namespace {

// Checks what printing, drawing and page calls leave behind by reading pixels, cells and the
// cursor back. SetUp resets the fake window and reopens a 640 x 480 screen before each test, so
// colours, cursor and page contents changed by one test don't reach the next. Tests place the
// cursor, print or draw, then compare a cell with its font glyph or look at single pixels at its
// edges. Text positions count from 1 (60 rows of 80 columns) while pixels count from 0, so cell
// (1, 1) covers x 0-7, y 0-7.
class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeReset();
    openScreen(640, 480, kDepth, 2, 0, 0);
  }
  static Pixel white() { return kPaletteEdition ? 15 : static_cast<Pixel>(0xFFFFFFFFu); }
  static void expectCursor(int row, int column) {
    EXPECT_EQ(cursorRow(), row);
    EXPECT_EQ(cursorColumn(), column);
  }
};

TEST_F(TextTest, StartsWhiteAtTheTopLeft) {
  expectCursor(1, 1);
  EXPECT_EQ(foregroundColour(), kPaletteEdition ? 15 : -1);  // -1: all 32 bits set
  printText("A", false);
  EXPECT_EQ(cellMismatches(0, 1, 1, 'A', white(), 0), 0);
}

// A blank paints its whole cell in the background: text hides what was drawn under it.
TEST_F(TextTest, CellsArePaintedOpaquely) {
  // The disc reaches past the text on both checked sides: eleven cells cover x 0-87, y 0-7, so
  // (90, 4) and (40, 8) lie just outside them but within 60 pixels of the centre.
  fillCircle(48, 4, 60, 40);
  setColour(32, -1);
  moveCursor(1, 1);
  printText("CHARGING   ", false);
  const std::string text = "CHARGING   ";
  // The three trailing blanks, columns 9-11, lie over the disc at x 64-87; a blank that merely
  // moved the cursor would leave colour 40 there and fail.
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(cellMismatches(0, 1, i + 1, static_cast<unsigned char>(text[i]), 32, 0), 0)
        << "cell " << i + 1;
  }
  EXPECT_EQ(pixelAt(0, 90, 4), 40) << "the disc right of the text stays";
  EXPECT_EQ(pixelAt(0, 40, 8), 40) << "the disc below the text stays";
}

TEST_F(TextTest, GlyphsFillTheirOwnCellOnly) {
  fillBox(0, 0, 639, 479, 9);
  // Unsigned, so that codes from 0x80 up stay positive when passed on as character numbers. 0x01
  // is expected to show its glyph, not to act as a control code.
  const unsigned char characters[] = {'A', 'g', '~', 0x01, 0xB2, 0xDB, 0xFF};
  int column = 13;
  for (const unsigned char c : characters) {
    moveCursor(7, column);
    printText(std::string(1, static_cast<char>(c)), false);
    EXPECT_EQ(cellMismatches(0, 7, column, c, white(), 0), 0) << "character " << int{c};
    // Every second column is skipped, so the fill between cells stays readable: x 104 below is the
    // first pixel of column 14, between the A in 13 and the g in 15.
    column += 2;
  }
  // The IBM font's own shapes: the A's apex and the full block.
  EXPECT_EQ(kFont8x8['A'][0], 0x30);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(kFont8x8[0xDB][y], 0xFF);
  // Around the cells the page keeps its fill: cell (7, 13) covers x 96-103, y 48-55.
  EXPECT_EQ(pixelAt(0, 95, 50), 9);
  EXPECT_EQ(pixelAt(0, 100, 47), 9);
  EXPECT_EQ(pixelAt(0, 100, 56), 9);
  EXPECT_EQ(pixelAt(0, 104, 50), 9);
}

TEST_F(TextTest, CursorFollowsTheTextAndTheLineBreak) {
  printText("abc", false);
  expectCursor(1, 4);
  printText("de", true);
  expectCursor(2, 1);
  EXPECT_EQ(textAt(0, 1, 1, 5), "abcde");
  // Empty text without a break leaves the cursor alone; with one, it still moves to the next row.
  printText("", false);
  expectCursor(2, 1);
  printText("", true);
  expectCursor(3, 1);
}

TEST_F(TextTest, TextWrapsAfterColumnEighty) {
  moveCursor(5, 79);
  printText("xyz", false);
  EXPECT_EQ(cellCharacter(0, 5, 79), 'x');
  EXPECT_EQ(cellCharacter(0, 5, 80), 'y');
  EXPECT_EQ(cellCharacter(0, 6, 1), 'z');
  expectCursor(6, 2);

  moveCursor(10, 1);
  std::string line;
  for (int i = 0; i < 200; ++i) line += static_cast<char>('a' + i % 26);
  // From (10, 1), 200 characters fill rows 10 and 11 with 80 each and put 40 on row 12, which
  // leaves the cursor at column 41. textAt has to read on across the row ends in the same way.
  printText(line, false);
  EXPECT_EQ(textAt(0, 10, 1, 200), line);
  expectCursor(12, 41);
}

TEST_F(TextTest, LeavingRowSixtyMovesThePageUpOneTextRow) {
  fillBox(100, 10, 100, 10, 9);  // on text row 2
  fillBox(50, 3, 50, 3, 9);      // on text row 1, scrolled away
  fillBox(0, 472, 639, 479, 9);  // the bottom text row
  moveCursor(60, 80);
  // Filling the last cell scrolls at once, without waiting for another character: Q is drawn on
  // row 60, then moves up with the page to row 59. Everything shifts by 8 pixels, so the mark at y
  // 10 arrives at y 2.
  printText("Q", false);
  expectCursor(60, 1);
  EXPECT_EQ(pixelAt(0, 100, 2), 9);
  EXPECT_EQ(pixelAt(0, 100, 10), 0);
  EXPECT_EQ(pixelAt(0, 50, 3), 0);
  EXPECT_EQ(cellMismatches(0, 59, 80, 'Q', white(), 0), 0);
  EXPECT_EQ(pixelAt(0, 0, 464), 9);  // the old bottom row, now row 59
  int freed = 0;
  for (int y = 472; y < 480; ++y)
    for (int x = 0; x < 640; ++x) freed += pixelAt(0, x, y) == 0;
  EXPECT_EQ(freed, 8 * 640);

  // R goes to (60, 1) and its break moves the page again, taking Q to row 58 and the top of the
  // bar from y 464 to 456.
  printText("R", true);  // a line break on row 60 scrolls too
  EXPECT_EQ(cellCharacter(0, 59, 1), 'R');
  EXPECT_EQ(cellCharacter(0, 58, 80), 'Q');
  EXPECT_EQ(pixelAt(0, 0, 456), 9);
  expectCursor(60, 1);
}

TEST_F(TextTest, TheFreedBottomRowTakesTheBackgroundColour) {
  fillBox(0, 0, 639, 479, 9);
  // The -1 keeps the foreground, so only the background changes. The fill of 9 differs from it,
  // which tells the freed row from the moved one.
  setColour(-1, 3);
  moveCursor(60, 1);
  printText("", true);
  EXPECT_EQ(pixelAt(0, 0, 472), 3);
  EXPECT_EQ(pixelAt(0, 639, 479), 3);
  EXPECT_EQ(pixelAt(0, 0, 471), 9);
}

TEST_F(TextTest, MovingTheCursorOffTheGridIsIgnored) {
  moveCursor(7, 9);
  // Several cases have just one coordinate off the grid. Starting from (7, 9) shows that the valid
  // half isn't applied either: {61, 1} must not move the cursor to column 1.
  const int cases[][2] = {{61, 1}, {1, 81}, {0, 1}, {1, 0}, {-1, -1}, {60, 81}, {61, 80}};
  for (const auto& c : cases) {
    moveCursor(c[0], c[1]);
    EXPECT_EQ(cursorRow(), 7) << c[0] << "," << c[1];
    EXPECT_EQ(cursorColumn(), 9) << c[0] << "," << c[1];
  }
  moveCursor(60, 80);
  expectCursor(60, 80);
  moveCursor(1, 1);
  expectCursor(1, 1);
}

TEST_F(TextTest, NumbersAreSpelledWithASignPlace) {
  struct NumberCase {
    std::int32_t value;
    std::string text;
  };
  // The smallest value has no positive counterpart in 32 bits, so spelling it by negating first
  // would overflow.
  const NumberCase cases[] = {
      {0, " 0"},
      {7, " 7"},
      {-3, "-3"},
      {-12, "-12"},
      {250, " 250"},
      {std::numeric_limits<std::int32_t>::max(), " 2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
  };
  for (const auto& c : cases) {
    moveCursor(4, 10);
    printText("                ", false);  // clears what the last case left
    moveCursor(4, 10);
    printNumber(c.value, false);
    // One cell beyond the number is read to catch an extra digit. A printed trailing blank would
    // look the same there, so the cursor check covers that: " 250" takes columns 10-13 and must
    // leave the cursor at 14.
    EXPECT_EQ(textAt(0, 4, 10, static_cast<int>(c.text.size()) + 1), c.text + " ") << c.value;
    expectCursor(4, 10 + static_cast<int>(c.text.size()));
  }
  moveCursor(4, 10);
  printNumber(-5, true);
  expectCursor(5, 1);
}

TEST_F(TextTest, ClearingFillsTheWorkPageAndHomesTheCursor) {
  fillBox(0, 0, 639, 479, 9);  // page 0, shown
  // The first argument is the work page and the second the shown one, so from here drawing and
  // clearing go to page 1 while page 0 stays on show.
  setPages(1, 0);
  fillBox(0, 0, 639, 479, 12);
  moveCursor(30, 40);
  clearWorkPage();
  expectCursor(1, 1);
  int onOne = 0, onZero = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      onOne += pixelAt(1, x, y) == 0;
      onZero += pixelAt(0, x, y) == 9;
    }
  EXPECT_EQ(onOne, kPagePixels);
  EXPECT_EQ(onZero, kPagePixels) << "the shown page was touched";

  // Clearing must also work when the work page is the one shown.
  setPages(0, 0);
  clearWorkPage();
  EXPECT_EQ(pixelAt(0, 320, 240), 0);
}

TEST_F(TextTest, SwitchingPagesCopiesNothing) {
  fillCircle(100, 100, 10, 9);
  setPages(1, 0);
  EXPECT_EQ(workPageIndex(), 1);
  EXPECT_EQ(visiblePage(), 0);
  EXPECT_EQ(pixelAt(1, 100, 100), 0);
  printText("X", false);
  fillCircle(300, 300, 10, 12);
  EXPECT_EQ(pixelAt(1, 300, 300), 12);
  EXPECT_EQ(pixelAt(0, 300, 300), 0);
  EXPECT_EQ(cellCharacter(1, 1, 1), 'X');
  EXPECT_EQ(cellCharacter(0, 1, 1), ' ');
  setPages(0, 1);
  EXPECT_EQ(pixelAt(0, 100, 100), 9);
  EXPECT_EQ(pixelAt(1, 300, 300), 12);
  EXPECT_EQ(visiblePage(), 1);
}

TEST_F(TextTest, NegativeColourValuesLeaveTheColours) {
  // Colour 40 differs from the starting white, so a negative value that restored the default would
  // be noticed.
  setColour(40, -1);
  setColour(-1, -1);
  EXPECT_EQ(foregroundColour(), 40);
  setColour(-5, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(foregroundColour(), 40);
  printText("W", false);
  EXPECT_EQ(cellMismatches(0, 1, 1, 'W', 40, 0), 0);
}

TEST_F(TextTest, ColourValueOfTwoNinetySixByEdition) {
  // 296 is 256 + 40: the palette edition keeps the low eight bits and gets 40, the other keeps the
  // whole value.
  setColour(296, -1);
  printText("M", false);
  if constexpr (kPaletteEdition) {
    EXPECT_EQ(foregroundColour(), 40);
    EXPECT_EQ(cellMismatches(0, 1, 1, 'M', 40, 0), 0);
  } else {
    EXPECT_EQ(foregroundColour(), 296);
    EXPECT_EQ(cellMismatches(0, 1, 1, 'M', 296, 0), 0);
  }
}

}  // namespace
