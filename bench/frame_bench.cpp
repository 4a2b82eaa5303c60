// Frame-rate benchmark of one edition: the real frame procedures against the fake window at a
// light, a heavy and growing loads, the memory floor of the heavy frame and the pointer read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <time.h>

#include "clock_count.h"
#include "fake_window.h"
#include "game_state.h"
#include "geometry.h"
#include "hud.h"
#include "input.h"
#include "kernels_bench.h"
#include "rules.h"
#include "run_game.h"
#include "screen.h"
#include "window.h"

namespace {

// The field of every load. The player stays off the window, so readPointer reads (-1, -1): no
// button can fire a blast, and the player's disc is drawn clipped in the top-left corner. Chows
// sit still, all far from that corner, so MegaChow never grows and the level never ends. Enemies
// start at least kClearance pixels from the corner; at the heavy load one step is at most about
// 1.33 pixels an axis (550 px/s x 1/512 s x 124 %), so in kResetFrames frames an enemy closes
// in by under 120 pixels and never reaches the 16 at which it bites. Every kResetFrames frames
// the enemies are put back where they started (their step and bite times are kept). A run that
// still sees MegaChow change is reported as an error, not measured.
constexpr int kResetFrames = 64;
constexpr int kClearance = 150;
constexpr int kBiteReach = 10 + 6;
constexpr int kChowReach = 10 + 5;

// Fake seconds a frame. Heavy: every enemy is due for a step in every frame (1/512 s x 550 >= 1).
// Light: about what a frame takes on the machine, so enemies step once in some 70 frames.
constexpr double kHeavyFrame = 1.0 / 512;
constexpr double kLightFrame = 1.0 / 4096;
// The clock moves on between the moves and the drawing, as it does in the game: an enemy whose
// step time equals the drawing time would count as stunned and blink.
constexpr double kMoveTime = 1.0 / 65536;

// Difficulty 10 at level 50: 500 enemies at speed 5 x 10 + 10 x 50. Ten chows are kept, and
// MegaChow stays above a tenth of the target so the MegaChow line is printed every frame.
constexpr std::int32_t kDifficulty = 10;
constexpr std::uint32_t kHeavyLevel = 50;
constexpr std::int32_t kHeavySpeed = 5 * kDifficulty + 10 * kHeavyLevel;
constexpr std::int32_t kHeavyMegaChow = 5000;
constexpr std::int32_t kHeavyTarget = 10000;
constexpr std::int32_t kBlastX = 320;
constexpr std::int32_t kBlastY = 240;

constexpr std::array<Chow, kChowSlots> kChowSpots = {{{200, 60},
                                                      {420, 90},
                                                      {600, 160},
                                                      {120, 240},
                                                      {330, 300},
                                                      {560, 330},
                                                      {60, 420},
                                                      {250, 450},
                                                      {470, 440},
                                                      {620, 460}}};

struct Field {
  double frameStep;
  bool rings;  // blast rings at their largest in every frame
  std::array<Chow, kEnemySlots> start;
  std::int32_t megaChow;
  std::uint32_t level;
};

Field field;
double nextFrameTime = 0;
long frameNumber = 0;

// Enemy spots: whole discs on the page, at least kClearance from the player, the same every run.
std::array<Chow, kEnemySlots> enemySpots() {
  std::array<Chow, kEnemySlots> spots{};
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::int32_t>((seed >> 8) % range);
  };
  for (Chow& s : spots) {
    do {
      s.x = 6 + next(kScreenWidth - 12);
      s.y = 6 + next(kScreenHeight - 12);
    } while (distance(-1, -1, s.x, s.y) < kClearance);
  }
  return spots;
}

void restoreEnemies() {
  for (std::int32_t i = 0; i < game.enemyCount; ++i) {
    game.enemies[static_cast<std::size_t>(i)].x = field.start[static_cast<std::size_t>(i)].x;
    game.enemies[static_cast<std::size_t>(i)].y = field.start[static_cast<std::size_t>(i)].y;
  }
}

