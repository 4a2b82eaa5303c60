// The programs' window on SDL2: opening it (window_sdl.h, for main()), its geometry and full
// screen, and the record its files share (window_record.h). The events and the loop are in
// window_events.cpp, the calls of the game thread in window_game_thread.cpp.
#include "window_sdl.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>

#include "edition.h"
#include "full_screen.h"
#include "scaling.h"
#include "sdl_icon.h"
#include "sdl_input.h"
#include "sdl_present.h"
#include "video_drivers.h"
#include "window_record.h"
#include "window_state.h"
#include "x_errors.h"

SdlWindow sdl;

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
    sdl.refreshPeriod = std::chrono::duration_cast<WindowClock::duration>(
        std::chrono::duration<double>(1.0 / mode.refresh_rate));
  }
}

WindowClock::duration sinceEpoch(WindowClock::time_point t) {
  return t - WindowClock::time_point{};
}

void switchFullScreen() {
  const full_screen::Ask ask =
      full_screen::next(sdl.fullScreenSwitch, sdl.fullScreen, sinceEpoch(WindowClock::now()));
  if (!ask.now) return;
  SDL_SetWindowFullscreen(sdl.window, ask.full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  geometryChanged();
}

void geometryChanged() {
  measure();
  rereadPointer();
  sdl.stale = true;
}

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
      SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kAreaWidth * scale,
                       kAreaHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (sdl.window == nullptr || !presenterOpen(sdl.presenter, sdl.window)) {
    std::fprintf(stderr, "%s: cannot open the %d x %d window: %s\n", title, kAreaWidth, kAreaHeight,
                 SDL_GetError());
    return false;
  }
  sdlSetWindowIcon(sdl.window);
  windowStateReset();
  inputOpen(sdl.window);
  measure();
  inputFocus((SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_INPUT_FOCUS) != 0);
  rereadPointer();  // before any event tells where it is
  refreshPointer();
  present(WindowClock::now());
  return true;
}
