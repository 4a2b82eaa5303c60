// The SDL window's loop on the main thread (sdlWindowRun, window_sdl.h): it waits for events or
// the next picture, hands each event on the moment it comes, and batches the closes and the
// full-screen switches of one wake-up.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "full_screen.h"
#include "key_codes.h"
#include "pacing.h"
#include "sdl_input.h"
#include "window_record.h"
#include "window_sdl.h"
#include "window_state.h"

namespace {

using std::chrono::milliseconds;

// The loop looks at the game's requests at least this often while it waits for a picture; with
// nothing to show it rests until an event or the game wakes it, or this long at most.
constexpr auto kRequestWait = milliseconds(10);
constexpr auto kRestLimit = milliseconds(500);

// Close requests seen in one wake-up: the close control may come as both a window event and a
// quit event, and must queue one code.
struct Batch {
  int windowCloses = 0;
  int quits = 0;
  int fullScreenToggles = 0;
};

void onWindowEvent(const SDL_WindowEvent& event, Batch& batch) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      ++batch.windowCloses;
      keyBufferPut(kExtended | key::kCloseRequest);  // in its place among the typed keys
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      inputFocus(true, event.timestamp);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      inputFocus(false);
      break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      geometryChanged();
      if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        full_screen::resized(sdl.fullScreenSwitch, sdl.fullScreen);
      }
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
      sdl.stale = true;  // hidden or not, the batch's end reads from the flags
      break;
    default:
      break;
  }
  refreshPointer();
}

void handle(const SDL_Event& event, Batch& batch) {
  switch (event.type) {
    case SDL_QUIT:
      ++batch.quits;
      break;
    case SDL_WINDOWEVENT:
      onWindowEvent(event.window, batch);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (inputKey(event.key)) ++batch.fullScreenToggles;
      break;
    case SDL_TEXTINPUT:
      inputText(event.text);
      break;
    case SDL_SYSWMEVENT:
      inputSystemEvent(event.syswm);
      break;
    case SDL_MOUSEMOTION:
      sdl.pointerX = event.motion.x;
      sdl.pointerY = event.motion.y;
      refreshPointer();
      inputCountAdd();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      sdl.pointerX = event.button.x;
      sdl.pointerY = event.button.y;
      inputButton(event.button);
      refreshPointer();
      break;
    case SDL_MOUSEWHEEL: {
      const int steps =
          event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      if (steps != 0) pointerWordTurnWheel(steps);
      break;
    }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      sdl.stale = true;
      break;
    default:
      break;
  }
}

void endBatch(const Batch& batch) {
  inputEndOfBatch();
  // A quit without its window event (SIGINT aside, which ends the program) is a close too.
  for (int i = batch.quits - batch.windowCloses; i > 0; --i) {
    keyBufferPut(kExtended | key::kCloseRequest);
  }
  // Toggles asked for while one was being carried out are merged; the count decides the state.
  full_screen::press(sdl.fullScreenSwitch, batch.fullScreenToggles);
  switchFullScreen();
  inputFocus((readFlags() & SDL_WINDOW_INPUT_FOCUS) != 0);
  refreshPointer();
}

}  // namespace

void sdlWindowRun() {
  Requests& asked = gameRequests();
  for (;;) {
    WindowClock::duration wait = kRequestWait;
    // The rest flag goes up before the last look, so a change after that look wakes us.
    asked.windowRest.store(sdl.hidden ? Requests::kRestingHidden : Requests::kResting);
    const Visible v = lookAtPage();
    if (!sdl.hidden && hasNewPicture(v)) {
      asked.windowRest.store(Requests::kAwake);
      const pacing::Decision next = decidePresent(v);
      const WindowClock::time_point due{next.due};
      if (next.present) {
        present(due);
        continue;
      }
      if (next.paintAhead && paintAhead()) continue;
      // Never negative: SDL reads a negative time-out as waiting for ever.
      wait = std::clamp<WindowClock::duration>(due - WindowClock::now(),
                                               WindowClock::duration::zero(), wait);
    } else if (!requestWaiting()) {
      wait = kRestLimit;
    }
    if (const auto at = full_screen::lookAgainAt(sdl.fullScreenSwitch); at != at.zero()) {
      wait = std::clamp<WindowClock::duration>(at - sinceEpoch(WindowClock::now()),
                                               WindowClock::duration::zero(), wait);
    }
    // SDL waits in whole milliseconds: rounded up, a picture would go up to 1 ms late. So the
    // wait is rounded down, and what is left of it below 1 ms is slept, then the events that came
    // meanwhile are read, so the picture shows them.
    const auto ms = std::chrono::floor<milliseconds>(wait).count();
    if (ms == 0 && wait > WindowClock::duration::zero()) std::this_thread::sleep_for(wait);
    Batch batch;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(ms)) != 0) {
      handle(event, batch);
      while (SDL_PollEvent(&event) != 0) handle(event, batch);
    }
    asked.windowRest.store(Requests::kAwake);
    endBatch(batch);
    carryOutRequests();
  }
}
