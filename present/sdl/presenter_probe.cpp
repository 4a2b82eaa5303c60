// The presenter's probing: whether the display has a GPU, whether OpenGL would only be a CPU
// rasteriser, and which way of drawing (render_choice.h) opens.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>
#include <string>
#include <vector>

#include "presenter_parts.h"
#include "render_choice.h"

namespace {

// Whether the X server renders with a GPU: a server with direct rendering (DRI2, DRI3) or
// NVIDIA's GLX has one; Xvfb and servers without a GPU driver have neither, and OpenGL there
// would be Mesa's software rasteriser. Asking the server loads no OpenGL into the program.
bool displayHasGpu(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    int opcode = 0;
    int event = 0;
    int error = 0;
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
      if (XQueryExtension(info.info.x11.display, extension, &opcode, &event, &error)) return true;
    }
    return false;
  }
#endif
  return true;
}

// The name of a GL renderer's rasteriser when it is one of Mesa's that run on the CPU; empty
// otherwise.
std::string cpuGlName(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strstr(info.name, "opengl") == nullptr) {
    return {};
  }
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
  if (name == nullptr) return {};
  const char* text = reinterpret_cast<const char*>(name);
  for (const char* cpu : {"llvmpipe", "softpipe", "swrast"}) {
    if (std::strstr(text, cpu) != nullptr) return cpu;
  }
  return {};
}

int rendererIndex(const std::string& name) {
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcasecmp(info.name, name.c_str()) == 0) {
      return i;
    }
  }
  return -1;
}

render::Situation situation(SDL_Window* window) {
  render::Situation s;
  const char* driver = SDL_GetCurrentVideoDriver();
  s.videoDriver = driver != nullptr ? driver : "";
  s.gpu = displayHasGpu(window);
  const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  s.hint = hint != nullptr ? hint : "";
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0) s.available.emplace_back(info.name);
  }
  return s;
}

// Whether the presenter paints this window surface itself: 32 bits a pixel, 8 to a channel, in
// any order of the channels. Says why not otherwise.
std::string surfaceRefusal(const SDL_Surface* surface) {
  const SDL_PixelFormat* f = surface->format;
  if (f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0) return {};
  return std::string("its pixels are ") + SDL_GetPixelFormatName(f->format) + ", not 32-bit";
}

}  // namespace

bool probeChoosePath(Presenter& presenter) {
  SDL_Window* window = presenter.window;
  // Pictures are paced by time: a present that waits for the display would hold up the events
  // (on Wayland for a tenth of a second and more while the window is out of sight).
  SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* surface = nullptr;
  const auto attempt = [&](const render::Attempt& a) -> render::Outcome {
    using Kind = render::Outcome::Kind;
    using Fb = render::Attempt::Framebuffer;
    if (a.framebuffer != Fb::Leave) {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, a.framebuffer == Fb::Direct ? "0" : "1");
    }
    SDL_ClearError();
    if (a.path == render::Attempt::Path::WindowSurface) {
      surface = SDL_GetWindowSurface(window);
      if (surface == nullptr) return {Kind::Failed, SDL_GetError()};
      if (std::string why = surfaceRefusal(surface); !why.empty()) {
        surface = nullptr;
        return {Kind::Failed, why};
      }
      return {Kind::Draws, {}};
    }
    const int index = rendererIndex(a.name);
    if (index < 0) return {Kind::Failed, "no such renderer"};
    renderer = SDL_CreateRenderer(window, index, 0);
    if (renderer == nullptr) return {Kind::Failed, SDL_GetError()};
    if (a.refuseCpuGl) {
      if (std::string cpu = cpuGlName(renderer); !cpu.empty()) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        return {Kind::CpuGl, cpu};
      }
    }
    return {Kind::Draws, {}};
  };
  const std::vector<render::Attempt> order = render::order(situation(window));
  const render::Choice choice = render::choose(order, attempt);
  presenter.rendererTried = choice.tried;
  if (choice.chosen < 0) return false;
  presenter.renderer = renderer;
  presenter.cpu.surface = surface;
  presenter.rendererName = order[static_cast<std::size_t>(choice.chosen)].name;
  return true;
}
