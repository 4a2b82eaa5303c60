// The programs' window on SDL2: the event and present loop of the main thread (window_sdl.h),
// and the window.h services the game thread calls, which only leave requests for that loop.
#include "window_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "clock.h"
#include "edition.h"
#include "full_screen.h"
#include "key_codes.h"
#include "pacing.h"
#include "scaling.h"
#include "sdl_audio.h"
#include "sdl_icon.h"
#include "sdl_input.h"
#include "sdl_present.h"
#include "video_drivers.h"
#include "window.h"
#include "window_state.h"
#include "x_errors.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// The loop looks at the game's requests at least this often while it waits for a picture; with
// nothing to show it rests until an event or the game wakes it, or this long at most.
constexpr auto kRequestWait = milliseconds(10);
constexpr auto kRestLimit = milliseconds(500);
// The longest wait for a frame that saw the latest input.
constexpr auto kFrameWaitLimit = milliseconds(8);

struct Window {
  SDL_Window* window = nullptr;
  Presenter presenter;
  int windowWidth = scaling::kAreaWidth;
  int windowHeight = scaling::kAreaHeight;
  bool fullScreen = false;
  full_screen::Switch fullScreenSwitch;
  bool hidden = false;
  int pointerX = -1;  // window points
  int pointerY = -1;
  bool cursorHidden = false;  // the game asked to hide the pointer over the drawing area
  bool cursorShown = true;

  // Presenting: the page on screen, when it went up, what it cost.
  bool stale = true;  // the window must be drawn whatever the page holds
  std::uint64_t shownChanges = 0;
  std::uint64_t shownInput = 0;
  Clock::time_point lastPresent;
  Clock::time_point lastDue;  // when that picture was due, which keeps the display's beat
  Clock::duration presentCost{};
  Clock::duration refreshPeriod{};  // zero where the display does not say
  Clock::duration frameTime = microseconds(100);
};
Window sdl;

// Close requests seen in one wake-up: the close control may come as both a window event and a
// quit event, and must queue one code.
struct Batch {
  int windowCloses = 0;
  int quits = 0;
  int fullScreenToggles = 0;
};

// Full screen, and hidden or minimised, as the window's flags tell them now; returns the flags.
Uint32 readFlags() {
  const Uint32 flags = SDL_GetWindowFlags(sdl.window);
  sdl.fullScreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
  sdl.hidden = (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
  return flags;
}

void measure() {
  SDL_GetWindowSize(sdl.window, &sdl.windowWidth, &sdl.windowHeight);
  presenterMeasure(sdl.presenter);
  readFlags();
  sdl.refreshPeriod = {};
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(sdl.window);
  if (display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    sdl.refreshPeriod = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / mode.refresh_rate));
  }
}

void showCursor(bool shown) {
  if (shown == sdl.cursorShown) return;
  sdl.cursorShown = shown;
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

// The pointer over the drawing area, from the last window-relative position the window was
// told of, so a reading never costs a trip to the X server.
void refreshPointer() {
  const Presenter& p = sdl.presenter;
  const scaling::AreaPoint at =
      scaling::windowToArea(sdl.pointerX, sdl.pointerY, sdl.windowWidth, sdl.windowHeight,
                            p.outputWidth, p.outputHeight, p.area, sdl.fullScreen);
  const bool over = sdl.fullScreen || SDL_GetMouseFocus() == sdl.window;
  const bool active = inputActive();
  platformSetPointerPosition(active, active && over && at.inside, at.x, at.y);
  // Hidden over the drawing area only: over a bar the player must still see the pointer.
  showCursor(!(sdl.cursorHidden && over && at.inside));
}

// When the window moves or changes size under a resting pointer no motion event comes, and the
// last one is relative to the old geometry: ask where the pointer is.
void rereadPointer() {
  int globalX = 0;
  int globalY = 0;
  int left = 0;
  int top = 0;
  SDL_GetGlobalMouseState(&globalX, &globalY);
  SDL_GetWindowPosition(sdl.window, &left, &top);
  sdl.pointerX = globalX - left;
  sdl.pointerY = globalY - top;
}

Clock::duration sinceEpoch(Clock::time_point t) {
  return t - Clock::time_point{};
}

void switchFullScreen() {
  const full_screen::Ask ask =
      full_screen::next(sdl.fullScreenSwitch, sdl.fullScreen, sinceEpoch(Clock::now()));
  if (!ask.now) return;
  SDL_SetWindowFullscreen(sdl.window, ask.full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  measure();
  rereadPointer();
  sdl.stale = true;
}

void onWindowEvent(const SDL_WindowEvent& event, Batch& batch) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      ++batch.windowCloses;
      platformQueueKey(kExtended | key::kCloseRequest);  // in its place among the typed keys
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
      measure();
      rereadPointer();
      sdl.stale = true;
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
      platformCountInput();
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
      if (steps != 0) platformTurnWheel(steps);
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
    platformQueueKey(kExtended | key::kCloseRequest);
  }
  // Toggles asked for while one was being carried out are merged; the count decides the state.
  full_screen::press(sdl.fullScreenSwitch, batch.fullScreenToggles);
  switchFullScreen();
  inputFocus((readFlags() & SDL_WINDOW_INPUT_FOCUS) != 0);
  refreshPointer();
}

