// The sharp scale's tables (sharp_taps.h): each output pixel's page pixel and weight against the
// sharp rule worked out apart, by hand and in floating point, at the sizes a player meets; the
// runs and spans derived from them.
#include "sharp_taps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using sharp::Tap;

// The sharp rule in floating point: nearest up to the smallest whole multiple k at least as
// large (1 below the page), then linear with centred samples; the second page pixel's weight in
// 256ths, rounded half up, and 256ths that round to a whole pixel read as that pixel alone.
Tap ruleTap(int u, int size, int page) {
  const int k = std::max(1, (size + page - 1) / page);
  const int big = k * page;
  const double s = std::clamp((u + 0.5) * big / size - 0.5, 0.0, big - 1.0);
  const int whole = static_cast<int>(std::floor(s));
  const int a = whole / k;
  const int b = std::min(whole + 1, big - 1) / k;
  if (a == b) return {a, 0};
  const int w = static_cast<int>(std::floor((s - whole) * 256 + 0.5));
  if (w == 256) return {a + 1, 0};
  return {a, w};
}

TEST(SharpTaps, EveryOutputPixelAsTheRuleGivesAtThePlayersSizes) {
  // The areas of the windows and screens the e2e tests and players use, both axes.
  const int widths[] = {640,  1280, 1920, 2560, 960,  1440, 2880, 1000,
                        1332, 664,  532,  500,  1024, 1276, 1300, 4000};
  const int heights[] = {480, 960, 1440, 720, 1080, 2160, 750, 999,
                         498, 399, 375,  768, 957,  975,  3000};
  for (int w : widths) {
    const std::vector<Tap> taps = sharp::axisTaps(w, 640);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(w));
    for (int u = 0; u < w; ++u) {
      ASSERT_EQ(taps[static_cast<std::size_t>(u)], ruleTap(u, w, 640))
          << "width " << w << " column " << u;
    }
  }
  for (int h : heights) {
    const std::vector<Tap> taps = sharp::axisTaps(h, 480);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(h));
    for (int v = 0; v < h; ++v) {
      ASSERT_EQ(taps[static_cast<std::size_t>(v)], ruleTap(v, h, 480))
          << "height " << h << " row " << v;
    }
  }
}

TEST(SharpTaps, TheFirstPixelsByHand) {
  struct Row {
    int size, page;
    std::vector<Tap> first;
  };
  const Row rows[] = {
      // 1440 of 640, from 3x (1920): samples 4/3 of a pixel of 3x apart, s = 1/6, 3/2, 17/6,
      // 25/6, 11/2, 41/6 ... Four page pixels to nine output pixels; the edges fall 5/6, 1/2 and
      // 1/6 past a sample in turn, mixed by 213, 128 and 43 256ths.
      {1440,
       640,
       {{0, 0},
        {0, 0},
        {0, 213},
        {1, 0},
        {1, 128},
        {2, 0},
        {2, 43},
        {3, 0},
        {3, 0},
        {4, 0},
        {4, 0}}},
      // 1080 of 480 is the same ratio.
      {1080, 480, {{0, 0}, {0, 0}, {0, 213}, {1, 0}, {1, 128}, {2, 0}, {2, 43}}},
      // 2880 of 640, from 5x (3200): samples 10/9 apart; the edge after page pixel 1 falls
      // between two samples and mixes nothing.
      {2880,
       640,
       {{0, 0},
        {0, 0},
        {0, 0},
        {0, 0},
        {0, 128},
        {1, 0},
        {1, 0},
        {1, 0},
        {1, 0},
        {2, 0},
        {2, 0},
        {2, 0},
        {2, 0},
        {2, 128}}},
      // 960 of 640, from 2x: samples 4/3 apart.
      {960, 640, {{0, 0}, {0, 128}, {1, 0}, {2, 0}, {2, 128}, {3, 0}}},
      // Whole multiples: copies only.
      {1280, 640, {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {2, 0}}},
      {640, 640, {{0, 0}, {1, 0}, {2, 0}}},
      // Below the page: linear from the page itself, samples 160/133 apart, nearly all mixed;
      // page pixel 5 falls between two and is read only in the mix of 4 and 5.
      {532, 640, {{0, 26}, {1, 78}, {2, 130}, {3, 182}, {4, 234}, {6, 30}}},
  };
  for (const Row& r : rows) {
    const std::vector<Tap> taps = sharp::axisTaps(r.size, r.page);
    for (std::size_t u = 0; u < r.first.size(); ++u) {
      EXPECT_EQ(taps[u], r.first[u]) << r.size << " of " << r.page << ", pixel " << u;
    }
  }
  // The last output pixel clamps onto the last page pixel above the page's size; below it, the
  // last sample lies half a step in.
  EXPECT_EQ(sharp::axisTaps(1440, 640).back(), (Tap{639, 0}));
  EXPECT_EQ(sharp::axisTaps(128, 640).back(), (Tap{637, 0}));
}

