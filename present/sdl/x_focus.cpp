// The X server's keyboard focus (x_focus.h).
#include "x_focus.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

bool xFocusIsTheWindows(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL reads this version to know the caller's struct layout, so it is set before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(info.info.x11.display, &focus, &revert);
  if (focus == info.info.x11.window) return true;
  // PointerRoot is a constant and no window's id, so the comparison above misses it; SDL's mouse
  // focus stands in for the pointer's place.
  return focus == PointerRoot && SDL_GetMouseFocus() == window;
#else
  (void)window;
  return false;
#endif
}

bool xFocusChanged(const SDL_SysWMEvent& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const SDL_SysWMmsg* msg = event.msg;
  // The message is a union, so its X11 member is read only after this check.
  if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11) return false;
  const int type = msg->msg.x11.event.type;
  return type == FocusIn || type == FocusOut;
#else
  (void)event;
  return false;
#endif
}