void rememberField(double frameStep, bool rings) {
  field.frameStep = frameStep;
  field.rings = rings;
  for (std::size_t i = 0; i < kEnemySlots; ++i) {
    field.start[i] = {game.enemies[i].x, game.enemies[i].y};
  }
  field.megaChow = game.megaChow;
  field.level = game.level;
  // As runGame does after the start screen.
  game.workPage = 0;
  setPages(game.workPage, 1 - game.workPage);
  setPointer(-1, -1, 0);
#if GRAZER_DEPTH == 8
  game.fpsFrames = 0;
  game.fpsShown = 0;
  game.fpsWindowStart = readClock();
#endif
  nextFrameTime = std::floor(fakeNow()) + 1.0;
  frameNumber = 0;
  // One frame ago, so the first step is as short as every later one.
  for (Enemy& e : game.enemies) e.stepTime = nextFrameTime - frameStep;
}

void openWindow() {
  fakeReset();
  startPlatform();
  openScreen(kScreenWidth, kScreenHeight, kDepth, 2, 0, 0);
  seedRandom(1);
  game = GameState{};
  game.difficulty = kDifficulty;
  game.chowRate = 10;
}

// Light: level 1 at difficulty 10 as the start screen sets it up, passed with a scripted Space.
void setUpLight() {
  openWindow();
  fakeSetPollStep(1.0 / 65536);
  const double t = fakeNow();
  fakeAt(t + 1.0 / 256, [] { fakeKey(57, true); });
  fakeAt(t + 2.0 / 256, [] { fakeKey(57, false); });
  levelScreen(1);
  fakeSetPollStep(0);
  // Spawning keeps enemies 80 pixels away, which is plenty for the few steps of the light load;
  // a chow spawned on the player would end the level, so such a chow goes to the far corner.
  for (std::int32_t i = 0; i < game.chowCount; ++i) {
    Chow& c = game.chows[static_cast<std::size_t>(i)];
    if (distance(-1, -1, c.x, c.y) <= kChowReach + 4) c = {639 - c.x, 479 - c.y};
  }
  rememberField(kLightFrame, false);
}

// Heavy and growth: the level-50 field with `enemies` enemies, all due for a step every frame.
void setUpHeavy(std::int32_t enemies) {
  openWindow();
  game.level = kHeavyLevel;
  game.enemySpeed = kHeavySpeed;
  game.enemyCount = enemies;
  game.chowCount = kChowSlots;
  game.megaChow = kHeavyMegaChow;
  game.megaChowTarget = kHeavyTarget;
  game.blastX = kBlastX;
  game.blastY = kBlastY;
  game.chows = kChowSpots;
  const auto spots = enemySpots();
  for (std::size_t i = 0; i < kEnemySlots; ++i) {
    game.enemies[i] = {spots[i].x, spots[i].y, 0.0, 0.0};
  }
  rememberField(kHeavyFrame, true);
}

// Starts the next frame's clock; the rings, when asked for, went off at the drawing time.
void startFrame() {
  fakeSetTime(nextFrameTime);
  nextFrameTime += field.frameStep;
  if (field.rings) game.blastTime = fakeNow() + kMoveTime;
  if (++frameNumber % kResetFrames == 0) restoreEnemies();
}

// One pass of the frame loop, in the loop's order.
void playFrame() {
  startFrame();
  updateContacts();
  moveEnemies();
  fakeAdvance(kMoveTime);
  clearWorkPage();
  drawFrame();
  printFrameRate();  // the palette edition's frame counter, as the loop runs it
  game.workPage = 1 - game.workPage;
  setPages(game.workPage, 1 - game.workPage);
  countFrame();
  benchmark::DoNotOptimize(keyDown(1));
}

bool fieldKept(benchmark::State& state) {
  if (game.megaChow == field.megaChow && game.level == field.level) return true;
  state.SkipWithError("the player was reached: MegaChow or the level changed");
  return false;
}

