// The painting helpers (paint_crew.h): every piece done once, by threads that work at once, each
// with scratch of its own, round after round.
#include "paint_crew.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

TEST(PaintCrew, DoesEveryPieceOnceInEveryRound) {
  for (const int helpers : {0, 1, 3}) {
    PaintCrew crew(helpers);
    EXPECT_EQ(crew.threads(), helpers + 1);
    std::vector<std::uint32_t> own;
    for (int round = 0; round < 2000; ++round) {
      const int count = round % 19;
      std::vector<std::atomic<int>> done(static_cast<std::size_t>(count));
      crew.run(
          count, [&done](int piece, std::vector<std::uint32_t>&) { ++done[piece]; }, own);
      for (int piece = 0; piece < count; ++piece) {
        ASSERT_EQ(done[static_cast<std::size_t>(piece)].load(), 1)
            << helpers << " helpers, round " << round << ", piece " << piece;
      }
    }
  }
}

TEST(PaintCrew, PiecesRunAtOnce) {
  // Each of the pieces waits until all are under way: done one after another, they would wait
  // for ever, and the test gives up after 10 s.
  PaintCrew crew(3);
  std::vector<std::uint32_t> own;
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> started = 0;
    std::atomic<bool> together = true;
    crew.run(
        4,
        [&](int, std::vector<std::uint32_t>&) {
          ++started;
          const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (started.load() < 4) {
            if (std::chrono::steady_clock::now() > limit) {
              together = false;
              return;
            }
            std::this_thread::yield();
          }
        },
        own);
    ASSERT_TRUE(together) << "round " << round;
  }
}

TEST(PaintCrew, EachThreadPaintsWithScratchOfItsOwn) {
  PaintCrew crew(3);
  std::vector<std::uint32_t> own;
  std::atomic<int> clashes = 0;
  std::atomic<int> next = 1;
  for (int round = 0; round < 200; ++round) {
    crew.run(
        24,
        [&](int, std::vector<std::uint32_t>& scratch) {
          // A mark of this piece's own over the scratch; another thread writing the same
          // scratch meanwhile would change it.
          const auto mark = static_cast<std::uint32_t>(next++);
          scratch.assign(4096, mark);
          for (int spin = 0; spin < 200; ++spin) std::this_thread::yield();
          for (const std::uint32_t v : scratch) {
            if (v != mark) {
              ++clashes;
              break;
            }
          }
        },
        own);
  }
  EXPECT_EQ(clashes.load(), 0);
  EXPECT_FALSE(own.empty());  // the calling thread painted too
}

}  // namespace
