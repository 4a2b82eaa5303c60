// The window surface's painter (sharp_paint.h): the mix of two pixels, a whole picture against
// the two-step mix worked out pixel by pixel, and pictures built from many small changes against
// a whole picture of the same page, in both pixel sizes and at the sizes a player meets.
#include "sharp_paint.h"
#include "sharp_bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "page_changes.h"
#include "paint_crew.h"

namespace {

using scaling::Rect;

TEST(SharpPaint, BlendMixesEachByteAndRoundsToNearest) {
  struct Row {
    std::uint32_t a, b, w, mixed;
  };
  const Row rows[] = {
      {0x00000000u, 0xFFFFFFFFu, 128, 0x80808080u},  // 127.5 rounds up
      {0xFFFFFFFFu, 0x00000000u, 128, 0x80808080u},
      {0x00FF0000u, 0x0000FF00u, 64, 0x00BF4000u},   // 191.25, 63.75
      {0x12345678u, 0x9ABCDEF0u, 0, 0x12345678u},    // no weight: the first exactly
      {0x12345678u, 0x9ABCDEF0u, 255, 0x99BBDDF0u},  // 153.47, 187.47, 221.47, 240.03
      {0x000000FFu, 0x000000FEu, 1, 0x000000FFu},    // 254.996 stays 255
      {0x00AAAAAAu, 0x00AAAAAAu, 77, 0x00AAAAAAu},   // alike stays alike
  };
  for (const Row& r : rows) {
    EXPECT_EQ(sharp::blend(r.a, r.b, r.w), r.mixed) << std::hex << r.a << " " << r.b << " " << r.w;
  }
  // Every weight and a spread of bytes: each byte between its two sources and as near as can be
  // to the exact mix.
  for (std::uint32_t w = 0; w < 256; ++w) {
    for (std::uint32_t x = 0; x < 256; x += 17) {
      for (std::uint32_t y = 0; y < 256; y += 15) {
        const std::uint32_t got = sharp::blend(x * 0x01010101u, y << 8, w);
        const double exact = (x * (256.0 - w) + y * w) / 256;
        ASSERT_LE(std::abs(static_cast<double>(got >> 8 & 0xFF) - exact), 0.5)
            << x << " " << y << " " << w;
        const double alone = x * (256.0 - w) / 256;
        ASSERT_LE(std::abs(static_cast<double>(got & 0xFF) - alone), 0.5);
      }
    }
  }
}

// A page of the game's kind: black with discs and text-like specks, and its colours.
template <typename P>
std::vector<P> gamePage(std::mt19937& random) {
  std::vector<P> page(640 * 480, 0);
  std::uniform_int_distribution<int> x(0, 639), y(0, 479), colour(1, 255);
  for (int d = 0; d < 25; ++d) {
    const int cx = x(random);
    const int cy = y(random);
    const auto c = static_cast<P>(colour(random) * (sizeof(P) == 1 ? 1u : 0x010203u));
    for (int py = std::max(cy - 10, 0); py <= std::min(cy + 10, 479); ++py) {
      for (int px = std::max(cx - 10, 0); px <= std::min(cx + 10, 639); ++px) {
        if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= 100)
          page[static_cast<std::size_t>(py) * 640 + px] = c;
      }
    }
  }
  for (int s = 0; s < 3000; ++s) {
    page[static_cast<std::size_t>(y(random)) * 640 + static_cast<std::size_t>(x(random))] =
        static_cast<P>(colour(random) * (sizeof(P) == 1 ? 1u : 0x030201u));
  }
  return page;
}

std::vector<std::uint32_t> palette() {
  std::vector<std::uint32_t> out(256);
  for (std::uint32_t i = 0; i < 256; ++i)
    out[i] = i == 0 ? 0 : 0xFF000000u | (i * 0x9E3779B9u >> 8);
  return out;
}