template <typename Frame>
void runFrames(benchmark::State& state, Frame frame) {
  try {
    for (auto _ : state) frame();
  } catch (const ProgramEnded&) {
    state.SkipWithError("the game ended during the run");
    return;
  }
  if (!fieldKept(state)) return;
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["enemies"] = game.enemyCount;
}

void lightFrame(benchmark::State& state) {
  setUpLight();
  runFrames(state, playFrame);
}

void heavyFrame(benchmark::State& state) {
  setUpHeavy(static_cast<std::int32_t>(state.range(0)));
  runFrames(state, playFrame);
}

// The heavy frame's procedures one at a time, to see where the frame goes.
void heavyContacts(benchmark::State& state) {
  setUpHeavy(kEnemySlots);
  runFrames(state, [] {
    startFrame();
    updateContacts();
  });
}

void heavyMoves(benchmark::State& state) {
  setUpHeavy(kEnemySlots);
  runFrames(state, [] {
    startFrame();
    moveEnemies();
  });
}

void heavyClear(benchmark::State& state) {
  setUpHeavy(kEnemySlots);
  runFrames(state, clearWorkPage);
}

void heavyDraw(benchmark::State& state) {
  setUpHeavy(kEnemySlots);
  runFrames(state, [] {
    startFrame();
    fakeAdvance(kMoveTime);
    drawFrame();
  });
}

// A fingerprint of what a fixed run of heavy frames leaves (enemies, MegaChow, both pages), so a
// faster frame can be shown to draw and move exactly as before.
std::uint64_t heavyFingerprint() {
  setUpHeavy(kEnemySlots);
  for (int i = 0; i < 2 * kResetFrames + 7; ++i) playFrame();
  std::uint64_t h = 1469598103934665603u;
  auto mix = [&h](const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211u;
  };
  for (const Enemy& e : game.enemies) {
    mix(&e.x, sizeof e.x);
    mix(&e.y, sizeof e.y);
    mix(&e.stepTime, sizeof e.stepTime);
  }
  mix(&game.megaChow, sizeof game.megaChow);
  for (int page = 0; page < 2; ++page) mix(pageBuffer(page), kPagePixels * sizeof(Pixel));
  return h;
}

// --- The memory floor: the bytes the heavy frame must write, written by memset. ---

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

struct FloorCount {
  std::size_t page, enemies, chows, rings, player, box, cells;
  std::size_t pixels() const { return page + enemies + chows + rings + player + box + cells * 64; }
  std::size_t bytes() const { return pixels() * sizeof(Pixel); }
};

// Every primitive of the heavy frame counted once, whole, as drawn alone on a cleared page. The
// charge text is the widest of the four ("CHARGING..."), the frame counter reads 512 (the frames
// in one fake second).
FloorCount heavyFloor(std::int32_t enemies) {
  openWindow();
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
            spelled(kHeavyMegaChow).size() + textCells(" out of:") + spelled(kHeavyTarget).size();
  if (kPaletteEdition) f.cells += textCells("FPS: 512");
  return f;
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

// --- The pointer read. ---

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

// The SDL window's clock source, which the fake's scripted clock stands in for here: every
// readClock of the game costs one of these on top of the figures above.
void monotonicClock(benchmark::State& state) {
  timespec now{};
  for (auto _ : state) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    benchmark::DoNotOptimize(now);
  }
}

// The scripted clock the frames above read.
void scriptedClock(benchmark::State& state) {
  fakeReset();
  for (auto _ : state) benchmark::DoNotOptimize(windowCounter());
}

// Input reads (windowPoll calls) and clock readings of one frame, the field set up by `setUp`.
struct FrameReads {
  long polls, clock;
};

template <typename SetUp>
FrameReads readsOfOneFrame(SetUp setUp) {
  setUp();
  playFrame();
  const long polls = fakePolls();
  const long clock = clockReadings();
  playFrame();
  return {fakePolls() - polls, clockReadings() - clock};
}

