// How true the system clock (present/backend/counter.cpp) runs after a start on a busy CPU: starts
// it in many processes, one after another, and compares each one's readings with
// CLOCK_MONOTONIC_RAW seconds and a minute later. Run by `ctest -L bench` (--quick) and by hand.
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "counter.h"

namespace {

// Printed to stderr by main whenever parse returns false, which includes --help. The defaults
// quoted in the text are repeated by hand from Options and from the --quick branch of parse, so a
// change there needs one here too.
const char* const kUsage =
    R"(clock_probe [--quick] [--starts N] [--long N] [--short S] [--long-seconds S]
            [--busy N] [--cpu C] [--idle] [--phase contended|uncontended|both]

Starts the game's system clock N times (default 50), each in a process of its own pinned to
CPU C (default: the last this process may use), one after another. In the contended phase a busy
loop runs pinned to that CPU and --busy more (default 16) run unpinned, from before the first
start to the last reading. Each process reads the clock every 5 ms as the game does (--idle: not
between the measured readings), and compares it with CLOCK_MONOTONIC_RAW (the raw clock read
just before and after the clock, until the two lie within 2 us) just after its start, --short
seconds later (default 3) and, for the first --long of them (default 5), after --long-seconds
(default 60). Prints per phase the worst rate error against the raw clock and its median, and
the worst distance from the raw clock. --quick: 6 starts, 2 long, 1 s and 2 s, 4 busy loops.

The landed clock's figures, from a build of an older commit in OLD (its counter.h has the same
three functions; before the counter had its name, clock.h in present/services had them as
startClock, clockCount and clockUsesCounter):
  g++ -std=c++20 -O3 -DNDEBUG -IOLD/present/backend bench/clock_probe.cpp \
      OLD/build/present/backend/libgrazer_backend8.a -lpthread -o /tmp/clock_probe_old
)";

struct Options {
  // A cpu of -1 means none was given; main then puts in the highest CPU of the process's affinity
  // mask.
  int starts = 50, longStarts = 5, busy = 16, cpu = -1;
  double shortSeconds = 3, longSeconds = 60;
  bool idle = false;
  bool contended = true, uncontended = true;
};

// What one process found: the rate error in ppm at each time, and its distance from the raw
// clock in microseconds.
struct Finding {
  // The probe sends this struct through a pipe as raw bytes, so it must stay trivially copyable:
  // no strings, vectors or pointers. counter is 1 or 0, which lets phase add it up over the
  // processes.
  int counter = 0;
  int readings = 0;  // 2 with the long reading
  // Signed values: positive means the clock ran fast, or stood ahead of the raw clock.
  double shortPpm = 0, shortOff = 0, longPpm = 0, longOff = 0;
};

std::uint64_t rawNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_RAW, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

// A clock reading with the raw clock's time at it (the middle of the two raw readings around).
struct Sample {
  double count, raw;  // seconds
};

// Brackets one clock reading between two raw ones and keeps the narrowest bracket. A preemption in
// between makes the bracket wide, so it tries again, up to 1000 times, until one is at most 2000
// ns wide.
Sample sample() {
  Sample best{0, 0};
  // The largest value, so that the first try replaces the zeros in best.
  std::uint64_t bestWidth = ~std::uint64_t{0};
  for (int i = 0; i < 1000 && bestWidth > 2000; ++i) {
    const std::uint64_t before = rawNanoseconds();
    const std::uint64_t count = readCounter();
    const std::uint64_t after = rawNanoseconds();
    if (after - before < bestWidth) {
      bestWidth = after - before;
      // The midpoint is off by at most half the bracket: raw readings of 1000 and 1600 ns give
      // 1300, within 300 ns.
      best = {static_cast<double>(count) / static_cast<double>(kCounterFrequency),
              static_cast<double>(before + (after - before) / 2) * 1e-9};
    }
  }
  return best;
}

// Splits the time into whole seconds and nanoseconds: 1.5 becomes 1 s and 500000000 ns. An
// interrupted sleep is not resumed; readUntil copes because it looks at the raw clock again on
// each turn.
void sleepFor(double seconds) {
  const timespec t{static_cast<time_t>(seconds), static_cast<long>(std::fmod(seconds, 1.0) * 1e9)};
  nanosleep(&t, nullptr);
}

