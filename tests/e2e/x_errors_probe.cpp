// Drives the window's X error handling (present/sdl/x_errors.cpp) with errors of its own making
// once SDL's X11 driver is up: `window` asks about a window that is gone, and must live on
// without a word; `atom` asks about an atom that does not exist, which must be reported and end
// it as Xlib does. Run by test_x_errors.py.
#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

#include "x_errors.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "%s\n", SDL_GetError());
    return 2;
  }
  xErrorsOpen();
  // A connection of its own: Xlib's handler is the process's, whichever connection errs.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 2;
  const Window root = DefaultRootWindow(display);
  const Window gone = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(display, gone);
  if (std::strcmp(argv[1], "window") == 0) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, gone, root, 0, 0, &x, &y, &child);  // BadWindow
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display, gone, &child, &x, &y, &width, &height, &border, &depth);  // BadDrawable
    XMapWindow(display, gone);                                                      // BadWindow
  } else if (std::strcmp(argv[1], "atom") == 0) {
    XFree(XGetAtomName(display, 0x1FFFFFFF));  // BadAtom
  } else {
    return 2;
  }
  XSync(display, False);
  std::puts("lived on");
  return 0;
}
