// Frame-rate benchmark of one edition: the real frame procedures against the fake window, on its
// scripted clock or the system clock the programs read, at the loads the game plays (light, crowd,
// hardest), at a stress load and growing ones; the memory floor, the pointer and clock reads.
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

#include "clock.h"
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
// start at least kClearance pixels from the corner; at the stress load one step is at most about
// 1.33 pixels an axis (550 px/s x 1/512 s x 124 %), so in kResetFrames frames an enemy closes
// in by under 120 pixels and never reaches the 16 at which it bites. Every kResetFrames frames
// the enemies are put back where they started (their step and bite times are kept). A run that
// still sees MegaChow change is reported as an error, not measured.
constexpr int kResetFrames = 64;
constexpr int kClearance = 150;
constexpr int kChowReach = 10 + 5;

// Scripted seconds a frame. Stress: every enemy is due for a step in every frame (1/512 s x 550
// >= 1). Light: about what a frame takes on the machine, so enemies step once in some 70 frames.
// Crowd and hardest: about what their frames take, so the enemies step as their timers fall due.
constexpr double kHeavyFrame = 1.0 / 512;
constexpr double kLightFrame = 1.0 / 4096;
constexpr double kPlayFrame = 1.0 / 16384;
// The scripted clock also moves on by one count at every reading, as a real clock does: an enemy
// whose step time equals the drawing time would count as stunned and blink.
constexpr double kReadStep = 1.0 / kClockFrequency;

// Difficulty 10 at level 50: 500 enemies at speed 5 x 10 + 10 x 50. Ten chows are kept, and
// MegaChow stays above a tenth of the target so the MegaChow line is printed every frame.
constexpr std::int32_t kDifficulty = 10;
constexpr std::uint32_t kHeavyLevel = 50;
constexpr std::int32_t kHeavyMegaChow = 5000;
constexpr std::int32_t kHeavyTarget = 10000;
// Typed difficulty 50 at level 1, as the start screen sets it up: 500 enemies at speed 2510,
// MegaChow 500 / 500 = 1 (so the line blinks as a warning) and the target 5 x 500 + 2.5 x 500.
constexpr std::int32_t kHardestDifficulty = 500;
constexpr std::int32_t kHardestMegaChow = 1;
constexpr std::int32_t kHardestTarget = 3750;
constexpr std::int32_t kBlastX = 320;
constexpr std::int32_t kBlastY = 240;
// Held through every run: the frames never read it, and should a real-clock stall let an enemy
// bite, the game-over screen then ends the program instead of waiting for a key.
constexpr int kHeldKey = 57;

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

enum class Clock { scripted, system };

