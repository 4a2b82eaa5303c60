// Frame-rate benchmark of one edition: the shipped frame procedures against the fake window, on its
// scripted clock or the system clock the programs read, at the frame loads (frame_loads.h: the
// loads the game plays, a stress load and growing ones), the stress frame procedure by procedure;
// with the memory floor, the reads and the drawing kernels beside them, and the report after.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "fake_window.h"
#include "frame_loads.h"
#include "frame_report.h"
#include "game_state.h"
#include "hud.h"
#include "kernels_bench.h"
#include "memory_floor.h"
#include "reading_bench.h"
#include "rules.h"
#include "screen.h"

namespace {

// The input reads of a frame in which no enemy steps, counted before the runs.
long pollsWithoutSteps = 0;

// Runs the frames; whole frames also count, per frame, the clock readings and the enemies that
// stepped.
template <typename Frame>
void runFrames(benchmark::State& state, Frame frame, bool wholeFrames = false) {
  const long polls = fakePolls();
  const long reads = fakeClockReads();
  try {
    for (auto _ : state) frame();
  } catch (const ProgramEnded&) {
    state.SkipWithError("the game ended during the run");
    return;
  }
  if (!load::fieldKept()) {
    state.SkipWithError("the player was reached: MegaChow or the level changed");
    return;
  }
  const auto frames = static_cast<double>(state.iterations());
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["enemies"] = game.enemyCount;
  if (wholeFrames) {
    state.counters["reads"] = static_cast<double>(fakeClockReads() - reads) / frames;
    state.counters["steppers"] =
        static_cast<double>(fakePolls() - polls) / frames - static_cast<double>(pollsWithoutSteps);
  }
}

void wholeFrame() {
  benchmark::DoNotOptimize(load::loadFrame());
}

void lightFrame(benchmark::State& state) {
  load::setUpLight(load::Clock::scripted);
  runFrames(state, wholeFrame, true);
}

void growthFrame(benchmark::State& state) {
  load::setUpGrowth(static_cast<std::int32_t>(state.range(0)));
  runFrames(state, wholeFrame, true);
}

// The loads the game plays, and the stress load, with either clock.
void playedFrame(benchmark::State& state, void (*setUp)(load::Clock), load::Clock clock) {
  setUp(clock);
  runFrames(state, wholeFrame, true);
}

// The stress frame's procedures one at a time, to see where the frame goes.
void heavyContacts(benchmark::State& state) {
  load::setUpStress(load::Clock::scripted);
  runFrames(state, [] {
    load::startFrame();
    updateContacts();
  });
}

void heavyMoves(benchmark::State& state) {
  load::setUpStress(load::Clock::scripted);
  runFrames(state, [] {
    load::startFrame();
    moveEnemies();
  });
}

void heavyClear(benchmark::State& state) {
  load::setUpStress(load::Clock::scripted);
  runFrames(state, clearWorkPage);
}

void heavyDraw(benchmark::State& state) {
  load::setUpStress(load::Clock::scripted);
  runFrames(state, [] {
    load::startFrame();
    drawFrame();
  });
}

void registerFrameBenchmarks() {
  benchmark::RegisterBenchmark("frame/light", lightFrame)->Unit(benchmark::kMicrosecond);
  for (const load::PlayedLoad& played : load::kPlayedLoads) {
    for (const load::Clock clock : {load::Clock::scripted, load::Clock::system}) {
      const std::string name = std::string("frame/") + played.name +
                               (clock == load::Clock::scripted ? "/scripted" : "/real");
      benchmark::RegisterBenchmark(name.c_str(), playedFrame, played.setUp, clock)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::RegisterBenchmark("frame/enemies", growthFrame)
      ->Arg(50)
      ->Arg(100)
      ->Arg(250)
      ->Arg(500)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("heavy/updateContacts", heavyContacts)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("heavy/moveEnemies", heavyMoves)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("heavy/clearWorkPage", heavyClear)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("heavy/drawFrame", heavyDraw)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  pollsWithoutSteps = load::pollsOfAFrameWithoutSteps();
  // The defaults come first so that flags given on the command line override them; --quick
  // (for ctest) runs everything once, briefly.
  std::vector<char*> args{argv[0]};
  static char minTime[] = "--benchmark_min_time=0.2";
  static char repetitions[] = "--benchmark_repetitions=5";
  static char aggregates[] = "--benchmark_display_aggregates_only=true";
  static char quickTime[] = "--benchmark_min_time=0.005";
  bool quick = false;
  for (int i = 1; i < argc; ++i) quick = quick || std::string_view(argv[i]) == "--quick";
  if (quick) {
    args.push_back(quickTime);
  } else {
    args.insert(args.end(), {minTime, repetitions, aggregates});
  }
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--quick") args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  registerFrameBenchmarks();
  registerFloorBenchmarks();
  registerReadingBenchmarks();
  registerKernelBenchmarks();

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printSummary(reporter);
  return reporter.errors().empty() ? 0 : 1;
}
