// The memory floor of the stress frame: the bytes its primitives must write, each counted once,
// and the benchmarks that write as many with memset. Used by the frame bench and its report.
#pragma once

#include <cstddef>
#include <cstdint>

// The pixels of the stress frame's primitives, each drawn alone on a cleared page.
struct FloorCount {
  std::size_t page, enemies, chows, rings, player, box, cells;
  std::size_t pixels() const { return page + enemies + chows + rings + player + box + cells * 64; }
  std::size_t bytes() const;
};

// The floor of the stress frame with `enemies` enemies. Leaves a fresh game behind.
FloorCount heavyFloor(std::int32_t enemies);

// floor/heavyFrameBytes (memset of the stress frame's floor) and floor/onePage (of one page).
void registerFloorBenchmarks();
