// The SDL window's geometry: its size, its display's refresh, the presenter's fit, and the
// full-screen switch (full_screen.h) carried out.
#include <SDL.h>

#include <chrono>

#include "display_rate.h"
#include "full_screen.h"
#include "sdl_present.h"
#include "sdl_window.h"

// Keeps SDL's answers about the window in SdlWindow, where the run loop and the pointer mapping
// read them; a window event or a full-screen switch renews them through geometryChanged, which
// also asks for a redraw.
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
  w.book.refresh = displayRefreshPeriod(w.window);
  w.refreshReadAt = windowNow();
}

// Runs after each batch of events but asks at most once a second; geometryMeasure restarts that
// second, so after a measure at 10.0 s the next reading comes at 11.0 s or later.
void geometryFollowRefresh(SdlWindow& w, pacing::Duration now) {
  if (now - w.refreshReadAt < std::chrono::seconds(1)) return;
  w.book.refresh = displayRefreshPeriod(w.window);
  w.refreshReadAt = now;
}

void geometrySwitchFullScreen(SdlWindow& w) {
  const full_screen::Ask ask = full_screen::next(w.fullScreenSwitch, w.fullScreen, windowNow());
  if (!ask.now) return;
  SDL_SetWindowFullscreen(w.window, ask.full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // Measured at once, so endBatch publishes the pointer against the sizes read after the switch.
  geometryChanged(w);
}

void geometryChanged(SdlWindow& w) {
  geometryMeasure(w);
  pointerAskPosition(w);
  w.book.redraw = true;
}
