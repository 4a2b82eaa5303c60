// The frame bench's report (frame_report.h): the medians kept from Google Benchmark's runs, and the
// summary printed after them.
#include "frame_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "edition.h"
#include "frame_loads.h"
#include "game_state.h"
#include "memory_floor.h"

namespace {

// The library gives the time in the run's own unit and the multiplier as units per second: 2.5 us
// is 2.5 * 1e9 / 1e6 = 2500 ns.
double nanoseconds(const benchmark::BenchmarkReporter::Run& run) {
  return run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

constexpr const char* kEdition =
    kPaletteEdition ? "palette edition (grazer8)" : "true-colour edition (grazer32)";

}  // namespace

// The library calls this with the runs of a benchmark as they finish. Successful runs go into the
// maps that time and counter read, failed ones into errors_, and the base class then prints them
// all.
void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // Only the function name and its arguments, as in frame/enemies/500, without suffixes for
    // settings such as the minimum time. The summary looks benchmarks up by exactly these names.
    const std::string name =
        run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
    if (run.error_occurred) {
      errors_.push_back(name + ": " + run.error_message);
    } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
      // Of the aggregates only the median is kept; mean and deviation pass through to the table
      // alone.
      medians_[name] = nanoseconds(run);
      for (const auto& [key, c] : run.counters) counters_[name][key] = c.value;
    } else if (run.run_type == Run::RT_Iteration) {
      // Single runs are kept too, because a run without repetitions, as with --quick, has no
      // median aggregate.
      samples_[name].push_back(nanoseconds(run));
      // Once a median is in, its counters stay; a single run must not overwrite them.
      if (medians_.find(name) == medians_.end()) {
        for (const auto& [key, c] : run.counters) counters_[name][key] = c.value;
      }
    }
  }
  ConsoleReporter::ReportRuns(runs);
}

