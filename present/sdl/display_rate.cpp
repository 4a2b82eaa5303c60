// The display's refresh period (display_rate.h).
#include "display_rate.h"

#include <SDL_syswm.h>

#include <chrono>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/extensions/Xrandr.h>
#endif

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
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

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
// SDL 2.26 on Wayland keeps the refresh of each wl_output's first mode and ignores the mode
// events a later mode change sends. So the window binds the outputs itself, on SDL's connection
// but on an event queue of its own, which SDL never dispatches; SDL's reading of the connection
// fills that queue, and a look dispatches what is there without waiting.
struct WaylandOutput {
  std::uint32_t global = 0;
  wl_output* proxy = nullptr;
  int x = 0;  // as the geometry event has it; wlroots says 0, 0 for every output
  int y = 0;
  int millihertz = 0;       // the current mode's
  std::string description;  // what SDL names the display by (version 4)
};

struct WaylandOutputs {
  wl_display* display = nullptr;
  wl_event_queue* queue = nullptr;
  wl_registry* registry = nullptr;
  std::vector<std::unique_ptr<WaylandOutput>> list;
};

void onGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                std::int32_t, const char*, const char*, std::int32_t) {
  auto* output = static_cast<WaylandOutput*>(data);
  output->x = x;
  output->y = y;
}

void onMode(void* data, wl_output*, std::uint32_t flags, std::int32_t, std::int32_t,
            std::int32_t refresh) {
  if (flags & WL_OUTPUT_MODE_CURRENT) static_cast<WaylandOutput*>(data)->millihertz = refresh;
}

void onDone(void*, wl_output*) {}
void onScale(void*, wl_output*, std::int32_t) {}
void onName(void*, wl_output*, const char*) {}

void onDescription(void* data, wl_output*, const char* description) {
  static_cast<WaylandOutput*>(data)->description = description;
}

const wl_output_listener kOutputListener = {onGeometry, onMode, onDone,
                                            onScale,    onName, onDescription};

void onGlobal(void* data, wl_registry* registry, std::uint32_t global, const char* interface,
              std::uint32_t version) {
  if (std::string(interface) != wl_output_interface.name) return;
  auto output = std::make_unique<WaylandOutput>();
  output->global = global;
  output->proxy = static_cast<wl_output*>(wl_registry_bind(registry, global, &wl_output_interface,
                                                           std::min<std::uint32_t>(version, 4)));
  wl_output_add_listener(output->proxy, &kOutputListener, output.get());
  static_cast<WaylandOutputs*>(data)->list.push_back(std::move(output));
}

void onGlobalRemoved(void* data, wl_registry*, std::uint32_t global) {
  auto& list = static_cast<WaylandOutputs*>(data)->list;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if ((*it)->global != global) continue;
    wl_output_destroy((*it)->proxy);
    list.erase(it);
    return;
  }
}

const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemoved};

// The outputs of SDL's connection, bound at the first look and kept while the program runs
// (the window is never closed before it ends).
WaylandOutputs* waylandOutputs(wl_display* display) {
  static WaylandOutputs outputs;
  if (outputs.display == display) {
    wl_display_dispatch_queue_pending(display, outputs.queue);
    return &outputs;
  }
  if (outputs.display != nullptr) return nullptr;  // not SDL's first connection: leave it
  outputs.display = display;
  outputs.queue = wl_display_create_queue(display);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), outputs.queue);
  outputs.registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  wl_registry_add_listener(outputs.registry, &kRegistryListener, &outputs);
  // The globals, then each output's first events.
  wl_display_roundtrip_queue(display, outputs.queue);
  wl_display_roundtrip_queue(display, outputs.queue);
  return &outputs;
}

// The current rate of the output SDL has the window on; 0 when it cannot tell which that is.
double waylandHertz(SDL_Window* window, wl_display* display) {
  const int index = SDL_GetWindowDisplayIndex(window);
  const WaylandOutputs* outputs = index >= 0 ? waylandOutputs(display) : nullptr;
  if (outputs == nullptr) return 0;
  const char* name = SDL_GetDisplayName(index);
  SDL_Rect bounds{};
  SDL_GetDisplayBounds(index, &bounds);
  // The output named as SDL names the display, at its place where the compositor tells it;
  // none where two fit as well.
  const WaylandOutput* found = nullptr;
  int best = 0;
  bool tie = false;
  for (const auto& output : outputs->list) {
    const int fit = 2 * (name != nullptr && output->description == name) +
                    (output->x == bounds.x && output->y == bounds.y);
    if (fit > best) {
      found = output.get();
      best = fit;
      tie = false;
    } else if (fit == best && best > 0) {
      tie = true;
    }
  }
  if (tie) found = nullptr;
  if (outputs->list.size() == 1) found = outputs->list.front().get();
  return found != nullptr ? found->millihertz / 1000.0 : 0;
}
#endif

}  // namespace

pacing::Duration displayRefreshPeriod(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  double hertz = 0;
  if (SDL_GetWindowWMInfo(window, &info)) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
      int x = 0;
      int y = 0;
      int w = 0;
      int h = 0;
      SDL_GetWindowPosition(window, &x, &y);
      SDL_GetWindowSize(window, &w, &h);
      Display* display = info.info.x11.display;
      hertz = randrHertz(display, DefaultRootWindow(display), x + w / 2, y + h / 2);
    }
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    if (info.subsystem == SDL_SYSWM_WAYLAND && info.info.wl.display != nullptr) {
      hertz = waylandHertz(window, info.info.wl.display);
    }
#endif
  }
  return hertz > 0 ? periodOf(hertz) : sdlPeriod(window);
}