[[noreturn]] void finish(int status) {
  // No SDL teardown: the X server drops the window and its full screen, and the sound server
  // the audio, with the connections. Destroying the window first let a wake-up message that
  // SDL's second X connection still held reach the server after the window had gone, and
  // Xlib's default handler ended the program with status 1 on the BadWindow that came back.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

void carryOutRequests() {
  Requests& asked = gameRequests();
  if (asked.end.load(std::memory_order_acquire)) {
    finish(asked.endStatus.load(std::memory_order_relaxed));
  }
  if (const int visibility = asked.visibility.exchange(-1); visibility >= 0) {
    sdl.cursorHidden = visibility == 0;
    refreshPointer();
  }
  if (const std::uint64_t warp = asked.warp.exchange(0); warp & Requests::kWarpPending) {
    const int x = static_cast<int>(warp & 0xFFFF);
    const int y = static_cast<int>(warp >> 16 & 0xFFFF);
    const Presenter& p = sdl.presenter;
    const scaling::WindowPoint to = scaling::areaToWindow(x, y, sdl.windowWidth, sdl.windowHeight,
                                                          p.outputWidth, p.outputHeight, p.area);
    SDL_WarpMouseInWindow(sdl.window, to.x, to.y);
    // The motion event of the warp comes later; the game should read the new place at once.
    sdl.pointerX = to.x;
    sdl.pointerY = to.y;
    refreshPointer();
  }
  std::vector<std::pair<int, int>> beeps;
  {
    std::lock_guard lock(asked.beepLock);
    beeps.swap(asked.beeps);
  }
  for (const auto& [hertz, milliseconds] : beeps) playTone(hertz, milliseconds);
}

// What the presenter would show now.
struct Visible {
  PageStamp stamp;
  std::uint64_t input = 0;
};

Visible lookAtPage() {
  Visible v;
  v.input = inputCount();
  std::lock_guard lock(pageLock());
  v.stamp = pageStamp();
  return v;
}

bool hasNewPicture(const Visible& v) {
  return sdl.stale || v.stamp.changes != sdl.shownChanges;
}

// Whether to present now, and when the picture is due.
pacing::Decision decidePresent(const Visible& v) {
  const Clock::time_point epoch{};
  pacing::Pace pace{sdl.lastPresent - epoch, sdl.presentCost, sdl.refreshPeriod,
                    sdl.lastDue - epoch};
  return pacing::decide(pace, sdl.stale, v.input != sdl.shownInput, Clock::now() - epoch);
}

// In the frame loop, the picture should come from a frame that began after the latest input;
// the frame running now may not have seen it. Waits at most about one frame.
void waitForFrameAfter(std::uint64_t input) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point limit =
      start + std::min<Clock::duration>(kFrameWaitLimit, 2 * sdl.frameTime + microseconds(50));
  const auto look = [] {
    std::lock_guard lock(pageLock());
    return pageStamp();
  };
  const std::uint64_t firstChanges = look().changes;
  for (;;) {
    const PageStamp stamp = look();
    if (!stamp.flipping || stamp.frameInput[stamp.visible & 1] >= input) {
      if (stamp.changes > firstChanges + 1) {
        sdl.frameTime = (Clock::now() - start) / static_cast<long>(stamp.changes - firstChanges);
      }
      return;
    }
    if (Clock::now() >= limit) {
      // Frames longer than we thought: wait longer next time, up to the limit.
      sdl.frameTime = std::min<Clock::duration>(kFrameWaitLimit, 2 * sdl.frameTime);
      return;
    }
    std::this_thread::yield();
  }
}

