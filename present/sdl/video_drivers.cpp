// Whether SDL's video driver can show the window, and why not (video_drivers.h).
#include "video_drivers.h"

#include <SDL.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "wayland_display.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace {

// Why SDL was kept off its Wayland driver; empty when it was not.
std::string waylandAvoided;

bool drawsNowhere(std::string_view name) {
  return name == "offscreen" || name == "dummy" || name == "evdev";
}

// The drivers SDL_VIDEODRIVER names, in its order; none when it is not set.
std::vector<std::string> askedFor() {
  std::vector<std::string> names;
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  std::string_view rest = hint != nullptr ? hint : "";
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    if (comma != 0) names.emplace_back(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  return names;
}

// The drivers SDL tries: those SDL_VIDEODRIVER names, or else all it has.
std::vector<std::string> tried() {
  std::vector<std::string> names = askedFor();
  if (names.empty()) {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) names.emplace_back(SDL_GetVideoDriver(i));
  }
  return names;
}

// SDL's words are "<driver> not available" for a driver that would not start.
std::string failure(const std::string& name) {
  std::string why = SDL_GetError();
  if (why.starts_with(name + " ")) why.erase(0, name.size() + 1);
  if (why.empty()) why = "would not start";
#if defined(SDL_VIDEO_DRIVER_X11)
  // SDL does not say that its X11 driver found no server; that is the usual reason.
  if (name == "x11") {
    if (Display* display = XOpenDisplay(nullptr); display != nullptr) {
      XCloseDisplay(display);
    } else {
      why += ", no connection to an X server";
    }
  }
#endif
  return why;
}

}  // namespace

bool videoDriverShows() {
  const char* current = SDL_GetCurrentVideoDriver();
  if (current == nullptr) return false;
  if (!drawsNowhere(current)) return true;
  for (const std::string& name : askedFor()) {
    if (name == current) return true;
  }
  return false;
}

std::string videoDriverFailures() {
  const std::vector<std::string> names = tried();
  // With the events up, a driver's failure leaves SDL's reason for it as the last error; without,
  // the clean-up after it overwrites that.
  SDL_InitSubSystem(SDL_INIT_EVENTS);
  std::string report = waylandAvoided;
  for (const std::string& name : names) {
    if (!report.empty()) report += "; ";
    report += name + ": ";
    SDL_ClearError();
    if (SDL_VideoInit(name.c_str()) == 0) {
      SDL_VideoQuit();
      report += drawsNowhere(name) ? "draws nowhere" : "started when tried again";
      break;  // SDL stops at the first driver that starts
    }
    report += failure(name);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return report.empty() ? "SDL has no video driver" : report;
}

bool videoDriversAvoidSeatless(const char* title) {
  const bool anyDriver = askedFor().empty();
  const std::vector<std::string> names = tried();
  std::string others;
  bool wayland = false;
  for (const std::string& name : names) {
    if (name == "wayland") {
      wayland = true;
    } else if (!(anyDriver && drawsNowhere(name))) {  // named, they would count as asked for
      others += (others.empty() ? "" : ",") + name;
    }
  }
  if (!wayland || waylandOffersSeat()) return true;
  waylandAvoided = "wayland: the compositor offers no seat (no keyboard or pointer)";
  if (others.empty()) {
    std::fprintf(stderr, "%s: no video driver can show the window: %s\n", title,
                 waylandAvoided.c_str());
    return false;
  }
  // Over SDL_VIDEODRIVER too, which SDL otherwise takes before a hint.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, others.c_str(), SDL_HINT_OVERRIDE);
  return true;
}
