// The SDL window's run on the main thread (window_sdl.h): it owns the window, waits for events
// or the next picture, and carries out the game's requests.
#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "full_screen.h"
#include "pacing.h"
#include "present_book.h"
#include "sdl_window.h"
#include "window_sdl.h"
#include "window_state.h"

namespace {

using std::chrono::milliseconds;

// The loop looks at the game's requests at least this often while it waits for a picture; with
// nothing to show it rests until an event or the game wakes it, or this long at most.
constexpr auto kRequestWait = milliseconds(10);
constexpr auto kRestLimit = milliseconds(500);

[[noreturn]] void run(SdlWindow& w) {
  Requests& asked = gameRequests();
  for (;;) {
    pacing::Duration wait = kRequestWait;
    // The rest flag goes up before the last look, so a change after that look wakes us.
    asked.windowRest.store(w.hidden ? Requests::kRestingHidden : Requests::kResting);
    const present_book::Visible v = pictureLook(w);
    if (!w.hidden && present_book::hasNewPicture(w.book, v)) {
      asked.windowRest.store(Requests::kAwake);
      const pacing::Decision next = present_book::decide(w.book, v, windowNow());
      if (next.present) {
        picturePresent(w, next.due);
        continue;
      }
      if (next.paintAhead && picturePaintAhead(w)) continue;
      // Never negative: SDL reads a negative time-out as waiting for ever.
      wait = std::clamp<pacing::Duration>(next.due - windowNow(), pacing::Duration::zero(), wait);
    } else if (!requestsWaiting()) {
      wait = kRestLimit;
    }
    if (const auto at = full_screen::lookAgainAt(w.fullScreenSwitch); at != at.zero()) {
      wait = std::clamp<pacing::Duration>(at - windowNow(), pacing::Duration::zero(), wait);
    }
    eventsTake(w, wait);
    requestsCarryOut(w);
    geometryFollowRefresh(w, windowNow());
  }
}

}  // namespace

int sdlWindowRun(const char* title, void (*started)()) {
  SdlWindow w;
  if (!windowOpenSdl(w, title)) return 1;
  started();
  run(w);
}