struct Field {
  double frameStep;  // scripted seconds a frame
  bool rings;        // blast rings at their largest in every frame
  bool allDue;       // every enemy due for a step in every frame
  bool systemClock;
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

struct Timing {
  double frameStep;
  bool rings;
  bool allDue;
  bool staggered;  // step timers spread over one step interval, as play leaves them
};

void rememberField(Timing timing, Clock clock) {
  field.frameStep = timing.frameStep;
  field.rings = timing.rings;
  field.allDue = timing.allDue;
  field.systemClock = clock == Clock::system;
  for (std::size_t i = 0; i < kEnemySlots; ++i) {
    field.start[i] = {game.enemies[i].x, game.enemies[i].y};
  }
  field.megaChow = game.megaChow;
  field.level = game.level;
  if (field.systemClock) fakeUseSystemClock();
  fakeSetReadStep(kReadStep);
  fakeKey(kHeldKey, true);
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
  const double first = field.systemClock ? fakeNow() : nextFrameTime;
  const double interval = game.enemySpeed > 0 ? 1.0 / game.enemySpeed : 0.0;
  for (std::size_t i = 0; i < kEnemySlots; ++i) {
    // One frame ago, so the first step is as short as every later one; or spread.
    const double spread = interval * static_cast<double>(i * 37 % kEnemySlots) / kEnemySlots;
    game.enemies[i].stepTime = first - (timing.staggered ? spread : timing.frameStep);
  }
}

void openWindow(std::int32_t difficulty) {
  fakeReset();
  startPlatform();
  openScreen(kScreenWidth, kScreenHeight, kDepth, 2, 0, 0);
  seedRandom(1);
  game = GameState{};
  game.difficulty = difficulty;
  game.chowRate = 10;
}

// Light: level 1 at difficulty 10 as the start screen sets it up, passed with a scripted Space.
void setUpLight(Clock clock) {
  openWindow(kDifficulty);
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
  rememberField({kLightFrame, false, false, false}, clock);
}

// A level's field with `enemies` enemies at their fixed spots and all ten chows.
void placeField(std::int32_t difficulty, std::uint32_t level, std::int32_t enemies,
                std::int32_t megaChow, std::int32_t target) {
  openWindow(difficulty);
  game.level = level;
  game.enemySpeed = 5 * difficulty + 10 * static_cast<std::int32_t>(level);
  game.enemyCount = enemies;
  game.chowCount = kChowSlots;
  game.megaChow = megaChow;
  game.megaChowTarget = target;
  game.blastX = kBlastX;
  game.blastY = kBlastY;
  game.chows = kChowSpots;
  const auto spots = enemySpots();
  for (std::size_t i = 0; i < kEnemySlots; ++i) {
    game.enemies[i] = {spots[i].x, spots[i].y, 0.0, 0.0};
  }
}

// Stress and growth: the level-50 field with `enemies` enemies, all due for a step every frame,
// and the 13 blast rings in every frame.
void setUpHeavy(std::int32_t enemies, Clock clock = Clock::scripted) {
  placeField(kDifficulty, kHeavyLevel, enemies, kHeavyMegaChow, kHeavyTarget);
  rememberField({kHeavyFrame, true, true, false}, clock);
}

// Crowd: level 50 at difficulty 10, its enemies stepping as their timers fall due, no rings.
void setUpCrowd(Clock clock) {
  placeField(kDifficulty, kHeavyLevel, kEnemySlots, kHeavyMegaChow, kHeavyTarget);
  rememberField({kPlayFrame, false, false, true}, clock);
}

// Hardest: typed difficulty 50 at level 1, likewise.
void setUpHardest(Clock clock) {
  placeField(kHardestDifficulty, 1, kEnemySlots, kHardestMegaChow, kHardestTarget);
  rememberField({kPlayFrame, false, false, true}, clock);
}

// Starts the next frame's clock; the rings, when asked for, went off at the frame's start. With
// the system clock, the stress load's enemies are made due again, a frame ago.
void startFrame() {
  if (!field.systemClock) {
    fakeSetTime(nextFrameTime);
    nextFrameTime += field.frameStep;
  }
  if (field.rings || (field.allDue && field.systemClock)) {
    const double now = fakeNow();
    if (field.rings) game.blastTime = now;
    if (field.allDue && field.systemClock) {
      for (std::int32_t i = 0; i < game.enemyCount; ++i) {
        game.enemies[static_cast<std::size_t>(i)].stepTime = now - field.frameStep;
      }
    }
  }
  if (++frameNumber % kResetFrames == 0) restoreEnemies();
}

// One pass of the frame loop, as runGame runs it.
void oneFrame() {
  startFrame();
  benchmark::DoNotOptimize(playFrame());
}

bool fieldKept(benchmark::State& state) {
  if (game.megaChow == field.megaChow && game.level == field.level) return true;
  state.SkipWithError("the player was reached: MegaChow or the level changed");
  return false;
}

// The input reads of a frame in which no enemy steps; each stepping enemy adds one.
long pollsWithoutSteps = 0;

long pollsOfAFrameWithoutSteps() {
  setUpHeavy(0);
  oneFrame();
  const long before = fakePolls();
  oneFrame();
  return fakePolls() - before;
}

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
  if (!fieldKept(state)) return;
  const auto frames = static_cast<double>(state.iterations());
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["enemies"] = game.enemyCount;
  if (wholeFrames) {
    state.counters["reads"] = static_cast<double>(fakeClockReads() - reads) / frames;
    state.counters["steppers"] =
        static_cast<double>(fakePolls() - polls) / frames - static_cast<double>(pollsWithoutSteps);
  }
}