// A picture `w` x `h` in a target with a border of two pixels round it, so a stray store shows.
struct Canvas {
  static constexpr std::uint32_t kUntouched = 0xDEADBEEFu;
  int w, h;
  std::ptrdiff_t pitch;
  std::vector<std::uint32_t> pixels;
  Canvas(int width, int height)
      : w(width),
        h(height),
        pitch(width + 4),
        pixels(static_cast<std::size_t>((width + 4) * (height + 4)), kUntouched) {}
  sharp::Target target() { return {pixels.data() + 2 * pitch + 2, pitch}; }
  std::uint32_t at(int u, int v) const {
    return pixels[static_cast<std::size_t>((v + 2) * pitch + u + 2)];
  }
};

// The sharp scale's two steps worked out for one pixel: along the row in each of the two page
// rows, then down between them.
template <typename P, typename Colour>
std::uint32_t expected(const std::vector<P>& page, const Colour& colour, const sharp::Axis& xs,
                       const sharp::Axis& ys, int u, int v) {
  const sharp::Tap tx = xs.taps[static_cast<std::size_t>(u)];
  const sharp::Tap ty = ys.taps[static_cast<std::size_t>(v)];
  const auto along = [&](int row) {
    const P* r = page.data() + static_cast<std::ptrdiff_t>(row) * 640;
    const std::uint32_t a = colour(r[tx.first]);
    return tx.weight == 0
               ? a
               : sharp::blend(a, colour(r[tx.first + 1]), static_cast<std::uint32_t>(tx.weight));
  };
  const std::uint32_t top = along(ty.first);
  return ty.weight == 0
             ? top
             : sharp::blend(top, along(ty.first + 1), static_cast<std::uint32_t>(ty.weight));
}

const int kSizes[][2] = {{640, 480},  {1280, 960}, {960, 720},  {1440, 1080},
                         {1000, 750}, {1332, 999}, {664, 498},  {532, 399},
                         {320, 240},  {128, 96},   {2880, 2160}};

// Each size, with a game's page and one of noise where no two neighbours are alike: calls
// check(w, h, columns, rows, page).
template <typename P, typename Check>
void forEachPicture(std::uint32_t seed, const Check& check) {
  std::mt19937 random(seed);
  for (const auto& size : kSizes) {
    const int w = size[0];
    const int h = size[1];
    const sharp::Axis xs = sharp::makeAxis(w, 640);
    const sharp::Axis ys = sharp::makeAxis(h, 480);
    std::vector<P> noise(640 * 480);
    for (P& p : noise) p = static_cast<P>(random());
    for (const std::vector<P>& page : {gamePage<P>(random), noise}) check(w, h, xs, ys, page);
  }
}

template <typename P, typename Colour>
void checkWholePictures(const Colour& colour) {
  std::vector<std::uint32_t> scratch;
  forEachPicture<P>(17, [&](int w, int h, const sharp::Axis& xs, const sharp::Axis& ys,
                            const std::vector<P>& page) {
    Canvas canvas(w, h);
    sharp::paint(page.data(), colour, xs, ys, {0, 0, w, h}, canvas.target(), scratch);
    for (int v = -2; v < h + 2; ++v) {
      for (int u = -2; u < w + 2; ++u) {
        const bool inside = u >= 0 && u < w && v >= 0 && v < h;
        const std::uint32_t want =
            inside ? expected(page, colour, xs, ys, u, v) : Canvas::kUntouched;
        ASSERT_EQ(canvas.at(u, v), want) << w << "x" << h << " pixel " << u << ", " << v;
      }
    }
  });
}

TEST(SharpPaint, AWholePictureIsTheTwoStepMixAtEightBits) {
  const std::vector<std::uint32_t> colours = palette();
  checkWholePictures<std::uint8_t>([&colours](std::uint8_t p) { return colours[p]; });
}

TEST(SharpPaint, AWholePictureIsTheTwoStepMixAtThirtyTwoBits) {
  checkWholePictures<std::uint32_t>([](std::uint32_t p) { return p; });
  checkWholePictures<std::uint32_t>(sharp::AsIs{});
}

