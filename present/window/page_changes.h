// What differs between the page the window last showed and the one it shows next, as
// rectangles of 16 x 16 tiles, and those shrunk to the pixels that differ. Pure; used by the
// window's presenter (sdl_present.cpp) and its tests.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scaling.h"

namespace changes {

inline constexpr int kTile = 16;
inline constexpr int kTileColumns = kAreaWidth / kTile;  // 40
inline constexpr int kTileRows = kAreaHeight / kTile;    // 30
static_assert(kTileColumns * kTile == kAreaWidth && kTileRows * kTile == kAreaHeight);
static_assert(kTileColumns <= 64, "a tile row is one 64-bit mask");
inline constexpr std::uint64_t kAllTileColumns = (std::uint64_t{1} << kTileColumns) - 1;

// The changed tiles of each tile row, one bit a tile column. A pass over both pages in 8-byte
// words with no branch per tile.
template <typename P>
void changedTiles(const P* shown, const P* next, std::uint64_t (&rows)[kTileRows]) {
  constexpr int kWords = kTile * static_cast<int>(sizeof(P)) / 8;  // 8-byte words a tile wide
  static_assert(kWords * 8 == kTile * static_cast<int>(sizeof(P)));
  const auto* a = reinterpret_cast<const unsigned char*>(shown);
  const auto* b = reinterpret_cast<const unsigned char*>(next);
  constexpr std::size_t kRowBytes = sizeof(P) * kAreaWidth;
  for (int ty = 0; ty < kTileRows; ++ty) {
    std::uint64_t mask = 0;
    for (int y = 0; y < kTile; ++y) {
      const std::size_t row = (static_cast<std::size_t>(ty) * kTile + y) * kRowBytes;
      if (std::memcmp(a + row, b + row, kRowBytes) == 0) continue;
      for (int tx = 0; tx < kTileColumns; ++tx) {
        std::uint64_t diff = 0;
        for (int w = 0; w < kWords; ++w) {
          const std::size_t at = row + (static_cast<std::size_t>(tx) * kWords + w) * 8;
          std::uint64_t wa = 0;
          std::uint64_t wb = 0;
          std::memcpy(&wa, a + at, 8);
          std::memcpy(&wb, b + at, 8);
          diff |= wa ^ wb;
        }
        mask |= static_cast<std::uint64_t>(diff != 0) << tx;
      }
      // Every tile of the row changed already: the rows left cannot add one. Where the whole
      // page changed, one row in sixteen is read.
      if (mask == kAllTileColumns) break;
    }
    rows[ty] = mask;
  }
}

// The changed tiles as few rectangles, in page pixels: each run of changed tiles along a tile
// row is one, and a run that spans the same columns as one in the tile row above extends it.
// Rectangles never overlap; a page that changed everywhere gives one.
inline void tileRects(const std::uint64_t (&rows)[kTileRows], std::vector<scaling::Rect>& out) {
  out.clear();
  // By first tile column, the rectangle that reaches down to the tile row above; -1 for none.
  int above[kTileColumns];
  std::fill(above, above + kTileColumns, -1);
  for (int ty = 0; ty < kTileRows; ++ty) {
    int here[kTileColumns];
    std::fill(here, here + kTileColumns, -1);
    std::uint64_t mask = rows[ty];
    while (mask != 0) {
      const int from = std::countr_zero(mask);
      const int length = std::countr_one(mask >> from);
      mask &= ~(((length >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1)) << from);
      int i = above[from];
      if (i >= 0 && out[static_cast<std::size_t>(i)].w == length * kTile) {
        out[static_cast<std::size_t>(i)].h += kTile;
      } else {
        i = static_cast<int>(out.size());
        out.push_back({from * kTile, ty * kTile, length * kTile, kTile});
      }
      here[from] = i;
    }
    std::copy(here, here + kTileColumns, above);
  }
}

// Each rectangle shrunk to the pixels in it that differ: a disc that moved a pixel changes a
// crescent, far less than the tiles it touches, and at a large scale every pixel spared here is
// many spared in the window. The rectangles stay apart; one with no difference in it goes.
template <typename P>
void tighten(const P* shown, const P* next, std::vector<scaling::Rect>& rects) {
  const auto row = [](const P* page, int y) {
    return page + static_cast<std::ptrdiff_t>(y) * kPageStride;
  };
  for (scaling::Rect& r : rects) {
    const auto bytes = sizeof(P) * static_cast<std::size_t>(r.w);
    const auto differs = [&](int y) {
      return std::memcmp(row(shown, y) + r.x, row(next, y) + r.x, bytes) != 0;
    };
    int top = r.y;
    int bottom = r.y + r.h - 1;
    while (top <= bottom && !differs(top)) ++top;
    while (bottom > top && !differs(bottom)) --bottom;
    int left = r.x + r.w;
    int right = r.x - 1;
    for (int y = top; y <= bottom; ++y) {
      if (y != top && y != bottom && !differs(y)) continue;
      const P* a = row(shown, y);
      const P* b = row(next, y);
      for (int x = r.x; x < left; ++x) {
        if (a[x] != b[x]) {
          left = x;
          break;
        }
      }
      for (int x = r.x + r.w - 1; x > right; --x) {
        if (a[x] != b[x]) {
          right = x;
          break;
        }
      }
    }
    r = top <= bottom ? scaling::Rect{left, top, right - left + 1, bottom - top + 1}
                      : scaling::Rect{r.x, r.y, 0, 0};
  }
  std::erase_if(rects, [](const scaling::Rect& r) { return r.w <= 0 || r.h <= 0; });
}

// The rectangles of the page that differ from the one shown.
template <typename P>
void find(const P* shown, const P* next, std::vector<scaling::Rect>& out) {
  std::uint64_t rows[kTileRows];
  changedTiles(shown, next, rows);
  tileRects(rows, out);
}

}  // namespace changes
