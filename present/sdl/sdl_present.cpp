// Showing the game's page in the SDL window (sdl_present.h).
#include "sdl_present.h"

#include <SDL_syswm.h>

#include <cstring>
#include <string>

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

SDL_Renderer* chooseRenderer(SDL_Window* window, std::string& tried) {
  // Pictures are paced by time: a present that waits for the display would hold up the events
  // (on Wayland for a tenth of a second and more while the window is out of sight).
  SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
  SDL_Renderer* renderer = nullptr;
  const auto attempt = [&](const render::Attempt& a) -> render::Outcome {
    using Kind = render::Outcome::Kind;
    const int index = rendererIndex(a.name);
    if (index < 0) return {Kind::Failed, "no such renderer"};
    using Fb = render::Attempt::Framebuffer;
    if (a.framebuffer != Fb::Leave) {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, a.framebuffer == Fb::Direct ? "0" : "1");
    }
    SDL_ClearError();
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
  const render::Choice choice = render::choose(render::order(situation(window)), attempt);
  tried = choice.tried;
  return choice.chosen >= 0 ? renderer : nullptr;
}

}  // namespace

bool presenterOpen(Presenter& presenter, SDL_Window* window) {
  presenter.window = window;
  presenter.renderer = chooseRenderer(window, presenter.rendererTried);
  if (presenter.renderer == nullptr) {
    SDL_SetError("no renderer can draw in it (%s)", presenter.rendererTried.c_str());
    return false;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(presenter.renderer, &info) == 0) presenter.rendererName = info.name;
  // XRGB: the window's own format, so the software renderer copies instead of converting, and
  // a true-colour page goes in as it is (its top byte is not shown).
  presenter.page = SDL_CreateTexture(presenter.renderer, SDL_PIXELFORMAT_RGB888,
                                     SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  if (presenter.page == nullptr) return false;
  SDL_SetTextureScaleMode(presenter.page, SDL_ScaleModeNearest);
  // The page is opaque; blending it would only cost time in the software renderer.
  SDL_SetTextureBlendMode(presenter.page, SDL_BLENDMODE_NONE);
  presenterMeasure(presenter);
  return true;
}

namespace {

// The render target of the sharp scale's nearest-neighbour step, made when the multiple changes.
// Without one (no render targets, or larger than the renderer takes) the page goes straight to
// the area by nearest neighbour, with pixels of uneven size.
void makeSharpTarget(Presenter& presenter, int scale) {
  if (scale == presenter.sharpScale && (scale <= 1 || presenter.sharp != nullptr)) return;
  if (presenter.sharp != nullptr) SDL_DestroyTexture(presenter.sharp);
  presenter.sharp = nullptr;
  presenter.sharpScale = scale;
  if (scale > 1 && SDL_RenderTargetSupported(presenter.renderer)) {
    presenter.sharp =
        SDL_CreateTexture(presenter.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                          kScreenWidth * scale, kScreenHeight * scale);
  }
  if (presenter.sharp != nullptr) {
    SDL_SetTextureScaleMode(presenter.sharp, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(presenter.sharp, SDL_BLENDMODE_NONE);
  }
  // Below the page's own size the page itself is the whole multiple to scale down from.
  SDL_SetTextureScaleMode(presenter.page, scale == 1 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

}  // namespace

void presenterMeasure(Presenter& presenter) {
  int w = 0;
  int h = 0;
  if (SDL_GetRendererOutputSize(presenter.renderer, &w, &h) != 0) {
    SDL_GetWindowSize(presenter.window, &w, &h);
  }
  presenter.outputWidth = w;
  presenter.outputHeight = h;
  presenter.area = scaling::fitArea(w, h);
  makeSharpTarget(presenter, scaling::sharpScale(presenter.area));
}

PageTarget presenterOpenPage(Presenter& presenter) {
  PageTarget target;
  if (SDL_LockTexture(presenter.page, nullptr, &target.pixels, &target.pitch) != 0) return {};
  return target;
}

void presenterFillPage(const PageTarget& target, const Pixel* page, const std::uint32_t* palette) {
  if (target.pixels == nullptr) return;
  const Pixel* from = page;
  for (int y = 0; y < kScreenHeight; ++y, from += kScreenWidth) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target.pixels) +
                                                 static_cast<std::ptrdiff_t>(y) * target.pitch);
    if constexpr (kPaletteEdition) {
      for (int x = 0; x < kScreenWidth; ++x) row[x] = palette[from[x]];
    } else {
      (void)palette;
      std::memcpy(row, from, sizeof(Pixel) * kScreenWidth);
    }
  }
}

void presenterDraw(Presenter& presenter) {
  SDL_UnlockTexture(presenter.page);
  SDL_Renderer* renderer = presenter.renderer;
  SDL_Texture* picture = presenter.page;
  if (presenter.sharp != nullptr) {
    // Nearest neighbour up to the whole multiple, then linear down to the area: each pixel
    // edge blurs over one output pixel at most, where one linear step would blur three.
    SDL_SetRenderTarget(renderer, presenter.sharp);
    SDL_RenderCopy(renderer, presenter.page, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    picture = presenter.sharp;
  }
  // The bars alone: clearing the whole output would write the area's pixels twice.
  const scaling::Rect& area = presenter.area;
  const int right = area.x + area.w;
  const int bottom = area.y + area.h;
  const SDL_Rect bars[] = {{0, 0, area.x, presenter.outputHeight},
                           {right, 0, presenter.outputWidth - right, presenter.outputHeight},
                           {area.x, 0, area.w, area.y},
                           {area.x, bottom, area.w, presenter.outputHeight - bottom}};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  for (const SDL_Rect& bar : bars) {
    if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer, &bar);
  }
  const SDL_Rect to{area.x, area.y, area.w, area.h};
  SDL_RenderCopy(renderer, picture, nullptr, &to);
  SDL_RenderPresent(renderer);
}