// Many small changes, each painted where the change finder says and nowhere else, give the
// picture a whole paint of the last page gives, pixel for pixel.
template <typename P, typename Colour>
void checkSmallChanges(const Colour& colour) {
  std::mt19937 random(4);
  std::vector<std::uint32_t> scratch;
  std::vector<Rect> changed;
  for (const auto& size : kSizes) {
    const int w = size[0];
    const int h = size[1];
    // 4K is the whole-picture test's; here it would only repeat 5x's tables at four times the
    // cost.
    if (w > 2000) continue;
    const sharp::Axis xs = sharp::makeAxis(w, 640);
    const sharp::Axis ys = sharp::makeAxis(h, 480);
    std::vector<P> shown = gamePage<P>(random);
    Canvas picture(w, h);
    sharp::paint(shown.data(), colour, xs, ys, {0, 0, w, h}, picture.target(), scratch);
    std::uniform_int_distribution<int> x(-12, 651), y(-12, 491), colour8(0, 255);
    for (int step = 0; step < 60; ++step) {
      std::vector<P> next = shown;
      // A disc moves a few pixels, a pixel at an edge of the page changes, a text cell changes.
      const int cx = x(random);
      const int cy = y(random);
      const auto c = static_cast<P>(colour8(random) * (sizeof(P) == 1 ? 1u : 0x010101u));
      for (int py = std::max(cy - 10, 0); py <= std::min(cy + 10, 479); ++py) {
        for (int px = std::max(cx - 10, 0); px <= std::min(cx + 10, 639); ++px) {
          if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= 100) {
            next[static_cast<std::size_t>(py) * 640 + px] = c;
          }
        }
      }
      next[static_cast<std::size_t>(step % 2 == 0 ? 0 : 479) * 640 + (step % 3 == 0 ? 0 : 639)] ^=
          1;
      const int cell = step % 80;
      for (int py = 0; py < 8; ++py) next[static_cast<std::size_t>(py) * 640 + cell * 8 + py] = c;
      changes::find(shown.data(), next.data(), changed);
      // Every fifth step: nothing painted outside the output of the changed rectangles.
      const bool look = step % 5 == 0;
      const Canvas before = look ? picture : Canvas(0, 0);
      for (const Rect& rect : changed) {
        sharp::paint(next.data(), colour, xs, ys, sharp::outputOf(xs, ys, rect), picture.target(),
                     scratch);
      }
      for (int v = -2; look && v < h + 2; ++v) {
        for (int u = -2; u < w + 2; ++u) {
          if (picture.at(u, v) == before.at(u, v)) continue;
          bool inRect = false;
          for (const Rect& rect : changed) {
            const Rect out = sharp::outputOf(xs, ys, rect);
            inRect = inRect || (u >= out.x && u < out.x + out.w && v >= out.y && v < out.y + out.h);
          }
          ASSERT_TRUE(inRect) << w << "x" << h << " pixel " << u << ", " << v;
        }
      }
      shown.swap(next);
    }
    Canvas whole(w, h);
    sharp::paint(shown.data(), colour, xs, ys, {0, 0, w, h}, whole.target(), scratch);
    ASSERT_EQ(picture.pixels, whole.pixels) << w << "x" << h << " after 60 small changes";
  }
}

TEST(SharpPaint, ManySmallChangesGiveTheWholePictureAtEightBits) {
  const std::vector<std::uint32_t> colours = palette();
  checkSmallChanges<std::uint8_t>([&colours](std::uint8_t p) { return colours[p]; });
}

TEST(SharpPaint, ManySmallChangesGiveTheWholePictureAtThirtyTwoBits) {
  checkSmallChanges<std::uint32_t>(sharp::AsIs{});
}