// Reads the clock as the game does until the raw clock reaches `until` seconds.
void readUntil(double until, bool idle) {
  while (true) {
    const double left = until - static_cast<double>(rawNanoseconds()) * 1e-9;
    if (left <= 0) return;
    if (!idle) readCounter();
    // The last sleep is cut to the time left, so the measurement starts close to the wanted
    // moment.
    sleepFor(std::min(left, 0.005));
  }
}

void pinTo(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
}

// Returns as fork does. The child asks to be killed when its parent dies; otherwise the endless
// busy loops would outlive an interrupted run.
pid_t child() {
  const pid_t pid = fork();
  if (pid == 0) prctl(PR_SET_PDEATHSIG, SIGKILL);
  return pid;
}

// Only the parent returns from here; the child spins until phase kills it. A negative cpu leaves
// it unpinned.
pid_t busyLoop(int cpu) {
  const pid_t pid = child();
  if (pid != 0) return pid;
  if (cpu >= 0) pinTo(cpu);
  // volatile keeps the compiler from dropping the loop, and an unsigned count may wrap.
  volatile unsigned long spin = 0;
  for (;;) spin = static_cast<unsigned long>(spin) + 1;
}

// On a short or failed write the probe exits, which the parent notices as the end of the pipe in
// readAll.
void writeAll(int fd, const void* data, std::size_t size) {
  if (write(fd, data, size) != static_cast<ssize_t>(size)) _exit(2);
}

[[noreturn]] void probe(int fd, const Options& o, bool withLong) {
  startCounter();
  const Sample start = sample();
  Finding f;
  f.counter = readsTimeStampCounter() ? 1 : 0;
  const char started = 's';
  // Sent only after the first sample, because the parent starts the next process as soon as it
  // gets this byte.
  writeAll(fd, &started, 1);
  auto measure = [&](double seconds, double& ppm, double& off) {
    // Both times count from the first sample, so with 3 and 60 the long reading comes 60 s after
    // the start, not 63.
    readUntil(start.raw + seconds, o.idle);
    const Sample s = sample();
    // Compares the gains since the start: 3.000003 s counted in 3 raw seconds is 1 ppm.
    ppm = ((s.count - start.count) / (s.raw - start.raw) - 1) * 1e6;
    // Compares the absolute readings, so a distance already there at the start is included.
    off = (s.count - s.raw) * 1e6;
  };
  measure(o.shortSeconds, f.shortPpm, f.shortOff);
  f.readings = 1;
  if (withLong) {
    measure(o.longSeconds, f.longPpm, f.longOff);
    f.readings = 2;
  }
  writeAll(fd, &f, sizeof f);
  // _exit skips the stdio buffers copied from the parent by fork, which exit would print a second
  // time.
  _exit(0);
}