TEST(SharpTaps, RunsAndStartsGiveBackTheTapsAtEverySize) {
  // Every width up to 3 000 and a few beyond: the runs are the taps regrouped, one run a page
  // pixel (copies, then at most one mix), so the painter may walk the page instead of the
  // output.
  std::vector<int> sizes;
  for (int s = 1; s <= 3000; ++s) sizes.push_back(s);
  for (int s : {3840, 5120, 7680, 16384}) sizes.push_back(s);
  for (int size : sizes) {
    const sharp::Axis axis = sharp::makeAxis(size, 640);
    std::vector<Tap> back;
    int most = 0;
    for (std::size_t p = 0; p < axis.runs.size(); ++p) {
      ASSERT_EQ(axis.starts[p], static_cast<std::int32_t>(back.size())) << size << " page " << p;
      const sharp::Run& run = axis.runs[p];
      for (int c = 0; c < run.copies; ++c) back.push_back({static_cast<std::int32_t>(p), 0});
      if (run.blends != 0) back.push_back({static_cast<std::int32_t>(p), run.weight});
      most = std::max<int>(most, run.copies);
    }
    ASSERT_EQ(back, axis.taps) << "size " << size;
    ASSERT_EQ(axis.mostCopies, most) << size;
    // Only a whole multiple is copies alone, the same number for every page pixel; below
    // the page's size, 128 (samples five apart, each on a page pixel) is copies alone too, but
    // of one page pixel in five.
    ASSERT_EQ(axis.whole, size % 640 == 0) << size;
    if (axis.whole) {
      for (const sharp::Run& run : axis.runs) ASSERT_EQ(run.copies, size / 640) << size;
    }
  }
}

TEST(SharpTaps, EachPagePixelReachesTheOutputPixelsThatReadIt) {
  for (int size : {1440, 960, 1280, 532, 2880, 1000}) {
    const sharp::Axis axis = sharp::makeAxis(size, 640);
    for (int p = 0; p < 640; ++p) {
      int first = -1;
      int last = -2;
      for (int u = 0; u < size; ++u) {
        const Tap t = axis.taps[static_cast<std::size_t>(u)];
        if (t.first == p || (t.weight > 0 && t.first + 1 == p)) {
          if (first < 0) first = u;
          last = u;
        }
      }
      const sharp::Span s = axis.reach[static_cast<std::size_t>(p)];
      if (first < 0) {
        EXPECT_LT(s.last, s.first) << size << " page " << p;
      } else {
        EXPECT_EQ(s, (sharp::Span{first, last})) << size << " page " << p;
      }
    }
  }
  const sharp::Axis axis = sharp::makeAxis(1440, 640);
  // Page pixels 1-2: from the mix of 0 and 1 (output 2) to the mix of 2 and 3 (output 6).
  EXPECT_EQ(sharp::reachOf(axis, 1, 3), (sharp::Span{2, 6}));
  EXPECT_EQ(sharp::reachOf(axis, 0, 640), (sharp::Span{0, 1439}));
}

}  // namespace