TEST(SharpPaint, TheOutputOfAPageRectangleTakesInTheMixesAtItsEdges) {
  const sharp::Axis xs = sharp::makeAxis(1440, 640);
  const sharp::Axis ys = sharp::makeAxis(1080, 480);
  // Page pixels 1-2 of both axes: from the mix of 0 and 1 (output 2) to the mix of 2 and 3
  // (output 6).
  EXPECT_EQ(sharp::outputOf(xs, ys, {1, 1, 2, 2}), (Rect{2, 2, 5, 5}));
  EXPECT_EQ(sharp::outputOf(xs, ys, {0, 0, 640, 480}), (Rect{0, 0, 1440, 1080}));
  EXPECT_EQ(sharp::outputOf(xs, ys, {624, 464, 16, 16}), (Rect{1404, 1044, 36, 36}));
}

TEST(SharpPaint, BandsCoverTheirRectangleInRowsOfTheirOwn) {
  struct Row {
    Rect out;
    int bands;
  };
  const Row rows[] = {
      {{0, 0, 1440, 1080}, 23},  // 1 555 200 pixels: 64 K each
      {{0, 0, 2880, 2160}, 94},
      {{10, 7, 300, 200}, 1},  // below one band's pixels
      {{0, 0, 4000, 40}, 2},   // wide and low: no band under 16 rows
      {{0, 0, 9000, 10}, 1},
      // Wider than 4096: the rows cap the bands, so none is under 16 rows.
      {{0, 0, 5760, 4320}, 270},  // 8K full screen's area: 379 by its pixels
      {{0, 0, 5120, 64}, 4},
  };
  for (const Row& r : rows) {
    std::vector<Rect> pieces;
    sharp::bands(r.out, pieces);
    ASSERT_EQ(static_cast<int>(pieces.size()), r.bands) << r.out.w << "x" << r.out.h;
    int next = r.out.y;
    for (const Rect& piece : pieces) {
      EXPECT_EQ(piece.x, r.out.x);
      EXPECT_EQ(piece.w, r.out.w);
      EXPECT_EQ(piece.y, next);
      EXPECT_GE(piece.h, std::min(r.out.h, sharp::kLeastBandRows));
      next = piece.y + piece.h;
    }
    EXPECT_EQ(next, r.out.y + r.out.h);
  }
}

// A whole picture painted by the crew in bands is the picture painted in one piece: a band
// that starts inside a page row, or on a row that mixes two, scales what it needs afresh.
template <typename P, typename Colour>
void checkBands(const Colour& colour) {
  std::vector<std::uint32_t> scratch;
  PaintCrew crew(3);
  forEachPicture<P>(23, [&](int w, int h, const sharp::Axis& xs, const sharp::Axis& ys,
                            const std::vector<P>& page) {
    Canvas one(w, h);
    sharp::paint(page.data(), colour, xs, ys, {0, 0, w, h}, one.target(), scratch);
    // The presenter's bands, and bands of every height from one row up.
    std::vector<Rect> presenter;
    sharp::bands({0, 0, w, h}, presenter);
    std::vector<Rect> steps;
    for (int y = 0, step = 1; y < h; y += step, ++step) {
      steps.push_back({0, y, w, std::min(step, h - y)});
    }
    const auto run = [&](const std::vector<Rect>& list) {
      Canvas canvas(w, h);
      crew.run(
          static_cast<int>(list.size()),
          [&](int i, std::vector<std::uint32_t>& own) {
            sharp::paint(page.data(), colour, xs, ys, list[static_cast<std::size_t>(i)],
                         canvas.target(), own);
          },
          scratch);
      return canvas.pixels;
    };
    ASSERT_EQ(run(presenter), one.pixels) << w << "x" << h << " in the presenter's bands";
    ASSERT_EQ(run(steps), one.pixels) << w << "x" << h << " in bands of 1, 2, 3 ... rows";
  });
}

TEST(SharpPaint, BandsGiveTheWholePictureAtEightBits) {
  const std::vector<std::uint32_t> colours = palette();
  checkBands<std::uint8_t>([&colours](std::uint8_t p) { return colours[p]; });
}

TEST(SharpPaint, BandsGiveTheWholePictureAtThirtyTwoBits) {
  checkBands<std::uint32_t>(sharp::AsIs{});
}

}  // namespace
