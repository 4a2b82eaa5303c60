// The SDL window's half of window.h, called on the game thread: the counter, the rest, and the
// requests it leaves for the main thread's loop (window_requests.cpp carries them out), waking
// that loop only where it rests.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "counter.h"
#include "edition.h"
#include "wayland_wait.h"
#include "window.h"
#include "window_state.h"

namespace {

// A wake-up costs a message to the X server; it goes only to a window at rest, which the frame
// loop's flips never find unless the window is hidden, and then they do not wake it. On Wayland
// the window waits outside SDL (wayland_wait.h), where SDL's queue would not wake it.
void wake() {
  if (waylandWake()) return;
  SDL_Event event{};
  event.type = SDL_USEREVENT;
  SDL_PushEvent(&event);
}

void wakeForRequest() {
  if (gameRequests().windowRest.exchange(Requests::kAwake) != Requests::kAwake) wake();
}

}  // namespace

bool windowOpen(int) {
  return true;
}

void windowPoll() {}

// At the game clock's first reading (start-up, before the prompt): the counter's 20 ms
// calibration happens here.
std::uint64_t windowStartCounter() {
  startCounter();
  return kCounterFrequency;
}

std::uint64_t windowCounter() {
  return readCounter();
}

std::uint64_t windowMilliseconds() {
  return readCounter() / (kCounterFrequency / 1024) * 1000 / 1024;
}

void windowPause(double seconds) {
  if (!(seconds > 0)) return;  // also NaN
  std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 3600.0)));
}

void windowSetPointer(std::int32_t x, std::int32_t y, std::int32_t visibility) {
  Requests& asked = gameRequests();
  if (x >= 0) {
    const auto px = static_cast<std::uint64_t>(std::min(x, kAreaWidth - 1));
    const auto py = static_cast<std::uint64_t>(std::clamp(y, 0, kAreaHeight - 1));
    asked.warp.store(Requests::kWarpPending | py << 16 | px);
  }
  if (visibility >= 0) asked.visibility.store(visibility > 0 ? 1 : 0);
  wakeForRequest();
}

void windowPageChanged() {
  std::atomic<int>& rest = gameRequests().windowRest;
  // A plain load first: in the frame loop the window is never at rest, and a flip must not pay
  // for a locked exchange.
  if (rest.load(std::memory_order_relaxed) != Requests::kResting) return;
  int resting = Requests::kResting;
  if (rest.compare_exchange_strong(resting, Requests::kAwake)) wake();
}

void windowBeep(int hertz, int milliseconds) {
  Requests& asked = gameRequests();
  std::lock_guard lock(asked.beepLock);
  if (asked.beeps.size() < 16) asked.beeps.emplace_back(hertz, milliseconds);
  wakeForRequest();
}

void windowEnd(int status) {
  Requests& asked = gameRequests();
  asked.endStatus.store(status, std::memory_order_relaxed);
  asked.end.store(true, std::memory_order_release);
  wakeForRequest();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