// --- Summary. ---

double nanoseconds(const benchmark::BenchmarkReporter::Run& run) {
  double scale = 1;
  switch (run.time_unit) {
    case benchmark::kNanosecond:
      scale = 1;
      break;
    case benchmark::kMicrosecond:
      scale = 1e3;
      break;
    case benchmark::kMillisecond:
      scale = 1e6;
      break;
    case benchmark::kSecond:
      scale = 1e9;
      break;
  }
  return run.GetAdjustedRealTime() * scale;
}

// Prints Google Benchmark's table and keeps each benchmark's median time for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name =
          run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      if (run.error_occurred) {
        errors_.push_back(name + ": " + run.error_message);
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[name] = nanoseconds(run);
      } else if (run.run_type == Run::RT_Iteration) {
        samples_[name].push_back(nanoseconds(run));
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Median time in ns, or a negative value when the benchmark did not run.
  double time(const std::string& name) const {
    if (auto m = medians_.find(name); m != medians_.end()) return m->second;
    auto s = samples_.find(name);
    if (s == samples_.end() || s->second.empty()) return -1;
    std::vector<double> v = s->second;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }

  const std::vector<std::string>& errors() const { return errors_; }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, std::vector<double>> samples_;
  std::vector<std::string> errors_;
};

const char* const kEdition =
    kPaletteEdition ? "palette edition (grazer8)" : "true-colour edition (grazer32)";