void lightFrame(benchmark::State& state) {
  setUpLight(Clock::scripted);
  runFrames(state, oneFrame, true);
}

void heavyFrame(benchmark::State& state) {
  setUpHeavy(static_cast<std::int32_t>(state.range(0)));
  runFrames(state, oneFrame, true);
}

// The loads the game plays, and the stress load, with either clock.
void playedFrame(benchmark::State& state, void (*setUp)(Clock), Clock clock) {
  setUp(clock);
  runFrames(state, oneFrame, true);
}

void setUpStress(Clock clock) {
  setUpHeavy(kEnemySlots, clock);
}

// The stress frame's procedures one at a time, to see where the frame goes.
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
    drawFrame();
  });
}

// A fingerprint of what a fixed run of a load's frames leaves on the scripted clock (enemies,
// MegaChow, both pages), so a faster frame can be shown to draw and move exactly as before.
constexpr int kFingerprintFrames = 2 * kResetFrames + 7;

std::uint64_t fingerprint(void (*setUp)(Clock)) {
  setUp(Clock::scripted);
  for (int i = 0; i < kFingerprintFrames; ++i) oneFrame();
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
  openWindow(kDifficulty);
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

// --- The clock. ---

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
  startClock();
  for (auto _ : state) benchmark::DoNotOptimize(clockCount());
}

// A whole readClock of the game on the system clock, conversion to seconds included.
void gameClock(benchmark::State& state) {
  fakeReset();
  fakeUseSystemClock();
  for (auto _ : state) benchmark::DoNotOptimize(readClock());
}

// Input reads (windowPoll calls) and clock readings of one frame, the field set up by `setUp`.
struct FrameReads {
  long polls, clock;
};

template <typename SetUp>
FrameReads readsOfOneFrame(SetUp setUp) {
  setUp();
  oneFrame();
  const long polls = fakePolls();
  const long clock = fakeClockReads();
  oneFrame();
  return {fakePolls() - polls, fakeClockReads() - clock};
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
        for (const auto& [key, c] : run.counters) counters_[name][key] = c.value;
      } else if (run.run_type == Run::RT_Iteration) {
        samples_[name].push_back(nanoseconds(run));
        if (medians_.find(name) == medians_.end()) {
          for (const auto& [key, c] : run.counters) counters_[name][key] = c.value;
        }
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

  // A counter of the benchmark (its median over the repetitions), or -1.
  double counter(const std::string& name, const std::string& key) const {
    auto c = counters_.find(name);
    if (c == counters_.end()) return -1;
    auto v = c->second.find(key);
    return v == c->second.end() ? -1 : v->second;
  }

  const std::vector<std::string>& errors() const { return errors_; }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, std::map<std::string, double>> counters_;
  std::map<std::string, std::vector<double>> samples_;
  std::vector<std::string> errors_;
};

const char* const kEdition =
    kPaletteEdition ? "palette edition (grazer8)" : "true-colour edition (grazer32)";

