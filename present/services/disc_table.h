// The disc rule, and its runs for every small radius worked out when the game is built: the
// table the screen's discs are drawn from (screen.cpp). Pure and constexpr.
#pragma once

#include <cstdint>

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
inline constexpr int kTableRadius = 127;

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

inline constexpr DiscTable kDiscs = makeDiscTable();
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
