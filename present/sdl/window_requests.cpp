// The SDL window's side of the game's requests (window_state.h's Requests): what the game asked
// for since the last look (the end, the cursor, a warp, beeps), carried out on the main thread.
// The game thread leaves them in window_game_thread.cpp.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "sdl_audio.h"
#include "sdl_window.h"
#include "window_state.h"

namespace {

[[noreturn]] void finish(int status) {
  // No SDL teardown: the X server drops the window and its full screen, and the sound server
  // the audio, with the connections. Destroying the window first let a wake-up message that
  // SDL's second X connection still held reach the server after the window had gone, and
  // Xlib's default handler ended the program with status 1 on the BadWindow that came back.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace

void requestsCarryOut(SdlWindow& w) {
  Requests& asked = gameRequests();
  if (asked.end.load(std::memory_order_acquire)) {
    finish(asked.endStatus.load(std::memory_order_relaxed));
  }
  if (const int visibility = asked.visibility.exchange(-1); visibility >= 0) {
    w.cursorHidden = visibility == 0;
    pointerPublish(w);
  }
  if (const std::uint64_t warp = asked.warp.exchange(0); warp & Requests::kWarpPending) {
    pointerWarp(w, static_cast<int>(warp & 0xFFFF), static_cast<int>(warp >> 16 & 0xFFFF));
  }
  std::vector<std::pair<int, int>> beeps;
  {
    std::lock_guard lock(asked.beepLock);
    beeps.swap(asked.beeps);
  }
  for (const auto& [hertz, milliseconds] : beeps) playTone(hertz, milliseconds);
}

bool requestsWaiting() {
  Requests& asked = gameRequests();
  if (asked.end.load() || asked.warp.load() != 0 || asked.visibility.load() >= 0) return true;
  std::lock_guard lock(asked.beepLock);
  return !asked.beeps.empty();
}
