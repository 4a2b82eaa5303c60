// The screen's discs and boxes (screen.h): the disc rule, the table of small discs the game
// draws all the time, and nested discs drawn as bands of one colour.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "fill.h"
#include "numeric.h"
#include "screen.h"
#include "screen_pages.h"

namespace {

// The disc rule: calls row(dy, halfWidth) for dy = 0, 1, ... with the run that row dy above and
// below the centre gets, the widest of the runs the rule fills on it (runs only narrow as it goes,
// so that is the first). Returns the number of rows.
template <typename Row>
constexpr std::int64_t discRows(std::int64_t r, Row row) {
  row(0, r);
  if (r <= 0) return 1;
  std::int64_t dy = 0;
  std::int64_t halfWidth = r;
  std::int64_t sum = 0;
  const std::int64_t step = 2 * r * r;
  std::int64_t slope = 2 * r * r * r;
  std::int64_t error = r * r * r;
  std::int64_t n = r;
  std::int64_t filled = 0;
  while (n > 0) {
    bool narrow = true;
    if (error > 0) {
      ++dy;
      sum += step;
      error -= sum;
      narrow = error <= 0;
    }
    if (narrow) {
      --halfWidth;
      --n;
      slope -= step;
      error += slope;
    }
    if (dy != filled) {
      row(dy, halfWidth);
      filled = dy;
    }
  }
  return filled + 1;
}

// The rule's runs for every radius up to kTableRadius, worked out when the game is built: the
// discs of a frame (enemies 6, chows 5, the player 10, rings up to 120) are drawn from here.
constexpr int kTableRadius = 127;

struct DiscTable {
  std::uint8_t rows[kTableRadius + 1];
  std::uint8_t halfWidth[kTableRadius + 1][kTableRadius + 1];
  // Disc r lies inside disc R (same centre, R >= r) when r >= nestedDownTo[R].
  std::uint8_t nestedDownTo[kTableRadius + 1];
};

constexpr DiscTable makeDiscTable() {
  DiscTable t{};
  for (int r = 0; r <= kTableRadius; ++r) {
    t.rows[r] = static_cast<std::uint8_t>(discRows(r, [&t, r](std::int64_t dy, std::int64_t w) {
      t.halfWidth[r][dy] = static_cast<std::uint8_t>(w);
    }));
  }
  for (int r = 0; r <= kTableRadius; ++r) {
    t.nestedDownTo[r] = static_cast<std::uint8_t>(r);
    for (int q = r - 1; q >= 0; --q) {
      bool inside = t.rows[q] <= t.rows[q + 1];
      for (int dy = 0; inside && dy < t.rows[q]; ++dy) {
        inside = t.halfWidth[q][dy] <= t.halfWidth[q + 1][dy];
      }
      if (!inside) break;
      t.nestedDownTo[r] = static_cast<std::uint8_t>(q);
    }
  }
  return t;
}

constexpr DiscTable kDiscs = makeDiscTable();
// The blast rings' discs nest, so the rings take the one-write path; should a change of the rule
// break that, this says so (the drawing itself would fall back and stay right).
static_assert(kDiscs.nestedDownTo[120] == 0);
// No disc reaches further than its radius from the centre, which the unclipped path relies on.
constexpr bool discsWithinRadius() {
  for (int r = 0; r <= kTableRadius; ++r) {
    if (kDiscs.rows[r] > r + 1 || kDiscs.halfWidth[r][0] != r) return false;
  }
  return true;
}
static_assert(discsWithinRadius());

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
    Pixel* centre = workPixels() + cy * kPageStride + cx;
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

}  // namespace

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