void printSummary(const SummaryReporter& r) {
  const FloorCount f = heavyFloor(kEnemySlots);
  std::printf("\n== Frame rate, %s ==\n", kEdition);
  std::printf("%-40s %8s %12s %10s\n", "load", "enemies", "frame (us)", "fps");
  struct Row {
    const char* label;
    const char* name;
    int enemies;
  };
  const Row rows[] = {
      {"light: level 1, difficulty 10", "frame/light", 10},
      {"growth: all stepping, rings, HUD", "frame/enemies/50", 50},
      {"growth: all stepping, rings, HUD", "frame/enemies/100", 100},
      {"growth: all stepping, rings, HUD", "frame/enemies/250", 250},
      {"heavy: all stepping, 13 rings, HUD", "frame/enemies/500", 500},
  };
  for (const Row& row : rows) {
    const double t = r.time(row.name);
    if (t < 0) {
      std::printf("%-40s %8d %12s %10s\n", row.label, row.enemies, "n/a", "n/a");
    } else {
      std::printf("%-40s %8d %12.1f %10.0f\n", row.label, row.enemies, t / 1e3, 1e9 / t);
    }
  }

  std::printf(
      "\nHeavy frame by procedure (us): updateContacts %.1f, moveEnemies %.1f, "
      "clearWorkPage %.1f, drawFrame %.1f\n",
      r.time("heavy/updateContacts") / 1e3, r.time("heavy/moveEnemies") / 1e3,
      r.time("heavy/clearWorkPage") / 1e3, r.time("heavy/drawFrame") / 1e3);

  std::printf("\nMemory floor of the heavy frame, each primitive counted once (pixels):\n");
  std::printf(
      "  page clear %zu, 500 enemy discs %zu, 10 chow discs %zu, 13 ring discs %zu,\n"
      "  player disc %zu, charge bar %zu, %zu text cells x 64 = %zu\n",
      f.page, f.enemies, f.chows, f.rings, f.player, f.box, f.cells, f.cells * 64);
  std::printf("  total %zu pixels x %zu bytes = %zu bytes\n", f.pixels(), sizeof(Pixel), f.bytes());
  const double heavy = r.time("frame/enemies/500");
  const double floorTime = r.time("floor/heavyFrameBytes");
  std::printf("  memset of those bytes: %.1f us (one page: %.1f us)\n", floorTime / 1e3,
              r.time("floor/onePage") / 1e3);
  if (heavy > 0 && floorTime > 0) {
    std::printf("heavy frame / memory floor = %.1f us / %.1f us = %.2f (goal <= 3)%s\n",
                heavy / 1e3, floorTime / 1e3, heavy / floorTime,
                heavy / floorTime <= 3 ? "" : "  ** over the goal **");
    const double drawing = r.time("heavy/clearWorkPage") + r.time("heavy/drawFrame");
    std::printf(
        "the drawing alone (clearWorkPage + drawFrame) / memory floor = %.1f us / %.1f us "
        "= %.2f\n",
        drawing / 1e3, floorTime / 1e3, drawing / floorTime);
  }

  std::printf("\nGrowth: time per enemy between loads\n");
  const int counts[] = {50, 100, 250, 500};
  std::vector<double> perEnemy;
  for (int i = 0; i + 1 < 4; ++i) {
    const double a = r.time("frame/enemies/" + std::to_string(counts[i]));
    const double b = r.time("frame/enemies/" + std::to_string(counts[i + 1]));
    if (a < 0 || b < 0) continue;
    perEnemy.push_back((b - a) / (counts[i + 1] - counts[i]));
    std::printf("  %3d -> %3d enemies: %7.1f ns per enemy\n", counts[i], counts[i + 1],
                perEnemy.back());
  }
  if (perEnemy.size() == 3) {
    double mean = 0;
    for (double v : perEnemy) mean += v / 3;
    double worst = 0;
    for (double v : perEnemy) worst = std::max(worst, std::fabs(v - mean) / mean);
    std::printf("  largest deviation from the mean %.1f ns: %.0f %% (goal within 20 %%)%s\n", mean,
                worst * 100, worst <= 0.2 ? "" : "  ** over the goal **");
  }

  const FrameReads light = readsOfOneFrame(setUpLight);
  const FrameReads heavyReads = readsOfOneFrame([] { setUpHeavy(kEnemySlots); });
  std::printf(
      "\nreadPointer: %.1f ns a call with the pointer off the window, %.1f ns over it "
      "(goal <= 50 ns); a heavy frame makes %ld input reads\n",
      r.time("pointer/readPointer/0"), r.time("pointer/readPointer/1"), heavyReads.polls);
  const double clockNs = r.time("clock/monotonic") - r.time("clock/scripted");
  std::printf(
      "A clock reading costs %.1f ns with the SDL window's clock_gettime(CLOCK_MONOTONIC), "
      "%.1f ns with\nthe scripted clock the frames above read: with the window's clock "
      "a frame takes longer by\n",
      r.time("clock/monotonic"), r.time("clock/scripted"));
  std::printf("  light: %ld readings, +%.1f us; heavy: %ld readings, +%.1f us", light.clock,
              light.clock * clockNs / 1e3, heavyReads.clock, heavyReads.clock * clockNs / 1e3);
  if (heavy > 0) {
    const double withClock = heavy + heavyReads.clock * clockNs;
    std::printf(" (heavy %.1f us, %.0f fps)", withClock / 1e3, 1e9 / withClock);
  }
  std::printf("\n");
  std::printf("\nFingerprint of %d heavy frames: %016llx\n", 2 * kResetFrames + 7,
              static_cast<unsigned long long>(heavyFingerprint()));
  for (const std::string& e : r.errors()) std::printf("ERROR %s\n", e.c_str());
}

}  // namespace

int main(int argc, char** argv) {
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

  benchmark::RegisterBenchmark("frame/light", lightFrame)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("frame/enemies", heavyFrame)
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
  benchmark::RegisterBenchmark("floor/heavyFrameBytes", memoryFloor)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("floor/onePage", memsetPage)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("pointer/readPointer", pointerRead)->Arg(0)->Arg(1);
  benchmark::RegisterBenchmark("clock/monotonic", monotonicClock);
  benchmark::RegisterBenchmark("clock/scripted", scriptedClock);
  registerKernelBenchmarks();

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printSummary(reporter);
  return reporter.errors().empty() ? 0 : 1;
}
