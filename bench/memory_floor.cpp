// The memory floor (memory_floor.h): the stress frame's primitives counted on a page, and memset
// of as many bytes.
#include "memory_floor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "frame_loads.h"
#include "game_state.h"
#include "screen.h"
#include "window_state.h"

namespace {

std::size_t countLit() {
  const Pixel* page = pageBuffer(workPageIndex());
  return static_cast<std::size_t>(
      std::count_if(page, page + kPagePixels, [](Pixel p) { return p != 0; }));
}

std::size_t discPixels(int radius) {
  clearWorkPage();
  fillCircle(320, 240, static_cast<float>(radius), 1);
  return countLit();
}

std::size_t textCells(std::string_view text) {
  return text.size();
}

std::string spelled(std::int32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "% d", v);
  return text;
}

alignas(64) Pixel floorPage[kPagePixels];

// Writes `bytes` bytes into one page-sized buffer, a page at a time, as the frame writes within
// its page.
void memsetBytes(std::size_t bytes) {
  auto* p = reinterpret_cast<unsigned char*>(floorPage);
  while (bytes > 0) {
    const std::size_t n = std::min(bytes, sizeof floorPage);
    std::memset(p, 0, n);
    bytes -= n;
  }
  benchmark::ClobberMemory();
}

void memoryFloor(benchmark::State& state) {
  const std::size_t bytes = heavyFloor(kEnemySlots).bytes();
  benchmark::DoNotOptimize(floorPage);
  for (auto _ : state) memsetBytes(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void memsetPage(benchmark::State& state) {
  benchmark::DoNotOptimize(floorPage);
  for (auto _ : state) memsetBytes(sizeof floorPage);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sizeof floorPage));
}

}  // namespace

std::size_t FloorCount::bytes() const {
  return pixels() * sizeof(Pixel);
}

// Every primitive of the heavy frame counted once, whole, as drawn alone on a cleared page. The
// charge text is the widest of the four ("CHARGING..."), the frame counter reads 512 (the frames
// in one fake second).
FloorCount heavyFloor(std::int32_t enemies) {
  load::freshGame(load::kDifficulty, 1);
  FloorCount f{};
  f.page = kPagePixels;
  f.enemies = static_cast<std::size_t>(enemies) * discPixels(6);
  f.chows = kChowSlots * discPixels(5);
  for (int r = 120; r >= 0; r -= 10) f.rings += discPixels(r);
  f.player = discPixels(10);
  clearWorkPage();
  fillBox(500, 0, 500, 7, 1);
  f.box = countLit();
  f.cells = textCells("Peta-blast") + textCells("CHARGING...") + textCells("MegaChow:") +
            spelled(load::kHeavyMegaChow).size() + textCells(" out of:") +
            spelled(load::kHeavyTarget).size();
  if (kPaletteEdition) f.cells += textCells("FPS: 512");
  return f;
}

void registerFloorBenchmarks() {
  benchmark::RegisterBenchmark("floor/heavyFrameBytes", memoryFloor)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("floor/onePage", memsetPage)->Unit(benchmark::kMicrosecond);
}
