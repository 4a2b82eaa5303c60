// The Wayland connection SDL does not report (wayland_display.h).
#include "wayland_display.h"

#include <SDL_syswm.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client.h>
#endif

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
namespace {

// Asks the Wayland compositor whether it has a seat, over a short connection of its own, and
// explains the loss of the connection SDL holds. For the first, the registry listener sets a bool
// in waylandOffersSeat while a round trip runs. Doubt counts as a seat: only a compositor that
// answers without naming one gives false.
void onGlobal(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
}

void onGlobalRemoved(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kListener = {onGlobal, onGlobalRemoved};

// Where libwayland has nowhere to look for the compositor's socket it prints an error of its
// own, on X desktops too; SDL's own try at Wayland then fails as well.
bool socketFindable() {
  if (std::getenv("WAYLAND_SOCKET") != nullptr) return true;
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // An absolute socket path needs no runtime directory; any other name, or none, is looked up in
  // XDG_RUNTIME_DIR.
  if (name != nullptr && name[0] == '/') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && runtime[0] == '/';
}

}  // namespace
#endif

bool waylandOffersSeat() {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  if (!socketFindable()) return true;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return true;
  bool seat = false;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kListener, &seat);
  // The listener has to be in place before this: the round trip returns once the compositor has
  // handled the registry request, so its globals have been announced by then. A negative result
  // means the connection failed.
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return seat || !answered;
#else
  return true;
#endif
}

// An empty string means no loss to report: no window, a window not on Wayland, or a connection
// without an error.
std::string waylandConnectionLost(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_WAYLAND || info.info.wl.display == nullptr) {
    return {};
  }
  wl_display* display = info.info.wl.display;
  const int error = wl_display_get_error(display);
  if (error == 0) return {};
  // EPROTO means the compositor rejected a request, and only then are there an interface and a
  // code to name; other errors are plain errno values.
  if (error == EPROTO) {
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
    return "the Wayland compositor ended the connection with a protocol error (" +
           std::string(interface != nullptr ? interface->name : "unknown") + " code " +
           std::to_string(code) + ")";
  }
  return std::string("the Wayland connection was lost: ") + std::strerror(error);
#else
  (void)window;
  return {};
#endif
}
