// The pointer and clock reads of a frame (reading_bench.h), on the fake window and on the system
// clock the programs read.
#include "reading_bench.h"

#include <benchmark/benchmark.h>

#include <cstdint>

#include <time.h>

#include "counter.h"
#include "fake_window.h"
#include "input.h"
#include "window.h"

namespace {

void pointerRead(benchmark::State& state) {
  fakeReset();
  if (state.range(0) != 0) fakePointer(320, 240);
  std::int32_t x, y, wheel, buttons;
  for (auto _ : state) {
    readPointer(x, y, wheel, buttons);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
    benchmark::DoNotOptimize(wheel);
    benchmark::DoNotOptimize(buttons);
  }
}

// The system call behind the clock of the programs until the time-stamp counter took over.
void monotonicClock(benchmark::State& state) {
  timespec now{};
  for (auto _ : state) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    benchmark::DoNotOptimize(now);
  }
}

// The scripted clock the scripted frames read.
void scriptedClock(benchmark::State& state) {
  fakeReset();
  for (auto _ : state) benchmark::DoNotOptimize(windowCounter());
}

// The system clock the programs and the real-clock frames read.
void systemClock(benchmark::State& state) {
  startCounter();
  for (auto _ : state) benchmark::DoNotOptimize(readCounter());
}

// A whole readClock of the game on the system clock, conversion to seconds included.
void gameClock(benchmark::State& state) {
  fakeReset();
  fakeUseSystemClock();
  for (auto _ : state) benchmark::DoNotOptimize(readClock());
}

}  // namespace

void registerReadingBenchmarks() {
  benchmark::RegisterBenchmark("pointer/readPointer", pointerRead)->Arg(0)->Arg(1);
  benchmark::RegisterBenchmark("clock/monotonic", monotonicClock);
  benchmark::RegisterBenchmark("clock/scripted", scriptedClock);
  benchmark::RegisterBenchmark("clock/system", systemClock);
  benchmark::RegisterBenchmark("clock/readClock", gameClock);
}
