// Reads text back off a page for the tests: each cell compared with the font's glyphs.
#pragma once

#include <array>
#include <string>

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