void present(Clock::time_point due) {
  const std::uint64_t input = inputCount();
  waitForFrameAfter(input);
  const Clock::time_point start = Clock::now();
  {
    // The page cannot flip or be drawn on while it is taken, so one picture is one page.
    std::lock_guard lock(pageLock());
    const PageStamp& stamp = pageStamp();
    presenterTakePage(sdl.presenter, pageBuffer(stamp.visible), paletteTable());
    sdl.shownChanges = stamp.changes;
  }
  presenterShow(sdl.presenter, sdl.stale);
  sdl.presentCost = (3 * sdl.presentCost + (Clock::now() - start)) / 4;
  sdl.lastPresent = start;
  sdl.lastDue = std::min(due, start);
  sdl.shownInput = input;
  sdl.stale = false;
}

}  // namespace

bool sdlWindowOpen(const char* title) {
  // Without a display SDL falls back to drawing nowhere; a game nobody can see is an error.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0 || !videoDriverShows()) {
    std::fprintf(stderr, "%s: no video driver can show the window: %s\n", title,
                 videoDriverFailures().c_str());
    return false;
  }
  xErrorsOpen();
  int scale = 1;
  if (SDL_Rect usable; SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    scale = scaling::initialScale(usable.w, usable.h);
  }
  sdl.window =
      SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
                       kScreenHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (sdl.window == nullptr || !presenterOpen(sdl.presenter, sdl.window)) {
    std::fprintf(stderr, "%s: cannot open the %d x %d window: %s\n", title, kScreenWidth,
                 kScreenHeight, SDL_GetError());
    return false;
  }
  sdlSetWindowIcon(sdl.window);
  platformReset();
  inputOpen(sdl.window);
  measure();
  inputFocus((SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_INPUT_FOCUS) != 0);
  rereadPointer();  // before any event tells where it is
  refreshPointer();
  present(Clock::now());
  return true;
}

namespace {

bool requestWaiting() {
  Requests& asked = gameRequests();
  if (asked.end.load() || asked.warp.load() != 0 || asked.visibility.load() >= 0) return true;
  std::lock_guard lock(asked.beepLock);
  return !asked.beeps.empty();
}

}  // namespace

void sdlWindowRun() {
  Requests& asked = gameRequests();
  for (;;) {
    Clock::duration wait = kRequestWait;
    // The rest flag goes up before the last look, so a change after that look wakes us.
    asked.windowRest.store(sdl.hidden ? Requests::kRestingHidden : Requests::kResting);
    const Visible v = lookAtPage();
    if (!sdl.hidden && hasNewPicture(v)) {
      asked.windowRest.store(Requests::kAwake);
      const pacing::Decision next = decidePresent(v);
      const Clock::time_point due{next.due};
      if (next.present) {
        present(due);
        continue;
      }
      // Never negative: SDL reads a negative time-out as waiting for ever.
      wait = std::clamp<Clock::duration>(due - Clock::now(), Clock::duration::zero(), wait);
    } else if (!requestWaiting()) {
      wait = kRestLimit;
    }
    if (const auto at = full_screen::lookAgainAt(sdl.fullScreenSwitch); at != at.zero()) {
      wait =
          std::clamp<Clock::duration>(at - sinceEpoch(Clock::now()), Clock::duration::zero(), wait);
    }
    Batch batch;
    SDL_Event event;
    const auto ms = std::chrono::ceil<milliseconds>(wait).count();
    if (SDL_WaitEventTimeout(&event, static_cast<int>(ms)) != 0) {
      handle(event, batch);
      while (SDL_PollEvent(&event) != 0) handle(event, batch);
    }
    asked.windowRest.store(Requests::kAwake);
    endBatch(batch);
    carryOutRequests();
  }
}

namespace {

// A wake-up costs a message to the X server; it goes only to a window at rest, which the frame
// loop's flips never find unless the window is hidden, and then they do not wake it.
void wake() {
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

std::uint64_t windowCounter() {
  return clockCount();
}

// Asked once, at the game clock's first reading (start-up, before the prompt): the counter's
// 20 ms calibration happens there.
std::uint64_t windowCounterFrequency() {
  startClock();
  return kClockFrequency;
}

std::uint64_t windowMilliseconds() {
  return clockCount() / (kClockFrequency / 1024) * 1000 / 1024;
}

void windowPause(double seconds) {
  if (!(seconds > 0)) return;  // also NaN
  std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 3600.0)));
}

void windowSetPointer(std::int32_t x, std::int32_t y, std::int32_t visibility) {
  Requests& asked = gameRequests();
  if (x >= 0) {
    const auto px = static_cast<std::uint64_t>(std::min(x, kScreenWidth - 1));
    const auto py = static_cast<std::uint64_t>(std::clamp(y, 0, kScreenHeight - 1));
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
