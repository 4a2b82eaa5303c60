// Painting part of the page into 32-bit pixels by the sharp scale's tables (sharp_taps.h), the
// colour lookup fused in. Pure; used by the window's presenter (sdl_present.cpp) and its tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "scaling.h"
#include "sharp_taps.h"

namespace sharp {

// a and b mixed by w 256ths of b, each of the four bytes on its own and rounded to nearest, so
// it holds for any order of the channels in a 32-bit pixel.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t v = kWeightOne - w;
  const std::uint32_t rb = ((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w + 0x800080u) >> 8;
  const std::uint32_t ga = ((a >> 8 & 0xFF00FFu) * v + (b >> 8 & 0xFF00FFu) * w + 0x800080u);
  return (rb & 0xFF00FFu) | (ga & 0xFF00FF00u);
}

// Two rows mixed by w 256ths of b, byte by byte as blend() does: the loop the compiler turns
// into vector instructions, for the output rows at a page row's edge.
inline void blendRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out,
                      std::size_t n, std::uint32_t w) {
  const auto* pa = reinterpret_cast<const unsigned char*>(a);
  const auto* pb = reinterpret_cast<const unsigned char*>(b);
  auto* po = reinterpret_cast<unsigned char*>(out);
  const auto wb = static_cast<std::uint16_t>(w);
  const auto wa = static_cast<std::uint16_t>(kWeightOne - w);
  for (std::size_t j = 0; j < 4 * n; ++j) {
    po[j] =
        static_cast<unsigned char>(static_cast<std::uint16_t>(pa[j] * wa + pb[j] * wb + 0x80) >> 8);
  }
}

// Where the painting goes: the area's top-left pixel and the pixels from one row to the next.
struct Target {
  std::uint32_t* origin = nullptr;
  std::ptrdiff_t pitch = 0;
};

// The output pixels of the area that show the page rectangle `rect`, or none (w or h 0).
inline scaling::Rect outputOf(const Axis& xs, const Axis& ys, const scaling::Rect& rect) {
  const Span c = reachOf(xs, rect.x, rect.x + rect.w);
  const Span r = reachOf(ys, rect.y, rect.y + rect.h);
  if (c.last < c.first || r.last < r.first) return {};
  return {c.first, r.first, c.last - c.first + 1, r.last - r.first + 1};
}

// The colour of a true-colour page pixel in a target that stores it as it is (XRGB).
struct AsIs {
  std::uint32_t operator()(std::uint32_t p) const { return p; }
};

// Page pixels from..last of one page row scaled along the axis into `to`, which starts at the
// output pixel where page pixel from's run starts. At a whole multiple every run is the same
// number of copies (kCopies when small, else 0 and read from the axis).
template <int kCopies, typename P, typename Colour>
void scaleRowWhole(const P* row, const Colour& colour, const Axis& axis, int from, int last,
                   std::uint32_t* to) {
  if constexpr (kCopies == 1 && std::is_same_v<Colour, AsIs> && sizeof(P) == 4) {
    std::memcpy(to, row + from, sizeof(P) * static_cast<std::size_t>(last - from + 1));
    return;
  }
  const int copies = kCopies > 0 ? kCopies : axis.mostCopies;
  for (int x = from; x <= last; ++x, to += copies) {
    const std::uint32_t c = colour(row[x]);
    for (int j = 0; j < copies; ++j) to[j] = c;
  }
}

// Mixes a and b byte by byte, each pixel by its own weight (lanes: the weight in each of its
// four bytes): the loop the compiler turns into vector instructions.
inline void blendLanes(const std::uint32_t* a, const std::uint32_t* b, const std::uint8_t* lanes,
                       std::uint32_t* out, std::size_t n) {
  const auto* pa = reinterpret_cast<const unsigned char*>(a);
  const auto* pb = reinterpret_cast<const unsigned char*>(b);
  auto* po = reinterpret_cast<unsigned char*>(out);
  for (std::size_t j = 0; j < 4 * n; ++j) {
    const auto w = static_cast<std::uint16_t>(lanes[j]);
    po[j] = static_cast<unsigned char>(
        static_cast<std::uint16_t>(pa[j] * (kWeightOne - w) + pb[j] * w + 0x80) >> 8);
  }
}

// Scratch space for scaleRowSharp: the page pixels' colours (and the next one's), and each
// mixed with the next by its run's weight.
inline constexpr std::size_t kRowWork = 2 * (kAreaWidth + 1);

