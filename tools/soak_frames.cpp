// The headless soak: a million (or the given number of) heaviest frames on the scripted window,
// printing the resident memory before and after and the frames per second. Fails when the
// resident memory grew by more than 1 MiB after the warm-up.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "soak_load.h"

// Drives one HeavyLoad through begin(), an untimed warm-up and then the timed frames, reading
// memory on both sides of the timed part. The figures are printed before the memory checks, so a
// run that fails on memory still reports them. Exits with 0 on a pass, 1 on a failed run and 2 on
// a bad frame count.
int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 1'000'000;
  const long warmUp = 2000;
  // atol gives 0 for text that is not a number, so that ends here too.
  if (frames <= 0) {
    std::fprintf(stderr, "usage: %s [frames]\n", argv[0]);
    return 2;
  }
  try {
    soak::HeavyLoad load;
    load.begin();
    for (long i = 0; i < warmUp; ++i) load.frame();
    // Read after the warm-up, so that memory first touched in those frames does not count as
    // growth.
    const long before = soak::residentBytes();
    const long anonBefore = soak::statusKib("RssAnon");
    const long fileBefore = soak::statusKib("RssFile");
    const auto started = std::chrono::steady_clock::now();
    long peak = before;
    for (long i = 1; i <= frames; ++i) {
      load.frame();
      // The peak is the highest of these samples and the final reading, not of every frame.
      if (i % 100000 == 0) {
        const long now = soak::residentBytes();
        if (now > peak) peak = now;
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("  %ld frames, %.1f s, resident %ld KiB\n", i, s, now / 1024);
        std::fflush(stdout);
      }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long after = soak::residentBytes();
    if (after > peak) peak = after;
    const soak::Counts& c = load.counts();
    const long anonAfter = soak::statusKib("RssAnon");
    const long fileAfter = soak::statusKib("RssFile");
    std::printf("edition %d: %ld frames (after %ld warm-up) in %.1f s, %.0f frames/s\n", kDepth,
                frames, warmUp, seconds, frames / seconds);
    std::printf("resident memory: %ld KiB before, %ld KiB after, %+ld KiB, peak %ld KiB\n",
                before / 1024, after / 1024, (after - before) / 1024, peak / 1024);
    std::printf(
        "  of which anonymous %ld -> %ld KiB, file-backed (code, libraries) %ld -> %ld KiB\n",
        anonBefore, anonAfter, fileBefore, fileAfter);
    // These counts include the warm-up: by default they cover 1,002,000 frames, while frames/s
    // covers 1,000,000.
    std::printf(
        "work: %ld enemy steps (%.1f per frame), %ld blasts, %ld frames with rings, "
        "%ld frames with the pointer outside\n",
        c.steps, static_cast<double>(c.steps) / c.frames, c.blasts, c.ringFrames, c.outsideFrames);
    // residentBytes() gives 0 on failure; two failed readings would otherwise pass as no growth.
    if (before <= 0) {
      std::printf("FAIL: no resident memory figure\n");
      return 1;
    }
    // Growth of exactly 1,048,576 bytes still passes, as does a shrinking process.
    if (after - before > (1 << 20)) {
      std::printf("FAIL: resident memory grew by more than 1 MiB\n");
      return 1;
    }
    std::printf("PASS\n");
    return 0;
  } catch (const ProgramEnded& end) {
    // Even status 0 fails here, because the run was cut short.
    std::printf("FAIL: the game ended the program (status %d)\n", end.status);
    return 1;
  } catch (const std::exception& e) {
    std::printf("FAIL: %s\n", e.what());
    return 1;
  }
}