// Prefers the library's median and otherwise works one out from the single runs. The mean of the
// two middle values is used for an even count: 10, 20, 30 and 50 give 25.
double SummaryReporter::time(const std::string& name) const {
  if (auto m = medians_.find(name); m != medians_.end()) return m->second;
  auto s = samples_.find(name);
  if (s == samples_.end() || s->second.empty()) return -1;
  std::vector<double> v = s->second;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Callers get -1 both for an unknown benchmark and for one without this counter.
double SummaryReporter::counter(const std::string& name, const std::string& key) const {
  auto c = counters_.find(name);
  if (c == counters_.end()) return -1;
  auto v = c->second.find(key);
  return v == c->second.end() ? -1 : v->second;
}

namespace {

// The stress frame at growing enemy counts, and the light frame.
void printFrameRates(const SummaryReporter& r) {
  std::printf("\n== Frame rate, %s ==\n", kEdition);
  std::printf("%-40s %8s %12s %10s\n", "load", "enemies", "frame (us)", "fps");
  struct Row {
    const char* label;
    // Must match the name ReportRuns builds from the registration, or the row shows n/a.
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
      // t is in ns: 250000 prints as 250.0 us and 4000 fps.
      std::printf("%-40s %8d %12.1f %10.0f\n", row.label, row.enemies, t / 1e3, 1e9 / t);
    }
  }
}

void printPlayedLoads(const SummaryReporter& r) {
  std::printf("\n== Frames the game plays, and the stress frame, %s ==\n", kEdition);
  std::printf(
      "Scripted clock: frames start 1/16384 s apart (light 1/4096 s, stress 1/512 s) and each\n"
      "reading moves it on by 2^-30 s. Real clock: the system clock the programs read, so a\n"
      "faster frame sees fewer enemies step. Per frame: clock readings, enemies that stepped.\n");
  std::printf("%-44s %-9s %10s %9s %9s %9s\n", "load", "clock", "frame (us)", "fps", "readings",
              "steppers");
  for (const load::PlayedLoad& played : load::kPlayedLoads) {
    // These words are the name endings given at registration, where "real" stands for
    // Clock::system.
    for (const char* clock : {"scripted", "real"}) {
      const std::string name = std::string("frame/") + played.name + "/" + clock;
      const double t = r.time(name);
      if (t < 0) {
        std::printf("%-44s %-9s %10s\n", played.label, clock, "n/a");
        continue;
      }
      // Both counters are already per frame, since the benchmark divides them by its iterations.
      std::printf("%-44s %-9s %10.1f %9.0f %9.0f %9.1f\n", played.label, clock, t / 1e3, 1e9 / t,
                  r.counter(name, "reads"), r.counter(name, "steppers"));
    }
  }

  // The benchmarks of updateContacts, moveEnemies and drawFrame also call load::startFrame in each
  // iteration, so those three figures include it; clearWorkPage is measured alone.
  std::printf(
      "\nHeavy frame by procedure (us): updateContacts %.1f, moveEnemies %.1f, "
      "clearWorkPage %.1f, drawFrame %.1f\n",
      r.time("heavy/updateContacts") / 1e3, r.time("heavy/moveEnemies") / 1e3,
      r.time("heavy/clearWorkPage") / 1e3, r.time("heavy/drawFrame") / 1e3);
}

// Sets the heavy frame's time against a plain memset of as many bytes as its primitives cover,
// overlaps counted again. The numbers of discs in the text are fixed words, so they must follow
// any change to the load.
void printMemoryFloor(const SummaryReporter& r) {
  const FloorCount f = heavyFloor(kEnemySlots);
  std::printf("\nMemory floor of the heavy frame, each primitive counted once (pixels):\n");
  // A text cell is 8 x 8 pixels, so 57 cells would count 3648.
  std::printf(
      "  page clear %zu, 500 enemy discs %zu, 10 chow discs %zu, 13 ring discs %zu,\n"
      "  player disc %zu, charge bar %zu, %zu text cells x 64 = %zu\n",
      f.page, f.enemies, f.chows, f.rings, f.player, f.box, f.cells, f.cells * 64);
  std::printf("  total %zu pixels x %zu bytes = %zu bytes\n", f.pixels(), sizeof(Pixel), f.bytes());
  const double heavy = r.time("frame/enemies/500");
  const double floorTime = r.time("floor/heavyFrameBytes");
  std::printf("  memset of those bytes: %.1f us (one page: %.1f us)\n", floorTime / 1e3,
              r.time("floor/onePage") / 1e3);
  // A missing benchmark gives -1, so both times must be positive before a ratio means anything.
  if (heavy > 0 && floorTime > 0) {
    std::printf("heavy frame / memory floor = %.1f us / %.1f us = %.2f\n", heavy / 1e3,
                floorTime / 1e3, heavy / floorTime);
    // Contains one load::startFrame, from the drawFrame benchmark.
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
    for (const load::PlayedLoad& played : load::kPlayedLoads) {
      const std::string name = std::string("frame/") + played.name + "/real";
      const double t = r.time(name);
      if (t < 0) continue;
      // Readings per frame times the ns of one: 300 readings at 20 ns are 6000 ns, shown as 6.0
      // us.
      const double clock = r.counter(name, "reads") * reading;
      // The rest is what remains after the clock and one page: 40000 - 6000 - 10000 ns prints as
      // 24.0 us. It is a difference of separate measurements, so it carries the noise of all of
      // them.
      std::printf("%-44s %10.1f %8.1f %12.1f %10.1f\n", played.label, t / 1e3, t / page,
                  clock / 1e3, (t - clock - page) / 1e3);
    }
    std::printf(
        "(rest: the rules' arithmetic and the drawing beyond one page; the stress frame's split "
        "by procedure is above)\n");
  }
}

// Takes the slope between neighbouring loads, so that costs independent of the enemy count cancel
// out: 20000 ns at 50 and 30000 ns at 100 give 200 ns per enemy. Similar slopes mean the frame
// time grows linearly.
void printGrowth(const SummaryReporter& r) {
  std::printf("\nGrowth: time per enemy between loads\n");
  const int counts[] = {50, 100, 250, 500};
  std::vector<double> perEnemy;
  // 4 is the length of counts; i stops at 2 because each step also reads the next entry.
  for (int i = 0; i + 1 < 4; ++i) {
    const double a = r.time("frame/enemies/" + std::to_string(counts[i]));
    const double b = r.time("frame/enemies/" + std::to_string(counts[i + 1]));
    if (a < 0 || b < 0) continue;
    perEnemy.push_back((b - a) / (counts[i + 1] - counts[i]));
    std::printf("  %3d -> %3d enemies: %7.1f ns per enemy\n", counts[i], counts[i + 1],
                perEnemy.back());
  }
  // The spread is shown only when all three slopes exist, which the division by 3 below relies on.
  if (perEnemy.size() == 3) {
    double mean = 0;
    for (double v : perEnemy) mean += v / 3;
    double worst = 0;
    // Slopes of 190, 200 and 210 have a mean of 200 and a largest deviation of 0.05, printed as 5
    // %.
    for (double v : perEnemy) worst = std::max(worst, std::fabs(v - mean) / mean);
    std::printf("  largest deviation from the mean %.1f ns: %.0f %%\n", mean, worst * 100);
  }
}

// The pointer and clock reads, and what the clock's readings add to a frame.
void printReads(const SummaryReporter& r) {
  // Counted here by setting up the load and running a frame, not taken from r, so these counts
  // exist even when the benchmarks were filtered out.
  const load::FrameReads light =
      load::readsOfOneFrame([] { load::setUpLight(load::Clock::scripted); });
  const load::FrameReads heavyReads =
      load::readsOfOneFrame([] { load::setUpStress(load::Clock::scripted); });
  std::printf(
      "\nreadPointer: %.1f ns a call with the pointer off the window, %.1f ns over it; a heavy "
      "frame makes %ld input reads\n",
      r.time("pointer/readPointer/0"), r.time("pointer/readPointer/1"), heavyReads.polls);
  // Only the difference between the clocks, because a frame timed on the scripted clock already
  // contains the cost of its scripted readings.
  const double clockNs = r.time("clock/readClock") - r.time("clock/scripted");
  std::printf(
      "A clock reading costs %.1f ns on the system clock (readClock %.1f ns; clock_gettime "
      "%.1f ns), %.1f ns on\nthe scripted clock: with the system clock a frame reads it "
      "this often and takes longer by about\n",
      r.time("clock/system"), r.time("clock/readClock"), r.time("clock/monotonic"),
      r.time("clock/scripted"));
  std::printf("  light: %ld readings, +%.1f us; heavy: %ld readings, +%.1f us", light.clock,
              light.clock * clockNs / 1e3, heavyReads.clock, heavyReads.clock * clockNs / 1e3);
  const double heavy = r.time("frame/enemies/500");
  if (heavy > 0) {
    // An estimate, not a measurement: 300000 ns with 500 readings at 20 ns extra gives 310.0 us,
    // about 3226 fps.
    const double withClock = heavy + heavyReads.clock * clockNs;
    std::printf(" (heavy %.1f us, %.0f fps)", withClock / 1e3, 1e9 / withClock);
  }
  // Ends the line left open above, whether or not the heavy figures were added.
  std::printf("\n");
}

// In the form tools/bench_versus reads.
void printFingerprints() {
  std::printf("\n");
  for (const load::PlayedLoad& played : load::kPlayedLoads) {
    // Fixed at 16 hexadecimal digits with leading zeros, so equal fingerprints are equal text. The
    // cast makes the value fit %llx whatever 64-bit type it has.
    std::printf("Fingerprint of %d %s frames: %016llx\n", load::kFingerprintFrames, played.name,
                static_cast<unsigned long long>(load::fingerprint(played.setUp)));
  }
}

}  // namespace

void printSummary(const SummaryReporter& r) {
  printFrameRates(r);
  printPlayedLoads(r);
  printMemoryFloor(r);
  printGrowth(r);
  printReads(r);
  printFingerprints();
  // Failed benchmarks come last, after the tables in which their rows are n/a or left out; main
  // also returns 1 for them.
  for (const std::string& e : r.errors()) std::printf("ERROR %s\n", e.c_str());
}
