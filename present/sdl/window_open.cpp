// Opening the SDL window: the video driver, the window at its first size, its way of drawing,
// its icon and input, and the first picture.
#include <SDL.h>

#include <cstdio>

#include "area.h"
#include "scaling.h"
#include "sdl_icon.h"
#include "sdl_input.h"
#include "sdl_present.h"
#include "sdl_window.h"
#include "video_drivers.h"
#include "wayland_wait.h"
#include "window_state.h"
#include "x_errors.h"

bool windowOpenSdl(SdlWindow& w, const char* title) {
  if (!videoDriversAvoidSeatless(title)) return false;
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
  w.window =
      SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kAreaWidth * scale,
                       kAreaHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (w.window == nullptr || !presenterOpen(w.presenter, w.window)) {
    std::fprintf(stderr, "%s: cannot open the %d x %d window: %s\n", title, kAreaWidth, kAreaHeight,
                 SDL_GetError());
    return false;
  }
  sdlSetWindowIcon(w.window);
  waylandWaitOpen(w.window);
  windowStateReset();
  inputOpen(w.keyboard, w.window);
  geometryMeasure(w);
  inputFocus(w.keyboard, (SDL_GetWindowFlags(w.window) & SDL_WINDOW_INPUT_FOCUS) != 0);
  pointerAskPosition(w);  // before any event tells where it is
  pointerPublish(w);
  picturePresent(w, windowNow());
  return true;
}