struct PlayedLoad {
  const char* name;
  const char* label;
  void (*setUp)(Clock);
};
const PlayedLoad kPlayedLoads[] = {
    {"light", "light: level 1, difficulty 10", setUpLight},
    {"crowd", "crowd: level 50, difficulty 10, 500 enemies", setUpCrowd},
    {"hardest", "hardest: level 1, typed difficulty 50", setUpHardest},
    {"stress", "stress: 500 stepping, 13 rings, HUD", setUpStress},
};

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

  std::printf("\n== Frames the game plays, and the stress frame, %s ==\n", kEdition);
  std::printf(
      "Scripted clock: frames start 1/16384 s apart (light 1/4096 s, stress 1/512 s) and each\n"
      "reading moves it on by 2^-30 s. Real clock: the system clock the programs read, so a\n"
      "faster frame sees fewer enemies step. Per frame: clock readings, enemies that stepped.\n");
  std::printf("%-44s %-9s %10s %9s %9s %9s\n", "load", "clock", "frame (us)", "fps", "readings",
              "steppers");
  for (const PlayedLoad& load : kPlayedLoads) {
    for (const char* clock : {"scripted", "real"}) {
      const std::string name = std::string("frame/") + load.name + "/" + clock;
      const double t = r.time(name);
      if (t < 0) {
        std::printf("%-44s %-9s %10s\n", load.label, clock, "n/a");
        continue;
      }
      std::printf("%-44s %-9s %10.1f %9.0f %9.0f %9.1f\n", load.label, clock, t / 1e3, 1e9 / t,
                  r.counter(name, "reads"), r.counter(name, "steppers"));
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

  // The one-page floor is the frame's final picture written once; what a real-clock frame
  // spends beyond it is its clock readings, the rules' arithmetic and drawing pixels twice.
  const double page = r.time("floor/onePage");
  const double reading = r.time("clock/readClock");
  if (page > 0 && reading > 0) {
    std::printf(
        "\nReal-clock frames against the one-page floor (memset of one page, %.1f us), and their "
        "clock readings at %.1f ns:\n",
        page / 1e3, reading);
    std::printf("%-44s %10s %8s %12s %10s\n", "load", "frame (us)", "/ floor", "clock (us)",
                "rest (us)");
    for (const PlayedLoad& load : kPlayedLoads) {
      const std::string name = std::string("frame/") + load.name + "/real";
      const double t = r.time(name);
      if (t < 0) continue;
      const double clock = r.counter(name, "reads") * reading;
      std::printf("%-44s %10.1f %8.1f %12.1f %10.1f\n", load.label, t / 1e3, t / page, clock / 1e3,
                  (t - clock - page) / 1e3);
    }
    std::printf(
        "(rest: the rules' arithmetic and the drawing beyond one page; the stress frame's split "
        "by procedure is above)\n");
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

  const FrameReads light = readsOfOneFrame([] { setUpLight(Clock::scripted); });
  const FrameReads heavyReads = readsOfOneFrame([] { setUpHeavy(kEnemySlots); });
  std::printf(
      "\nreadPointer: %.1f ns a call with the pointer off the window, %.1f ns over it "
      "(goal <= 50 ns); a heavy frame makes %ld input reads\n",
      r.time("pointer/readPointer/0"), r.time("pointer/readPointer/1"), heavyReads.polls);
  const double clockNs = r.time("clock/readClock") - r.time("clock/scripted");
  std::printf(
      "A clock reading costs %.1f ns on the system clock (readClock %.1f ns; clock_gettime "
      "%.1f ns), %.1f ns on\nthe scripted clock: with the system clock a frame reads it "
      "this often and takes longer by about\n",
      r.time("clock/system"), r.time("clock/readClock"), r.time("clock/monotonic"),
      r.time("clock/scripted"));
  std::printf("  light: %ld readings, +%.1f us; heavy: %ld readings, +%.1f us", light.clock,
              light.clock * clockNs / 1e3, heavyReads.clock, heavyReads.clock * clockNs / 1e3);
  if (heavy > 0) {
    const double withClock = heavy + heavyReads.clock * clockNs;
    std::printf(" (heavy %.1f us, %.0f fps)", withClock / 1e3, 1e9 / withClock);
  }
  std::printf("\n\n");
  for (const PlayedLoad& load : kPlayedLoads) {
    std::printf("Fingerprint of %d %s frames: %016llx\n", kFingerprintFrames, load.name,
                static_cast<unsigned long long>(fingerprint(load.setUp)));
  }
  for (const std::string& e : r.errors()) std::printf("ERROR %s\n", e.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  pollsWithoutSteps = pollsOfAFrameWithoutSteps();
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
  for (const PlayedLoad& load : kPlayedLoads) {
    for (const Clock clock : {Clock::scripted, Clock::system}) {
      const std::string name =
          std::string("frame/") + load.name + (clock == Clock::scripted ? "/scripted" : "/real");
      benchmark::RegisterBenchmark(name.c_str(), playedFrame, load.setUp, clock)
          ->Unit(benchmark::kMicrosecond);
    }
  }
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
  benchmark::RegisterBenchmark("clock/system", systemClock);
  benchmark::RegisterBenchmark("clock/readClock", gameClock);
  registerKernelBenchmarks();

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printSummary(reporter);
  return reporter.errors().empty() ? 0 : 1;
}
