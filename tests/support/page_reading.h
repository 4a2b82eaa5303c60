// Reads the pages back for the unit tests: text through the font's glyphs, cells against the
// glyphs they should show, and the pixels of a colour. Used by the screen, text, line editor,
// random input, HUD, start-up and rules tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "font.h"
#include "screen.h"

// The character a cell shows, read back through the font: dots are the pixels that differ
// from the black background. Printable ASCII is preferred where glyphs coincide (blanks).
// -1 when no glyph matches.
inline int cellCharacter(int page, int row, int column) {
  std::array<unsigned char, 8> dots{};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (pixelAt(page, (column - 1) * 8 + x, (row - 1) * 8 + y) != 0) dots[y] |= 0x80 >> x;
  for (int pass = 0; pass < 2; ++pass) {
    for (int c = 0; c < 256; ++c) {
      if ((c >= 32 && c < 127) != (pass == 0)) continue;
      bool same = true;
      for (int y = 0; y < 8; ++y) same = same && kFont8x8[c][y] == dots[y];
      if (same) return c;
    }
  }
  return -1;
}

// `length` consecutive cells from (row, column), running on across rows like the cursor; a
// cell that shows no glyph reads as `unknown`.
inline std::string textAt(int page, int row, int column, int length, char unknown = '?') {
  std::string out;
  for (int cell = (row - 1) * 80 + column - 1; length-- > 0; ++cell) {
    const int c = cellCharacter(page, cell / 80 + 1, cell % 80 + 1);
    out += c < 0 ? unknown : static_cast<char>(c);
  }
  return out;
}

// Text row `row` of the page as textAt reads it, trailing blanks dropped.
inline std::string rowTextAt(int page, int row, char unknown) {
  const std::string text = textAt(page, row, 1, 80, unknown);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A cell counted from 0 at the top left, 80 a row, as the cursor runs on.
inline long cellIndex(int row, int column) {
  return (row - 1) * 80L + column - 1;
}

inline std::string pixelHex(Pixel p) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(p));
  return text;
}

// A pixel of a cell, (x, y) within it, that is not what the glyph puts there.
struct CellFault {
  int x, y;
  Pixel got, want;
};

// The pixels of the cell that are not exactly the glyph of c: fg on its dots, bg elsewhere.
inline std::vector<CellFault> cellFaults(int page, long cell, unsigned char c, Pixel fg, Pixel bg) {
  std::vector<CellFault> faults;
  const int x0 = static_cast<int>(cell % 80) * 8;
  const int y0 = static_cast<int>(cell / 80) * 8;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const Pixel want = (kFont8x8[c][y] & (0x80u >> x)) ? fg : bg;
      const Pixel got = pixelAt(page, x0 + x, y0 + y);
      if (got != want) faults.push_back({x, y, got, want});
    }
  }
  return faults;
}

inline int cellMismatches(int page, int row, int column, unsigned char c, Pixel fg, Pixel bg) {
  return static_cast<int>(cellFaults(page, cellIndex(row, column), c, fg, bg).size());
}

// The cells from `cell` on show `text` glyph for glyph, fg on the dots and bg elsewhere; cells
// before 0 have scrolled off the top and are passed over.
inline ::testing::AssertionResult cellsShow(int page, long cell, std::string_view text, Pixel fg,
                                            Pixel bg = 0) {
  for (std::size_t i = 0; i < text.size(); ++i, ++cell) {
    if (cell < 0) continue;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::vector<CellFault> faults = cellFaults(page, cell, c, fg, bg);
    if (!faults.empty()) {
      const CellFault& f = faults.front();
      const std::string shown = c >= 32 && c < 127 ? std::string("'") + text[i] + "', " : "";
      return ::testing::AssertionFailure()
             << "cell " << cell << " (row " << cell / 80 + 1 << ", column " << cell % 80 + 1
             << "), character " << i << " of the text (" << shown << "code " << static_cast<int>(c)
             << "): pixel (" << cell % 80 * 8 + f.x << ", " << cell / 80 * 8 + f.y << ") is "
             << pixelHex(f.got) << ", not " << pixelHex(f.want);
    }
  }
  return ::testing::AssertionSuccess();
}

// Pixels of `colour` on the page in the box from (x0, y0) to (x1, y1), corners included.
inline int countColour(int page, Pixel colour, int x0 = 0, int y0 = 0, int x1 = kAreaWidth - 1,
                       int y1 = kAreaHeight - 1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += pixelAt(page, x, y) == colour;
  return n;
}
