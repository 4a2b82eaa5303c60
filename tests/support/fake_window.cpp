// The fake window backend: links in place of the SDL window for the tests, the benchmarks and
// the soak.
#include "fake_window.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "counter.h"
#include "run_game.h"
#include "window.h"

namespace {

// Keeps a scripted clock, a script of actions and a record of requests behind the window calls the
// game makes. Tests set this state through the fake calls, and input goes straight into the shared
// pointer, key and character state. windowPoll drives a run: it moves the clock, runs the actions
// that are due, then those set for every poll. windowEnd leaves the game by an exception that
// runGameToEnd turns into a status. The state is global, so it carries over until fakeReset.
constexpr double kFrequency = kCounterFrequency;  // a power of two: dyadic times read back exactly

double now = 1000.0;
double pollStep = 0.0;
double readStep = 0.0;
bool systemClock = false;
long polls = 0;
long clockReads = 0;
bool active = true;
bool inside = false;
int pointerX = 0, pointerY = 0;
// Ordered by time; actions with equal times run in the order they were added.
std::multimap<double, std::function<void()>> script;
std::vector<std::function<void()>> everyPoll;
std::function<void()> onPageChanged;
FakeRequests requests;

void publishPointer() {
  pointerWordSetPosition(active, inside, pointerX, pointerY);
}

}  // namespace

void fakeReset(double start) {
  now = start;
  pollStep = 0.0;
  readStep = 0.0;
  systemClock = false;
  polls = 0;
  clockReads = 0;
  active = true;
  inside = false;
  pointerX = pointerY = 0;
  script.clear();
  everyPoll.clear();
  onPageChanged = nullptr;
  requests = FakeRequests{};
  windowStateReset();
  publishPointer();
}

// Unlike windowCounter, this neither counts as a clock reading nor moves the clock by readStep.
double fakeNow() {
  if (systemClock) {
    return static_cast<double>(readCounter()) / static_cast<double>(kCounterFrequency);
  }
  return now;
}
void fakeSetTime(double seconds) {
  now = seconds;
}
void fakeAdvance(double seconds) {
  now += seconds;
}
void fakeSetPollStep(double seconds) {
  pollStep = seconds;
}
void fakeSetReadStep(double seconds) {
  readStep = seconds;
}
void fakeUseSystemClock() {
  startCounter();
  systemClock = true;
}
long fakeClockReads() {
  return clockReads;
}

void fakePointer(int x, int y) {
  inside = true;
  pointerX = x;
  pointerY = y;
  publishPointer();
}

void fakePointerOutside() {
  inside = false;
  publishPointer();
}

// Position and inside are kept while focus is away, so regaining it publishes the pointer where it
// was.
void fakeFocus(bool isActive) {
  active = isActive;
  if (!active) sharedInputLoseFocus();
  publishPointer();
}

void fakeButton(int bit, bool down) {
  pointerWordSetButton(bit, down);
}
void fakeKey(int scanCode, bool down) {
  keyTableSet(scanCode, down);
}
void fakeType(int code) {
  keyBufferPut(code);
}
void fakeTypeText(const std::string& text) {
  // The cast keeps characters above 127 as codes 128-255 where char is signed.
  for (const char c : text) fakeType(static_cast<unsigned char>(c));
}

void fakeAt(double time, std::function<void()> action) {
  script.emplace(time, std::move(action));
}
void fakeEveryPoll(std::function<void()> action) {
  everyPoll.push_back(std::move(action));
}
void fakeOnPageChanged(std::function<void()> action) {
  onPageChanged = std::move(action);
}
long fakePolls() {
  return polls;
}
const FakeRequests& fakeRequests() {
  return requests;
}

int runGameToEnd() {
  try {
    runGame();
  } catch (const ProgramEnded& end) {
    return end.status;
  }
}

bool windowOpen(int) {
  ++requests.opened;
  return true;
}

void windowPoll() {
  ++polls;
  now += pollStep;
  while (!script.empty() && script.begin()->first <= now) {
    // Taken out of the script before it runs, because an action may itself call fakeAt or
    // fakeReset. One it adds for a time already reached runs in this same loop.
    auto action = std::move(script.begin()->second);
    script.erase(script.begin());
    action();
  }
  // These actions must not add to everyPoll or reset the fake, since changing the vector would
  // invalidate the loop's iterators.
  for (auto& action : everyPoll) action();
}

std::uint64_t windowCounter() {
  ++clockReads;
  // The system clock counts at the scripted one's frequency, so either reads through one period.
  if (systemClock) return readCounter();
  // Stepping before the reading makes two readings in a row differ by readStep.
  now += readStep;
  return static_cast<std::uint64_t>(std::llround(now * kFrequency));
}
std::uint64_t windowStartCounter() {
  return static_cast<std::uint64_t>(kFrequency);
}
std::uint64_t windowMilliseconds() {
  return static_cast<std::uint64_t>(std::llround(now * 1000));
}

// The whole pause passes in one jump with a single poll at its end, so actions due at different
// moments within it run together there, earliest first.
void windowPause(double seconds) {
  now += seconds;
  windowPoll();
}

void windowSetPointer(std::int32_t x, std::int32_t y, std::int32_t visibility) {
  ++requests.pointerRequests;
  requests.pointerX = x;
  requests.pointerY = y;
  requests.visibility = visibility;
}

void windowPageChanged() {
  ++requests.pageChanges;
  // Calling an empty std::function would throw, and after a reset none is set.
  if (onPageChanged) onPageChanged();
}

void windowBeep(int hertz, int milliseconds) {
  ++requests.beeps;
  requests.beepHertz = hertz;
  requests.beepMilliseconds = milliseconds;
}

void windowEnd(int status) {
  throw ProgramEnded{status};
}
