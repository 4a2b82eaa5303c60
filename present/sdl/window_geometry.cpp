// The SDL window's geometry: its size, its display's refresh, the presenter's fit, and the
// full-screen switch (full_screen.h) carried out.
#include <SDL.h>

#include <chrono>

#include "full_screen.h"
#include "sdl_present.h"
#include "sdl_window.h"

Uint32 geometryReadFlags(SdlWindow& w) {
  const Uint32 flags = SDL_GetWindowFlags(w.window);
  w.fullScreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
  w.hidden = (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
  return flags;
}

void geometryMeasure(SdlWindow& w) {
  SDL_GetWindowSize(w.window, &w.width, &w.height);
  presenterMeasure(w.presenter);
  geometryReadFlags(w);
  w.book.refresh = {};
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(w.window);
  if (display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    w.book.refresh = std::chrono::duration_cast<pacing::Duration>(
        std::chrono::duration<double>(1.0 / mode.refresh_rate));
  }
}

void geometrySwitchFullScreen(SdlWindow& w) {
  const full_screen::Ask ask = full_screen::next(w.fullScreenSwitch, w.fullScreen, windowNow());
  if (!ask.now) return;
  SDL_SetWindowFullscreen(w.window, ask.full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  geometryChanged(w);
}

void geometryChanged(SdlWindow& w) {
  geometryMeasure(w);
  pointerAskPosition(w);
  w.book.redraw = true;
}