// A read from a pipe may deliver less than asked, so it goes on until size bytes are in. End of
// file or an error gives false.
bool readAll(int fd, void* data, std::size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Takes a copy to sort. With an even count it returns the upper of the two middle values: the
// fourth smallest of six.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The value farthest from zero with its sign kept: -3 and 2 give -3.
double worst(const std::vector<double>& v) {
  double w = 0;
  for (double x : v) w = std::fabs(x) > std::fabs(w) ? x : w;
  return w;
}

// Runs one phase and prints its row. Starts are serial but the probes overlap afterwards, each
// waiting for its own measuring times. False means that a pipe, a start or a finding failed.
bool phase(const Options& o, bool contended) {
  std::vector<pid_t> busy;
  if (contended) {
    busy.push_back(busyLoop(o.cpu));
    for (int i = 0; i < o.busy; ++i) busy.push_back(busyLoop(-1));
    sleepFor(0.05);  // the loops running before the first start
  }
  std::vector<pid_t> probes;
  std::vector<int> pipes;
  bool ok = true;
  for (int i = 0; i < o.starts && ok; ++i) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = child();
    if (pid == 0) {
      close(fds[0]);
      pinTo(o.cpu);
      probe(fds[1], o, i < o.longStarts);
    }
    // Closed before the next fork, so the probe alone holds the write end and its death reads as
    // end of file instead of blocking readAll.
    close(fds[1]);
    probes.push_back(pid);
    pipes.push_back(fds[0]);
    char started = 0;
    ok = readAll(fds[0], &started, 1) && started == 's';  // one start at a time
  }
  std::vector<Finding> found;
  for (int fd : pipes) {
    Finding f;
    if (readAll(fd, &f, sizeof f)) {
      found.push_back(f);
    } else {
      // A lost finding is left out of the figures but still makes the phase, and so the program,
      // fail.
      ok = false;
    }
    close(fd);
  }
  for (pid_t pid : probes) waitpid(pid, nullptr, 0);
  // The load ends only after every finding is in, so it covers the last reading.
  for (pid_t pid : busy) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }

  std::vector<double> shortPpm, longPpm, off;
  int counter = 0;
  for (const Finding& f : found) {
    counter += f.counter;
    shortPpm.push_back(f.shortPpm);
    off.push_back(f.shortOff);
    // Without this check the zeros of processes that took no long reading would pull the median
    // down.
    if (f.readings == 2) {
      longPpm.push_back(f.longPpm);
      off.push_back(f.longOff);
    }
  }
  // Dashes as wide as the two numbers they stand for, 14 + 1 + 14 characters, to keep the columns
  // aligned.
  char longer[40] = "             -              -";
  if (!longPpm.empty()) {
    std::snprintf(longer, sizeof longer, "%+14.2f %+14.2f", worst(longPpm), median(longPpm));
  }
  std::printf("%-12s %7zu %9d %+14.2f %+14.2f %s %+12.1f\n",
              contended ? "contended" : "uncontended", found.size(), counter, worst(shortPpm),
              median(shortPpm), longer, worst(off));
  std::fflush(stdout);
  return ok;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument and moves i past it, so the options without a value must be tested
    // before it is called.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--quick") {
      // Options apply in order: --quick --starts 3 makes 3 starts, --starts 3 --quick makes 6.
      o.starts = 6;
      o.longStarts = 2;
      o.shortSeconds = 1;
      o.longSeconds = 2;
      o.busy = 4;
    } else if (a == "--idle") {
      o.idle = true;
    } else if (a == "--help" || a == "-h") {
      return false;
    } else if ((v = value()) == nullptr) {
      return false;
    } else if (a == "--starts") {
      o.starts = std::atoi(v);
    } else if (a == "--long") {
      o.longStarts = std::atoi(v);
    } else if (a == "--short") {
      o.shortSeconds = std::atof(v);
    } else if (a == "--long-seconds") {
      o.longSeconds = std::atof(v);
    } else if (a == "--busy") {
      o.busy = std::atoi(v);
    } else if (a == "--cpu") {
      o.cpu = std::atoi(v);
    } else if (a == "--phase") {
      // Each word switches the other phase off; "both" switches off neither.
      o.contended = std::strcmp(v, "uncontended") != 0;
      o.uncontended = std::strcmp(v, "contended") != 0;
    } else {
      return false;
    }
  }
  // atoi gives 0 for text that is no number, which is refused here for --starts. The long time
  // must exceed the short one because probe measures them in that order from one start.
  return o.starts > 0 && o.shortSeconds > 0 && o.longSeconds > o.shortSeconds;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (o.cpu < 0) {
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    for (int c = 0; c < CPU_SETSIZE; ++c) {
      // No break, so the last CPU set in the mask wins: 0 to 7 gives 7.
      if (CPU_ISSET(c, &set)) o.cpu = c;
    }
  }
  std::printf(
      "clock probe: %d starts on CPU %d, read %s; rate error against CLOCK_MONOTONIC_RAW from the\n"
      "start to %g s (all) and %g s (the first %d); contended: a busy loop on CPU %d and %d "
      "unpinned\n",
      o.starts, o.cpu, o.idle ? "only when measured" : "every 5 ms between", o.shortSeconds,
      o.longSeconds, std::min(o.longStarts, o.starts), o.cpu, o.busy);
  std::printf("%-12s %7s %9s %14s %14s %14s %14s %12s\n", "phase", "starts", "counter", "worst ppm",
              "median ppm", "worst ppm", "median ppm", "worst off");
  std::printf("%-12s %7s %9s %14s %14s %14s %14s %12s\n", "", "", "", "(short)", "(short)",
              "(long)", "(long)", "(us)");
  bool ok = true;
  // phase stands left of && so that it runs even when ok is already false.
  if (o.contended) ok = phase(o, true) && ok;
  if (o.uncontended) ok = phase(o, false) && ok;
  return ok ? 0 : 1;
}
