// The SDL window's pointer: the window point mapped onto the drawing area for the game, the
// game's warp mapped back, and the cursor hidden over the area when the game asks.
#include <SDL.h>

#include "scaling.h"
#include "sdl_input.h"
#include "sdl_present.h"
#include "sdl_window.h"
#include "window_state.h"

namespace {

void showCursor(SdlWindow& w, bool shown) {
  if (shown == w.cursorShown) return;
  w.cursorShown = shown;
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace

void pointerPublish(SdlWindow& w) {
  const Presenter& p = w.presenter;
  const scaling::AreaPoint at =
      scaling::windowToArea(w.pointerX, w.pointerY, w.width, w.height, p.outputWidth,
                            p.outputHeight, p.area, w.fullScreen);
  const bool over = w.fullScreen || SDL_GetMouseFocus() == w.window;
  const bool active = inputActive(w.keyboard);
  pointerWordSetPosition(active, active && over && at.inside, at.x, at.y);
  // Hidden over the drawing area only: over a bar the player must still see the pointer.
  showCursor(w, !(w.cursorHidden && over && at.inside));
}

// When the window moves or changes size under a resting pointer no motion event comes, and the
// last one is relative to the old geometry.
void pointerAskPosition(SdlWindow& w) {
  int globalX = 0;
  int globalY = 0;
  int left = 0;
  int top = 0;
  SDL_GetGlobalMouseState(&globalX, &globalY);
  SDL_GetWindowPosition(w.window, &left, &top);
  w.pointerX = globalX - left;
  w.pointerY = globalY - top;
}

void pointerWarp(SdlWindow& w, int x, int y) {
  const Presenter& p = w.presenter;
  const scaling::WindowPoint to =
      scaling::areaToWindow(x, y, w.width, w.height, p.outputWidth, p.outputHeight, p.area);
  SDL_WarpMouseInWindow(w.window, to.x, to.y);
  // The motion event of the warp comes later; the game should read the new place at once.
  w.pointerX = to.x;
  w.pointerY = to.y;
  pointerPublish(w);
}
