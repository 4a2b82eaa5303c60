// The SDL window's events: each handed on the moment it comes, and the closes and full-screen
// switches of one wake-up counted as one batch.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "full_screen.h"
#include "key_codes.h"
#include "sdl_input.h"
#include "sdl_window.h"
#include "wayland_display.h"
#include "wayland_wait.h"
#include "window_state.h"
#include "x_focus.h"

namespace {

// Close requests seen in one wake-up: the close control may come as both a window event and a
// quit event, and must queue one code.
struct Batch {
  int windowCloses = 0;
  int quits = 0;
  int fullScreenToggles = 0;
};

// How often the X server's focus is asked while the pointer moves over a window SDL does not
// call focused: under a window manager that is another window's, and asking costs a round trip.
constexpr Uint32 kFocusAskMilliseconds = 250;

// Without a window manager SDL hears of no focus change, and input counts only in the active
// window: where SDL's events come to a window it does not call focused, the X server's focus
// tells. Keys and motion only: a click there is the focusing click's (focus_click.h).
void askForFocus(SdlWindow& w, Uint32 ms, bool key) {
  if (inputActive(w.keyboard) || (SDL_GetWindowFlags(w.window) & SDL_WINDOW_INPUT_FOCUS) != 0) {
    return;
  }
  if (!key && ms - w.focusAskedAt < kFocusAskMilliseconds) return;
  w.focusAskedAt = ms;
  if (!xFocusIsTheWindows(w.window)) return;
  w.focusWithoutManager = true;
  inputFocus(w.keyboard, true, ms);
}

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
      w.focusWithoutManager = false;  // SDL hears of focus again
      inputFocus(w.keyboard, true, event.timestamp);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      w.focusWithoutManager = false;
      inputFocusLost(w.keyboard);
      break;
    case SDL_WINDOWEVENT_ENTER:
    case SDL_WINDOWEVENT_LEAVE:
      // A focus that follows the pointer goes where it goes.
      if (w.focusWithoutManager) w.focusWithoutManager = xFocusIsTheWindows(w.window);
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
      askForFocus(w, event.key.timestamp, true);
      if (inputKey(w.keyboard, event.key)) ++batch.fullScreenToggles;
      break;
    case SDL_TEXTINPUT:
      inputText(w.keyboard, event.text);
      break;
    case SDL_SYSWMEVENT:
      inputSystemEvent(w.keyboard, event.syswm);
      // Without a window manager another client may take the focus while the pointer stays
      // over the window: SDL tells nothing of it, nor does the pointer's leaving.
      if (w.focusWithoutManager && xFocusChanged(event.syswm)) {
        w.focusWithoutManager = xFocusIsTheWindows(w.window);
      }
      break;
    case SDL_KEYMAPCHANGED:
      // SDL 2.26 does not enable text input for a keyboard that comes after the start (on
      // Wayland, a seat that gains its keyboard): its keys arrive, but never their text.
      SDL_StopTextInput();
      SDL_StartTextInput();
      break;
    case SDL_MOUSEMOTION:
      askForFocus(w, event.motion.timestamp, false);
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

[[noreturn]] void connectionLost(SdlWindow& w, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", SDL_GetWindowTitle(w.window), why.c_str());
  // As on X, where Xlib ends the program when the display goes; no teardown (window_requests.cpp).
  std::fflush(stderr);
  std::_Exit(1);
}

void endBatch(SdlWindow& w, const Batch& batch) {
  // SDL reports a lost Wayland connection as a quit, the close control's event.
  if (batch.quits > 0) {
    if (const std::string why = waylandConnectionLost(w.window); !why.empty()) {
      connectionLost(w, why);
    }
  }
  inputEndOfBatch(w.keyboard);
  // A quit without its window event (SIGINT aside, which ends the program) is a close too.
  for (int i = batch.quits - batch.windowCloses; i > 0; --i) {
    keyBufferPut(kExtended | key::kCloseRequest);
  }
  // Toggles asked for while one was being carried out are merged; the count decides the state.
  full_screen::press(w.fullScreenSwitch, batch.fullScreenToggles);
  geometrySwitchFullScreen(w);
  inputFocus(w.keyboard,
             (geometryReadFlags(w) & SDL_WINDOW_INPUT_FOCUS) != 0 || w.focusWithoutManager);
  pointerPublish(w);
}

}  // namespace

void eventsTake(SdlWindow& w, WindowClock::duration wait) {
  Batch batch;
  SDL_Event event;
  // Every event SDL has queued; false when there was none.
  const auto drain = [&] {
    bool any = false;
    for (; SDL_PollEvent(&event) != 0; any = true) handle(w, event, batch);
    return any;
  };
  if (waylandWaitInUse()) {
    // Not SDL_WaitEventTimeout: SDL 2.26 leaks a wl_callback for each event that ends it
    // (wayland_wait.cpp). SDL is only polled, and the wait is on the display's socket.
    if (!drain() && wait > WindowClock::duration::zero()) {
      // SDL makes a held key's repeats as it reads the events, and only its own wait knows when
      // the next is due: while a key is down the window looks this often.
      if (keyDown()) wait = std::min<WindowClock::duration>(wait, kRepeatLook);
      waylandWaitFor(wait);
      drain();
    }
  } else {
    // SDL waits in whole milliseconds: rounded up, a picture would go up to 1 ms late. So the
    // wait is rounded down, and what is left of it below 1 ms is slept, then the events that
    // came meanwhile are read, so the picture shows them.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(wait).count();
    if (ms == 0 && wait > WindowClock::duration::zero()) std::this_thread::sleep_for(wait);
    if (SDL_WaitEventTimeout(&event, static_cast<int>(ms)) != 0) {
      handle(w, event, batch);
      drain();
    }
  }
  gameRequests().windowRest.store(Requests::kAwake);
  endBatch(w, batch);
}