// The same between whole multiples, in three steps so the mixing runs in vector instructions:
// the colours of the page pixels, each mixed with the next by its run's weight in one pass
// (a run without a mix has weight 0 and gives its own colour), and then each run's copies and
// its mix stored in place. The copies are stored kMost at a time whether or not all are the
// run's own (the next run stores over the rest), so the last step never branches on a run's
// length; `to` has room for kMost + 1 past the end.
template <int kMost, typename P, typename Colour>
void scaleRowSharp(const P* row, const Colour& colour, const Axis& axis, int from, int last,
                   std::uint32_t* to, std::uint32_t* work) {
  const int most = kMost > 0 ? kMost : axis.mostCopies;
  const int end = static_cast<int>(axis.runs.size()) - 1;
  const auto count = static_cast<std::size_t>(last - from + 1);
  std::uint32_t* colours = work;
  std::uint32_t* mixed = work + kAreaWidth + 1;
  for (std::size_t i = 0; i <= count; ++i) {
    colours[i] = colour(row[std::min(from + static_cast<int>(i), end)]);
  }
  blendLanes(colours, colours + 1, axis.lanes.data() + 4 * static_cast<std::size_t>(from), mixed,
             count);
  const Run* runs = axis.runs.data() + from;
  const std::int32_t* starts = axis.starts.data() + from;
  const std::int32_t base = starts[0];
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t* at = to + (starts[i] - base);
    const std::uint32_t c = colours[i];
    for (int j = 0; j < most; ++j) at[j] = c;
    at[runs[i].copies] = mixed[i];
  }
}

// The same for a row that is mostly stretches of one colour, as a game's page is: every tap
// inside a stretch reads that colour alone, so each stretch is one fill, and only the mix at
// its end with the next colour is worked out.
template <typename P, typename Colour>
void scaleRowStretches(const P* row, const Colour& colour, const Axis& axis, int from, int last,
                       std::uint32_t* to) {
  const Run* runs = axis.runs.data();
  const std::int32_t* starts = axis.starts.data();
  const std::int32_t base = starts[from];
  const int end = static_cast<int>(axis.runs.size()) - 1;
  for (int x = from; x <= last;) {
    const P p = row[x];
    int e = x + 1;
    while (e <= last && row[e] == p) ++e;
    const std::uint32_t c = colour(p);
    const Run& tail = runs[e - 1];
    std::uint32_t* at = to + (starts[x] - base);
    std::uint32_t* const stop = to + (starts[e - 1] - base) + tail.copies;
    for (; at < stop; ++at) *at = c;
    if (tail.blends != 0) {
      const P q = row[e <= end ? e : end];
      *stop = q == p ? c : blend(c, colour(q), tail.weight);
    }
    x = e;
  }
}

// Where a row changes colour more often than this, the vector mix costs less than the fills.
inline constexpr int kStretchyRow = 128;

template <typename P>
int colourChanges(const P* row, int from, int last) {
  int changes = 0;
  for (int x = from; x < last; ++x) changes += row[x] != row[x + 1] ? 1 : 0;
  return changes;
}

template <typename P, typename Colour>
void scaleRow(const P* row, const Colour& colour, const Axis& axis, int from, int last,
              std::uint32_t* to, std::uint32_t* work) {
  if (!axis.whole) {
    if (colourChanges(row, from, last) < kStretchyRow) {
      return scaleRowStretches(row, colour, axis, from, last, to);
    }
    switch (axis.mostCopies) {
      case 1:
        return scaleRowSharp<1>(row, colour, axis, from, last, to, work);
      case 2:
        return scaleRowSharp<2>(row, colour, axis, from, last, to, work);
      case 3:
        return scaleRowSharp<3>(row, colour, axis, from, last, to, work);
      case 4:
        return scaleRowSharp<4>(row, colour, axis, from, last, to, work);
      case 5:
        return scaleRowSharp<5>(row, colour, axis, from, last, to, work);
      default:
        return scaleRowSharp<0>(row, colour, axis, from, last, to, work);
    }
  }
  switch (axis.mostCopies) {
    case 1:
      return scaleRowWhole<1>(row, colour, axis, from, last, to);
    case 2:
      return scaleRowWhole<2>(row, colour, axis, from, last, to);
    case 3:
      return scaleRowWhole<3>(row, colour, axis, from, last, to);
    case 4:
      return scaleRowWhole<4>(row, colour, axis, from, last, to);
    default:
      return scaleRowWhole<0>(row, colour, axis, from, last, to);
  }
}

// The page pixels from..last where two page rows differ, as first and last; first > last when
// they are alike there.
template <typename P>
Span differing(const P* a, const P* b, int from, int last) {
  int lo = from;
  while (lo <= last && a[lo] == b[lo]) ++lo;
  if (lo > last) return {};
  int hi = last;
  while (a[hi] == b[hi]) --hi;
  return {lo, hi};
}

