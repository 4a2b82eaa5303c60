// The drawing kernels of the frame measured alone on a private page, each next to the variants
// that could replace it: filling the runs of the frame's discs (the screen service's own fill,
// fill.h, against others), painting text cells, clearing.
#include "kernels_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "edition.h"
#include "fill.h"
#include "font.h"
#include "screen.h"

namespace {

alignas(64) Pixel page[kPagePixels];

struct Run {
  int y, a, b;
};

// The runs of one disc as the screen service fills them: drawn alone on the work page, each
// row's extent read back. Centred at (0, 0); the kernels move them.
std::vector<Run> discRuns(int radius) {
  openScreen(kAreaWidth, kAreaHeight, kDepth, 2, 0, 0);
  fillCircle(320, 240, static_cast<float>(radius), 1);
  std::vector<Run> runs;
  for (int y = 0; y < kAreaHeight; ++y) {
    int a = -1, b = -1;
    for (int x = 0; x < kAreaWidth; ++x) {
      if (pixelAt(0, x, y) == 0) continue;
      if (a < 0) a = x;
      b = x;
    }
    if (a >= 0) runs.push_back({y - 240, a - 320, b - 320});
  }
  clearWorkPage();
  return runs;
}

// Where the kernels put the discs: the heavy frame's 500 small discs spread over the page, or
// its 13 rings at the centre.
struct Disc {
  int x, y, radius;
};

std::vector<Disc> smallDiscs() {
  std::vector<Disc> d;
  std::uint32_t seed = 99;
  for (int i = 0; i < 500; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int x = 6 + static_cast<int>((seed >> 8) % 628);
    seed = seed * 1103515245u + 12345u;
    const int y = 6 + static_cast<int>((seed >> 8) % 468);
    d.push_back({x, y, 6});
  }
  return d;
}

std::vector<Disc> ringDiscs() {
  std::vector<Disc> d;
  for (int r = 120; r >= 0; r -= 10) d.push_back({320, 240, r});
  return d;
}

// --- Ways to fill one run of n >= 1 pixels. ---

// How the screen service first filled its runs.
inline void fillStd(Pixel* p, std::size_t n, Pixel c) {
  std::fill_n(p, n, c);
}

// memset per run: only a byte pattern, so only the palette edition can use it.
inline void fillMemset(Pixel* p, std::size_t n, Pixel c) {
  if constexpr (sizeof(Pixel) == 1) {
    std::memset(p, c, n);
  } else {
    std::fill_n(p, n, c);
  }
}

// A plain loop that the compiler must not turn into memset or rep stos.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void fillLoop(Pixel* p, std::size_t n,
                                                                            Pixel c) {
  for (std::size_t i = 0; i < n; ++i) p[i] = c;
}

// 8-byte stores for 8 to 64 bytes, the last one ending at the run's end; memset, or std::fill_n
// for a colour whose bytes differ, for the rest.
inline void fillWords(Pixel* p, std::size_t n, Pixel c) {
  const std::size_t bytes = n * sizeof(Pixel);
  if (bytes > 64 || bytes < 8) {
    if (c == static_cast<Pixel>(0x01010101u * (c & 0xFF))) {
      std::memset(p, c & 0xFF, bytes);
    } else {
      std::fill_n(p, n, c);
    }
    return;
  }
  const std::uint64_t pattern = kPaletteEdition ? 0x0101010101010101u * c : 0x0000000100000001u * c;
  auto* b = reinterpret_cast<unsigned char*>(p);
  for (std::size_t at = 0; at + 8 < bytes; at += 8) std::memcpy(b + at, &pattern, 8);
  std::memcpy(b + bytes - 8, &pattern, 8);
}

using FillRun = void (*)(Pixel*, std::size_t, Pixel);

// A run cut to the page as the screen service cuts it, so that the compiler knows as much about
// its length as it does there (it turns std::fill_n of at most 640 bytes into rep stos).
template <FillRun fill>
inline void fillRun(std::int64_t y, std::int64_t a, std::int64_t b, Pixel colour) {
  if (y < 0 || y >= kAreaHeight) return;
  a = std::max<std::int64_t>(a, 0);
  b = std::min<std::int64_t>(b, kAreaWidth - 1);
  if (a > b) return;
  fill(page + y * kPageStride + a, static_cast<std::size_t>(b - a + 1), colour);
}

