// Showing the game's page in the SDL window (sdl_present.h).
#include "sdl_present.h"

#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>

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

// Mesa's rasterisers that run on the CPU; the accelerated renderer is no faster on them.
bool softwareOpenGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strstr(info.name, "opengl") == nullptr) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
  if (name == nullptr) return false;
  const char* text = reinterpret_cast<const char*>(name);
  return std::strstr(text, "llvmpipe") != nullptr || std::strstr(text, "softpipe") != nullptr ||
         std::strstr(text, "swrast") != nullptr;
}

SDL_Renderer* softwareRenderer(SDL_Window* window) {
  // Without this the software renderer reaches the window through a software-GL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

SDL_Renderer* chooseRenderer(SDL_Window* window) {
  const char* asked = std::getenv("SDL_RENDER_DRIVER");
  if (asked != nullptr && *asked != '\0') {
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0)) return renderer;
    return softwareRenderer(window);
  }
  if (displayHasGpu(window)) {
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED)) {
      if (!softwareOpenGl(renderer)) return renderer;
      SDL_DestroyRenderer(renderer);
    }
  }
  return softwareRenderer(window);
}

}  // namespace

bool presenterOpen(Presenter& presenter, SDL_Window* window) {
  presenter.window = window;
  presenter.renderer = chooseRenderer(window);
  if (presenter.renderer == nullptr) return false;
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