// Paints the output rectangle `out` (area pixels) from the page. `colour` turns a page pixel
// into the target's format. Each page row is scaled along once into `scratch`; an output row
// that falls inside one page row is a copy of it, and only the rows at a page row's edge mix
// two.
template <typename P, typename Colour>
void paint(const P* page, const Colour& colour, const Axis& xs, const Axis& ys,
           const scaling::Rect& out, Target target, std::vector<std::uint32_t>& scratch) {
  if (out.w <= 0 || out.h <= 0) return;
  const auto rowAt = [page](int r) { return page + static_cast<std::ptrdiff_t>(r) * kPageStride; };
  const auto n = static_cast<std::size_t>(out.w);
  // The page pixels the columns read, and where the first one's run starts.
  const int from = xs.taps[static_cast<std::size_t>(out.x)].first;
  const int last = xs.taps[static_cast<std::size_t>(out.x + out.w - 1)].first;
  std::uint32_t* row = target.origin + static_cast<std::ptrdiff_t>(out.y) * target.pitch + out.x;
  if (xs.whole && ys.whole && out.x == xs.starts[static_cast<std::size_t>(from)] &&
      out.x + out.w == xs.starts[static_cast<std::size_t>(last)] + xs.mostCopies) {
    // A whole multiple: each page row goes straight into its first output row, and the others
    // are copies of the one above.
    for (int v = out.y; v < out.y + out.h; ++v, row += target.pitch) {
      const int r = ys.taps[static_cast<std::size_t>(v)].first;
      if (v > out.y && ys.taps[static_cast<std::size_t>(v - 1)].first == r) {
        std::memcpy(row, row - target.pitch, n * sizeof(std::uint32_t));
      } else {
        scaleRow(rowAt(r), colour, xs, from, last, row, nullptr);
      }
    }
    return;
  }
  const auto skip = static_cast<std::size_t>(out.x - xs.starts[static_cast<std::size_t>(from)]);
  const std::size_t length = skip + n + static_cast<std::size_t>(xs.mostCopies) + 2;
  if (scratch.size() < 2 * length + kRowWork) scratch.resize(2 * length + kRowWork);
  std::uint32_t* line[2] = {scratch.data(), scratch.data() + length};
  std::uint32_t* work = scratch.data() + 2 * length;
  int held[2] = {-1, -1};  // the page row each line holds
  // The page columns whose colours the output columns mix: the last one's neighbour too.
  const int reads = std::min(last + 1, static_cast<int>(xs.runs.size()) - 1);
  const auto readBytes = static_cast<std::size_t>(reads - from + 1) * sizeof(P);
  const auto scaled = [&](int row) -> const std::uint32_t* {
    if (held[0] == row) return line[0] + skip;
    if (held[1] == row) return line[1] + skip;
    // Rows only go down, so the lower one held is no longer needed.
    const int slot = held[0] < held[1] ? 0 : 1;
    const int other = held[1 - slot];
    held[slot] = row;
    // A page row like the one held scales to the same line, which costs less to copy.
    if (other >= 0 && std::memcmp(rowAt(row) + from, rowAt(other) + from, readBytes) == 0) {
      std::memcpy(line[slot], line[1 - slot], length * sizeof(std::uint32_t));
    } else {
      scaleRow(rowAt(row), colour, xs, from, last, line[slot], work);
    }
    return line[slot] + skip;
  };
  for (int v = out.y; v < out.y + out.h; ++v, row += target.pitch) {
    const Tap t = ys.taps[static_cast<std::size_t>(v)];
    const std::uint32_t* a = scaled(t.first);
    // Where the two page rows are alike, their mix is a copy: only the columns that read where
    // they differ are mixed.
    const P* pa = rowAt(t.first);
    const Span d = t.weight == 0 ? Span{} : differing(pa, pa + kAreaWidth, from, reads);
    const Span mixed = d.last < d.first ? Span{} : reachOf(xs, d.first, d.last + 1);
    const int lo = std::max(mixed.first, out.x) - out.x;
    const int hi = std::min(mixed.last, out.x + out.w - 1) - out.x;
    if (hi < lo) {
      std::memcpy(row, a, n * sizeof(std::uint32_t));
      continue;
    }
    const std::uint32_t* b = scaled(t.first + 1);
    const auto left = static_cast<std::size_t>(lo);
    const auto middle = static_cast<std::size_t>(hi - lo + 1);
    std::memcpy(row, a, left * sizeof(std::uint32_t));
    blendRows(a + left, b + left, row + left, middle, static_cast<std::uint32_t>(t.weight));
    std::memcpy(row + left + middle, a + left + middle,
                (n - left - middle) * sizeof(std::uint32_t));
  }
}

}  // namespace sharp
