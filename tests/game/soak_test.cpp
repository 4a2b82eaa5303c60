// A long run of the heaviest frames: the work is really done (steps, blasts, rings) and the
// resident memory does not grow.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "soak_load.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's allocator keeps freed memory in quarantine, and its shadow grows with what is
// touched, so resident memory says nothing about leaks there; fewer frames, and the sanitizer
// itself watches every access.
constexpr long kWarmUp = 200;
constexpr long kFrames = 1200;
constexpr bool kMeasure = false;
#else
constexpr long kWarmUp = 2000;
constexpr long kFrames = 100000;
constexpr bool kMeasure = true;
#endif

TEST(Soak, HeavyFramesKeepMemoryFlat) {
  soak::HeavyLoad load;
  load.begin();
  for (long i = 0; i < kWarmUp; ++i) load.frame();
  const long before = soak::residentBytes();
  const long anonBefore = soak::statusKib("RssAnon");
  const auto started = std::chrono::steady_clock::now();
  for (long i = 0; i < kFrames; ++i) load.frame();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const long after = soak::residentBytes();
  const long anonAfter = soak::statusKib("RssAnon");
  const soak::Counts& c = load.counts();
  std::cout << "[ soak     ] " << kFrames << " frames in " << seconds << " s ("
            << static_cast<long>(kFrames / seconds) << " frames/s), resident " << before / 1024
            << " KiB before, " << after / 1024 << " KiB after (anonymous " << anonBefore << " -> "
            << anonAfter << " KiB); " << c.steps << " steps, " << c.blasts << " blasts, "
            << c.ringFrames << " frames with rings\n";

  // The load is what it claims: every enemy steps in every frame but for those a blast has
  // stunned, the rings are drawn in every frame, and the rules fire a blast every 1024 frames.
  const long frames = c.frames;
  EXPECT_GT(c.steps, frames * 500 * 80 / 100);
  EXPECT_EQ(c.ringFrames, frames);
  EXPECT_GE(c.blasts, frames / soak::kRealBlastEvery);
  EXPECT_GT(c.outsideFrames, 0);
  if (kMeasure) {
    ASSERT_GT(before, 0) << "no resident memory figure in /proc/self/statm";
    EXPECT_LE(after - before, 1 << 20) << "resident memory grew";
    // The first runs of rare paths page in code; the heap and the stack must not grow at all.
    if (anonBefore >= 0) {
      EXPECT_LE(anonAfter - anonBefore, 256) << "anonymous memory grew";
    }
  }
}

}  // namespace