template <FillRun fill>
void discs(benchmark::State& state, const std::vector<Disc>& where) {
  std::vector<std::vector<Run>> runs(121);
  std::size_t pixels = 0;
  for (const Disc& d : where) {
    auto& mine = runs[static_cast<std::size_t>(d.radius)];
    if (mine.empty()) mine = discRuns(d.radius);
    for (const Run& r : mine) pixels += static_cast<std::size_t>(r.b - r.a + 1);
  }
  for (auto _ : state) {
    for (const Disc& d : where) {
      const Pixel colour = static_cast<Pixel>(d.radius + 1);
      for (const Run& r : runs[static_cast<std::size_t>(d.radius)]) {
        fillRun<fill>(d.y + r.y, d.x + r.a, d.x + r.b, colour);
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pixels * sizeof(Pixel)));
}

// --- Ways to paint one 8 x 8 text cell, opaquely. ---

constexpr Pixel kInk = kPaletteEdition ? 7 : 0xE0E0E0;
constexpr Pixel kPaper = 0;

// What the text service does now: one select a pixel.
void glyphBits(Pixel* cell, unsigned char c) {
  for (int y = 0; y < 8; ++y) {
    const unsigned bits = kFont8x8[c][y];
    Pixel* p = cell + y * kPageStride;
    for (int x = 0; x < 8; ++x) p[x] = (bits & (0x80u >> x)) ? kInk : kPaper;
  }
}

// A mask a pixel from a 256-entry table of the row's bits, blended with and/or.
struct RowMasks {
  Pixel mask[256][8];
};
const RowMasks& rowMasks() {
  static const RowMasks table = [] {
    RowMasks t{};
    for (unsigned bits = 0; bits < 256; ++bits) {
      for (int x = 0; x < 8; ++x) {
        t.mask[bits][x] = (bits & (0x80u >> x)) ? static_cast<Pixel>(~Pixel{0}) : Pixel{0};
      }
    }
    return t;
  }();
  return table;
}

void glyphMasks(Pixel* cell, unsigned char c) {
  const RowMasks& t = rowMasks();
  for (int y = 0; y < 8; ++y) {
    const Pixel* m = t.mask[kFont8x8[c][y]];
    Pixel* p = cell + y * kPageStride;
    for (int x = 0; x < 8; ++x) {
      p[x] = static_cast<Pixel>((m[x] & kInk) | (static_cast<Pixel>(~m[x]) & kPaper));
    }
  }
}

using PaintGlyph = void (*)(Pixel*, unsigned char);

// The heavy frame's HUD text: its 57 cells.
constexpr const char* kHudText = "Peta-blastCHARGING...MegaChow: 5000 out of: 10000FPS: 512";

template <PaintGlyph paint>
void glyphs(benchmark::State& state) {
  for (auto _ : state) {
    int column = 0;
    for (const char* s = kHudText; *s != 0; ++s, ++column) {
      paint(page + (column / 80) * 8 * kPageStride + (column % 80) * 8,
            static_cast<unsigned char>(*s));
    }
    benchmark::ClobberMemory();
  }
  state.counters["cells"] = static_cast<double>(std::strlen(kHudText));
}

// --- Ways to clear the page to colour 0. ---

void clearStd(benchmark::State& state) {
  Pixel background = 0;
  benchmark::DoNotOptimize(background);  // a run-time colour, as in the service
  for (auto _ : state) {
    std::fill_n(page, kPagePixels, background);
    benchmark::ClobberMemory();
  }
}

void clearMemset(benchmark::State& state) {
  for (auto _ : state) {
    std::memset(page, 0, sizeof page);
    benchmark::ClobberMemory();
  }
}

}  // namespace

void registerKernelBenchmarks() {
  static const std::vector<Disc> small = smallDiscs();
  static const std::vector<Disc> rings = ringDiscs();
  struct Method {
    const char* name;
    void (*small)(benchmark::State&, const std::vector<Disc>&);
  };
  const Method methods[] = {{"fill_n", discs<fillStd>},
                            {"memset", discs<fillMemset>},
                            {"loop", discs<fillLoop>},
                            {"words", discs<fillWords>},
                            {"service", discs<fillPixels>}};
  for (const Method& m : methods) {
    if (!kPaletteEdition && std::string_view(m.name) == "memset") continue;
    benchmark::RegisterBenchmark((std::string("kernel/enemyDiscs/") + m.name).c_str(),
                                 [f = m.small](benchmark::State& s) { f(s, small); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("kernel/ringDiscs/") + m.name).c_str(),
                                 [f = m.small](benchmark::State& s) { f(s, rings); })
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("kernel/hudText/bits", glyphs<glyphBits>);
  benchmark::RegisterBenchmark("kernel/hudText/masks", glyphs<glyphMasks>);
  benchmark::RegisterBenchmark("kernel/clear/fill_n", clearStd)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("kernel/clear/memset", clearMemset)->Unit(benchmark::kMicrosecond);
}
