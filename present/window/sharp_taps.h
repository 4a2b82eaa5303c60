// The sharp scale as tables: for each output column (or row) the page pixel it takes and the
// weight of the next one, and for each page pixel the output span that reads it. Pure; used by
// the window's painter (sharp_paint.h) and its tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sharp {

// Weights count in 256ths.
inline constexpr int kWeightOne = 256;

// One output pixel along an axis: page pixel `first`, blended with page pixel first + 1 by
// `weight` 256ths. Weight 0 is a plain copy of `first`.
struct Tap {
  std::int32_t first = 0;
  std::int32_t weight = 0;
  bool operator==(const Tap&) const = default;
};

// The output pixels along one axis that read a page pixel: first to last, inclusive.
struct Span {
  std::int32_t first = 0;
  std::int32_t last = -1;
  bool operator==(const Span&) const = default;
};

// The taps of one page pixel, in output order: `copies` plain copies of it, then, when `blends`
// is 1, one output pixel mixing it with the next by `weight`. The samples lie at least one pixel
// of the multiple apart, so no page pixel has more than one mixed tap, and an axis is one run
// after another.
struct Run {
  std::uint16_t copies = 0;
  std::uint8_t blends = 0;
  std::uint8_t weight = 0;
  bool operator==(const Run&) const = default;
};

struct Axis {
  std::vector<Tap> taps;             // one per output pixel
  std::vector<Span> reach;           // one per page pixel
  std::vector<Run> runs;             // one per page pixel
  std::vector<std::int32_t> starts;  // the output pixel each page pixel's run starts at
  std::vector<std::uint8_t> lanes;   // each run's weight four times, a byte of a pixel each
  int mostCopies = 0;
  bool whole = false;  // a whole multiple: every run is mostCopies copies and none mixes
};

// The taps of an axis `size` output pixels long showing `page` pixels: nearest neighbour up to
// the smallest whole multiple k * page at least as large (k = 1 below the page's size), then
// linear down to `size` with centred samples, s = (u + 1/2) * k * page / size - 1/2, clamped to
// the multiple's pixels. The sample's whole part picks a pixel of the multiple; its fraction
// weighs the next one, which matters only where the two lie in different page pixels: at each
// page pixel's edge, in a band one output pixel wide. Worked out in integers, so every size
// gives the same table on every machine.
inline std::vector<Tap> axisTaps(int size, int page) {
  std::vector<Tap> out;
  if (size <= 0 || page <= 0) return out;
  const std::int64_t k = std::max<std::int64_t>(1, (std::int64_t{size} + page - 1) / page);
  const std::int64_t big = k * page;
  const std::int64_t den = 2 * std::int64_t{size};
  out.reserve(static_cast<std::size_t>(size));
  for (std::int64_t u = 0; u < size; ++u) {
    // s = num / den in pixels of the multiple
    const std::int64_t num = (2 * u + 1) * big - size;
    std::int64_t whole = num <= 0 ? 0 : num / den;
    std::int64_t rest = num <= 0 ? 0 : num % den;
    if (whole >= big - 1) {
      whole = big - 1;
      rest = 0;
    }
    const auto a = static_cast<std::int32_t>(whole / k);
    const bool edge = (whole + 1) / k != whole / k;
    // rest / den in 256ths, rounded to nearest
    const auto weight =
        edge ? static_cast<std::int32_t>((rest * 2 * kWeightOne + den) / (2 * den)) : 0;
    if (weight >= kWeightOne) {
      out.push_back({a + 1, 0});
    } else {
      out.push_back({a, weight});
    }
  }
  return out;
}

// For each page pixel, the output pixels whose taps read it.
inline std::vector<Span> axisReach(const std::vector<Tap>& taps, int page) {
  std::vector<Span> out(static_cast<std::size_t>(std::max(page, 0)));
  const auto mark = [&](std::int32_t pixel, std::int32_t u) {
    if (pixel < 0 || pixel >= page) return;
    Span& s = out[static_cast<std::size_t>(pixel)];
    if (s.last < s.first) s.first = u;
    s.last = u;
  };
  for (std::size_t u = 0; u < taps.size(); ++u) {
    const auto at = static_cast<std::int32_t>(u);
    mark(taps[u].first, at);
    if (taps[u].weight > 0) mark(taps[u].first + 1, at);
  }
  return out;
}

inline Axis makeAxis(int size, int page) {
  Axis axis;
  axis.taps = axisTaps(size, page);
  axis.reach = axisReach(axis.taps, page);
  axis.runs.assign(static_cast<std::size_t>(std::max(page, 0)), {});
  for (const Tap& t : axis.taps) {
    Run& run = axis.runs[static_cast<std::size_t>(t.first)];
    if (t.weight == 0) {
      ++run.copies;
    } else {
      run.blends = 1;
      run.weight = static_cast<std::uint8_t>(t.weight);
    }
  }
  axis.starts.assign(axis.runs.size(), 0);
  std::int32_t at = 0;
  for (std::size_t p = 0; p < axis.runs.size(); ++p) {
    axis.starts[p] = at;
    at += axis.runs[p].copies + axis.runs[p].blends;
    axis.mostCopies = std::max<int>(axis.mostCopies, axis.runs[p].copies);
  }
  axis.lanes.assign(4 * axis.runs.size(), 0);
  for (std::size_t p = 0; p < axis.runs.size(); ++p) {
    for (std::size_t j = 0; j < 4; ++j) axis.lanes[4 * p + j] = axis.runs[p].weight;
  }
  axis.whole = !axis.runs.empty();
  for (const Run& run : axis.runs) {
    axis.whole = axis.whole && run.blends == 0 && run.copies == axis.mostCopies;
  }
  return axis;
}

// The output pixels that read any of the page pixels from..to-1 (from < to); empty when none
// does (an area smaller than the page skips some). The taps only go right, so the spans do
// too: the first page pixel read and the last one bound it.
inline Span reachOf(const Axis& axis, int from, int to) {
  const Span* reach = axis.reach.data();
  while (from < to && reach[from].last < reach[from].first) ++from;
  while (to > from && reach[to - 1].last < reach[to - 1].first) --to;
  if (from >= to) return {};
  return {reach[from].first, reach[to - 1].last};
}

}  // namespace sharp
