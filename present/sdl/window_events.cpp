// The SDL window's events: each handed on the moment it comes, and the closes and full-screen
// switches of one wake-up counted as one batch.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "full_screen.h"
#include "key_codes.h"
#include "sdl_input.h"
#include "sdl_window.h"
#include "wayland_wait.h"
#include "window_state.h"

namespace {

// Close requests seen in one wake-up: the close control may come as both a window event and a
// quit event, and must queue one code.
struct Batch {
  int windowCloses = 0;
  int quits = 0;
  int fullScreenToggles = 0;
};

// How often the window looks for SDL's key repeats while it waits on Wayland with a key down.
constexpr auto kRepeatLook = std::chrono::milliseconds(5);

bool keyDown() {
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  return std::any_of(keys, keys + count, [](Uint8 down) { return down != 0; });
}

void onWindowEvent(SdlWindow& w, const SDL_WindowEvent& event, Batch& batch) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      ++batch.windowCloses;
      keyBufferPut(kExtended | key::kCloseRequest);  // in its place among the typed keys
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      inputFocus(w.keyboard, true, event.timestamp);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      inputFocusLost(w.keyboard);
      break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      geometryChanged(w);
      if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        full_screen::resized(w.fullScreenSwitch, w.fullScreen);
      }
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
      w.book.redraw = true;  // hidden or not, the batch's end reads from the flags
      break;
    default:
      break;
  }
  pointerPublish(w);
}

void handle(SdlWindow& w, const SDL_Event& event, Batch& batch) {
  switch (event.type) {
    case SDL_QUIT:
      ++batch.quits;
      break;
    case SDL_WINDOWEVENT:
      onWindowEvent(w, event.window, batch);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (inputKey(w.keyboard, event.key)) ++batch.fullScreenToggles;
      break;
    case SDL_TEXTINPUT:
      inputText(w.keyboard, event.text);
      break;
    case SDL_SYSWMEVENT:
      inputSystemEvent(w.keyboard, event.syswm);
      break;
    case SDL_MOUSEMOTION:
      w.pointerX = event.motion.x;
      w.pointerY = event.motion.y;
      pointerPublish(w);
      inputCountAdd();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      w.pointerX = event.button.x;
      w.pointerY = event.button.y;
      inputButton(w.keyboard, event.button);
      pointerPublish(w);
      break;
    case SDL_MOUSEWHEEL: {
      const int steps =
          event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      if (steps != 0) pointerWordTurnWheel(steps);
      break;
    }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      w.book.redraw = true;
      break;
    default:
      break;
  }
}

void endBatch(SdlWindow& w, const Batch& batch) {
  inputEndOfBatch(w.keyboard);
  // A quit without its window event (SIGINT aside, which ends the program) is a close too.
  for (int i = batch.quits - batch.windowCloses; i > 0; --i) {
    keyBufferPut(kExtended | key::kCloseRequest);
  }
  // Toggles asked for while one was being carried out are merged; the count decides the state.
  full_screen::press(w.fullScreenSwitch, batch.fullScreenToggles);
  geometrySwitchFullScreen(w);
  inputFocus(w.keyboard, (geometryReadFlags(w) & SDL_WINDOW_INPUT_FOCUS) != 0);
  pointerPublish(w);
}

}  // namespace

void eventsTake(SdlWindow& w, WindowClock::duration wait) {
  Batch batch;
  SDL_Event event;
  if (waylandWaitInUse()) {
    // Not SDL_WaitEventTimeout: SDL 2.26 leaks a wl_callback for each event that ends it
    // (wayland_wait.cpp). SDL is only polled, and the wait is on the display's socket.
    bool any = false;
    while (SDL_PollEvent(&event) != 0) {
      handle(w, event, batch);
      any = true;
    }
    if (!any && wait > WindowClock::duration::zero()) {
      // SDL makes a held key's repeats as it reads the events, and only its own wait knows when
      // the next is due: while a key is down the window looks this often.
      if (keyDown()) wait = std::min<WindowClock::duration>(wait, kRepeatLook);
      waylandWaitFor(wait);
      while (SDL_PollEvent(&event) != 0) handle(w, event, batch);
    }
  } else {
    // SDL waits in whole milliseconds: rounded up, a picture would go up to 1 ms late. So the
    // wait is rounded down, and what is left of it below 1 ms is slept, then the events that
    // came meanwhile are read, so the picture shows them.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(wait).count();
    if (ms == 0 && wait > WindowClock::duration::zero()) std::this_thread::sleep_for(wait);
    if (SDL_WaitEventTimeout(&event, static_cast<int>(ms)) != 0) {
      handle(w, event, batch);
      while (SDL_PollEvent(&event) != 0) handle(w, event, batch);
    }
  }
  gameRequests().windowRest.store(Requests::kAwake);
  endBatch(w, batch);
}
