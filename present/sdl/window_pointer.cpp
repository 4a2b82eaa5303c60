// The SDL window's pointer: the window point mapped onto the drawing area for the game, the
// game's warp mapped back, and the cursor hidden over the area when the game asks.
#include <SDL.h>

#include "scaling.h"
#include "sdl_input.h"
#include "sdl_present.h"
#include "window_record.h"
#include "window_state.h"

namespace {

void showCursor(bool shown) {
  if (shown == sdl.cursorShown) return;
  sdl.cursorShown = shown;
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace

void refreshPointer() {
  const Presenter& p = sdl.presenter;
  const scaling::AreaPoint at =
      scaling::windowToArea(sdl.pointerX, sdl.pointerY, sdl.windowWidth, sdl.windowHeight,
                            p.outputWidth, p.outputHeight, p.area, sdl.fullScreen);
  const bool over = sdl.fullScreen || SDL_GetMouseFocus() == sdl.window;
  const bool active = inputActive();
  pointerWordSetPosition(active, active && over && at.inside, at.x, at.y);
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

void warpPointer(int x, int y) {
  const Presenter& p = sdl.presenter;
  const scaling::WindowPoint to = scaling::areaToWindow(x, y, sdl.windowWidth, sdl.windowHeight,
                                                        p.outputWidth, p.outputHeight, p.area);
  SDL_WarpMouseInWindow(sdl.window, to.x, to.y);
  // The motion event of the warp comes later; the game should read the new place at once.
  sdl.pointerX = to.x;
  sdl.pointerY = to.y;
  refreshPointer();
}
