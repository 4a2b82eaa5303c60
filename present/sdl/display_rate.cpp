// The display's refresh period (display_rate.h).
#include "display_rate.h"

#include <SDL_syswm.h>

#include <chrono>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/extensions/Xrandr.h>
#endif

namespace {

pacing::Duration periodOf(double hertz) {
  if (!(hertz > 0 && hertz < 100000)) return {};
  return std::chrono::duration_cast<pacing::Duration>(std::chrono::duration<double>(1.0 / hertz));
}

pacing::Duration sdlPeriod(SDL_Window* window) {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetDesktopDisplayMode(display, &mode) != 0) return {};
  return periodOf(mode.refresh_rate);
}

#if defined(SDL_VIDEO_DRIVER_X11)
// The rate of the RandR mode shown by the output under the window's centre; 0 when none is.
double randrHertz(Display* display, Window root, int cx, int cy) {
  int event = 0;
  int error = 0;
  if (!XRRQueryExtension(display, &event, &error)) return 0;
  XRRScreenResources* screen = XRRGetScreenResourcesCurrent(display, root);
  if (screen == nullptr) return 0;
  double hertz = 0;
  for (int c = 0; c < screen->ncrtc && hertz == 0; ++c) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, screen, screen->crtcs[c]);
    if (crtc == nullptr) continue;
    const bool under = crtc->mode != None && cx >= crtc->x && cy >= crtc->y &&
                       cx < crtc->x + static_cast<int>(crtc->width) &&
                       cy < crtc->y + static_cast<int>(crtc->height);
    for (int m = 0; under && m < screen->nmode; ++m) {
      const XRRModeInfo& mode = screen->modes[m];
      if (mode.id != crtc->mode || mode.hTotal == 0 || mode.vTotal == 0) continue;
      double lines = mode.vTotal;
      if (mode.modeFlags & RR_DoubleScan) lines *= 2;
      if (mode.modeFlags & RR_Interlace) lines /= 2;
      hertz = static_cast<double>(mode.dotClock) / (mode.hTotal * lines);
    }
    XRRFreeCrtcInfo(crtc);
  }
  XRRFreeScreenResources(screen);
  return hertz;
}
#endif

}  // namespace

pacing::Duration displayRefreshPeriod(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    Display* display = info.info.x11.display;
    const double hertz = randrHertz(display, DefaultRootWindow(display), x + w / 2, y + h / 2);
    if (hertz > 0) return periodOf(hertz);
  }
#endif
  return sdlPeriod(window);
}
