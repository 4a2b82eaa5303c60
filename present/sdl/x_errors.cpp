// The X errors the window lives through (x_errors.h).
#include "x_errors.h"

#include <SDL.h>

#include <cstring>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

XErrorHandler previous = nullptr;

// SDL asks the X server where the frame that the window manager put around the window is, and
// openbox destroys that frame when the window is unmapped: the question can name a window that
// is gone by the time it arrives, and Xlib's handler would end the program for the error. An
// error about a window or drawable that no longer exists is no fault of ours.
int onXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  return previous(display, error);
}

}  // namespace
#endif

void xErrorsOpen() {
#if defined(SDL_VIDEO_DRIVER_X11)
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0 || previous != nullptr) return;
  // Xlib keeps one handler for every connection of the process, SDL's second one included.
  previous = XSetErrorHandler(onXError);
#endif
}
