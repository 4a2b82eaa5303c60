// Which ways of drawing the window tries (its own window surface, SDL's renderers), in what
// order, and what it says when none can draw. Pure, so the choice is tested without a display;
// sdl_present.cpp carries it out.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace render {

inline constexpr const char* kSoftware = "software";
// Not a renderer: the window's own surface, painted by the presenter and sent in changed
// rectangles. Where the CPU draws anyway it does in one pass what SDL's software renderer does
// in two, and sends only what changed where SDL_RenderPresent sends the whole window.
inline constexpr const char* kWindowSurface = "window surface";

// How one way of drawing is tried.
struct Attempt {
  std::string name;
  // SDL_HINT_FRAMEBUFFER_ACCELERATION for it: the software renderer reaches an X window
  // directly only with it off, and a Wayland window, which has no framebuffer of its own in
  // SDL, only with it on.
  enum class Framebuffer { Leave, Direct, ThroughGl } framebuffer = Framebuffer::Leave;
  // A GL renderer that turns out to be a rasteriser on the CPU is dropped for the next one;
  // on X11 SDL's software renderer is several times cheaper than it.
  bool refuseCpuGl = false;
  enum class Path { Renderer, WindowSurface } path = Path::Renderer;
  bool operator==(const Attempt&) const = default;
};

struct Situation {
  std::string videoDriver;             // SDL_GetCurrentVideoDriver: "x11", "wayland", ...
  bool gpu = true;                     // whether the display renders with a GPU, as far as known
  std::string hint;                    // SDL_HINT_RENDER_DRIVER; empty when not given
  std::vector<std::string> available;  // the renderers SDL was built with, in its own order
};

namespace detail {

inline bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::ranges::find(names, name) != names.end();
}

inline void add(std::vector<Attempt>& order, const Attempt& a) {
  if (std::ranges::find(order, a) == order.end()) order.push_back(a);
}

}  // namespace detail

// The ways to try, first choice first. A renderer named by the hint comes first, as SDL would
// take it (on X11 the software renderer's place goes to the window surface, which draws the
// same picture for less); after it the machine's own order, so a misspelt hint still gets a
// picture.
inline std::vector<Attempt> order(const Situation& s) {
  using Fb = Attempt::Framebuffer;
  using Path = Attempt::Path;
  // SDL's software renderer after the surface: it takes a window surface of any pixel format,
  // where the presenter paints 32-bit ones only.
  const auto surfaceThenSoftware = [&s](std::vector<Attempt>& out) {
    detail::add(out, {kWindowSurface, Fb::Direct, false, Path::WindowSurface});
    if (detail::has(s.available, kSoftware)) detail::add(out, {kSoftware, Fb::Direct, false});
  };
  std::vector<Attempt> out;
  if (s.hint == kSoftware && s.videoDriver == "x11") {
    surfaceThenSoftware(out);
  } else if (!s.hint.empty()) {
    detail::add(
        out, {s.hint, s.hint == kSoftware && s.videoDriver == "wayland" ? Fb::ThroughGl : Fb::Leave,
              false});
  }
  std::vector<std::string> gl;
  for (const std::string& name : s.available) {
    if (name != kSoftware) gl.push_back(name);
  }
  if (s.videoDriver == "wayland") {
    // GL draws at the output's own pixels and costs a third of the software renderer's
    // emulated framebuffer; without a GPU it is Mesa's rasteriser, still the better one.
    for (const char* name : {"opengles2", "opengl"}) {
      if (detail::has(s.available, name)) detail::add(out, {name, Fb::Leave, false});
    }
    for (const std::string& name : gl) detail::add(out, {name, Fb::Leave, false});
    if (detail::has(s.available, kSoftware)) detail::add(out, {kSoftware, Fb::ThroughGl, false});
    return out;
  }
  if (s.videoDriver == "x11") {
    if (s.gpu) {
      for (const std::string& name : gl) detail::add(out, {name, Fb::Leave, true});
    }
    surfaceThenSoftware(out);
    // A rasteriser on the CPU still draws, when nothing else does.
    for (const std::string& name : gl) detail::add(out, {name, Fb::Leave, false});
    return out;
  }
  for (const std::string& name : s.available) detail::add(out, {name, Fb::Leave, false});
  return out;
}

// What trying one renderer came to.
struct Outcome {
  enum class Kind { Draws, Failed, CpuGl } kind = Kind::Failed;
  std::string detail;  // SDL's error, or the GL renderer's name
};

struct Choice {
  int chosen = -1;    // index into the order; -1 when none draws
  std::string tried;  // "name: why" for each renderer that was tried and dropped
};

// Tries the order until one renderer draws. `attempt` tries one and reports what happened; a
// renderer refused as a CPU rasteriser must already be released by it.
template <typename Try>
Choice choose(const std::vector<Attempt>& order, Try&& attempt) {
  Choice c;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Attempt& a = order[i];
    const Outcome out = attempt(a);
    if (out.kind == Outcome::Kind::Draws) {
      c.chosen = static_cast<int>(i);
      return c;
    }
    if (!c.tried.empty()) c.tried += "; ";
    c.tried += a.name + ": " +
               (out.kind == Outcome::Kind::CpuGl
                    ? "left for a cheaper renderer (" + out.detail + " draws on the CPU)"
                    : (out.detail.empty() ? "failed" : out.detail));
  }
  if (order.empty()) c.tried = "SDL has no renderers";
  return c;
}

}  // namespace render
