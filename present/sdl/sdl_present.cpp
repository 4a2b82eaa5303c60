// Showing the game's page in the SDL window (sdl_present.h).
#include "sdl_present.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "page_changes.h"
#include "render_choice.h"
#include "sharp_paint.h"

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

// Carries out render_choice.h's order: leaves the presenter with a renderer, or with the
// window surface; false when neither draws.
bool choosePath(Presenter& presenter) {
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
  presenter.surface = surface;
  presenter.rendererName = order[static_cast<std::size_t>(choice.chosen)].name;
  return true;
}

// The window surface's channels: XRGB, the format the X server's 24-bit visuals give, takes a
// true-colour page as it is; any other order is put together from the shifts.
void readSurfaceFormat(Presenter& presenter) {
  const SDL_PixelFormat* f = presenter.surface->format;
  presenter.surfaceIsXrgb = f->Rmask == 0xFF0000u && f->Gmask == 0xFF00u && f->Bmask == 0xFFu;
  presenter.shift[0] = f->Rshift;
  presenter.shift[1] = f->Gshift;
  presenter.shift[2] = f->Bshift;
}

}  // namespace

bool presenterOpen(Presenter& presenter, SDL_Window* window) {
  presenter.window = window;
  presenter.taken.assign(kPagePixels, 0);
  presenter.shown.assign(kPagePixels, 0);
  presenter.whole = true;
  if (!choosePath(presenter)) {
    SDL_SetError("nothing can draw in it (%s)", presenter.rendererTried.c_str());
    return false;
  }
  if (presenter.renderer == nullptr) {
    readSurfaceFormat(presenter);
    presenterMeasure(presenter);
    return true;
  }
  if (SDL_RendererInfo info; SDL_GetRendererInfo(presenter.renderer, &info) == 0) {
    presenter.rendererName = info.name;
  }
  // XRGB: the window's own format, so the software renderer copies instead of converting, and
  // a true-colour page goes in as it is (its top byte is not shown).
  presenter.page = SDL_CreateTexture(presenter.renderer, SDL_PIXELFORMAT_RGB888,
                                     SDL_TEXTUREACCESS_STREAMING, kAreaWidth, kAreaHeight);
  if (presenter.page == nullptr) return false;
  SDL_SetTextureScaleMode(presenter.page, SDL_ScaleModeNearest);
  // The page is opaque; blending it would only cost time in the software renderer.
  SDL_SetTextureBlendMode(presenter.page, SDL_BLENDMODE_NONE);
  presenterMeasure(presenter);
  return true;
}

void presenterClose(Presenter& presenter) {
  if (presenter.sharp != nullptr) SDL_DestroyTexture(presenter.sharp);
  if (presenter.page != nullptr) SDL_DestroyTexture(presenter.page);
  if (presenter.renderer != nullptr) SDL_DestroyRenderer(presenter.renderer);
  presenter.sharp = presenter.page = nullptr;
  presenter.renderer = nullptr;
  presenter.surface = nullptr;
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
                          kAreaWidth * scale, kAreaHeight * scale);
  }
  if (presenter.sharp != nullptr) {
    SDL_SetTextureScaleMode(presenter.sharp, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(presenter.sharp, SDL_BLENDMODE_NONE);
  }
  // Below the page's own size the page itself is the whole multiple to scale down from.
  SDL_SetTextureScaleMode(presenter.page, scale == 1 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

// The output's size and the area in it, and on the window surface the scale's tables.
void fit(Presenter& presenter, int w, int h) {
  const scaling::Rect area = scaling::fitArea(w, h);
  if (presenter.renderer == nullptr && (area.w != presenter.area.w || area.h != presenter.area.h ||
                                        presenter.columns.taps.empty())) {
    presenter.columns = sharp::makeAxis(area.w, kAreaWidth);
    presenter.rows = sharp::makeAxis(area.h, kAreaHeight);
  }
  presenter.outputWidth = w;
  presenter.outputHeight = h;
  presenter.area = area;
  presenter.whole = true;
  presenter.barsPainted = false;
}

}  // namespace

void presenterMeasure(Presenter& presenter) {
  int w = 0;
  int h = 0;
  if (presenter.renderer == nullptr) {
    // A resize leaves the old surface behind: this makes the new one.
    presenter.surface = SDL_GetWindowSurface(presenter.window);
    if (presenter.surface != nullptr) {
      w = presenter.surface->w;
      h = presenter.surface->h;
    } else {
      SDL_GetWindowSize(presenter.window, &w, &h);
    }
    fit(presenter, w, h);
    return;
  }
  if (SDL_GetRendererOutputSize(presenter.renderer, &w, &h) != 0) {
    SDL_GetWindowSize(presenter.window, &w, &h);
  }
  fit(presenter, w, h);
  makeSharpTarget(presenter, scaling::sharpScale(presenter.area));
}

void presenterTakePage(Presenter& presenter, const Pixel* page, const std::uint32_t* palette) {
  std::memcpy(presenter.taken.data(), page, sizeof(Pixel) * kPagePixels);
  if constexpr (kPaletteEdition) {
    std::memcpy(presenter.takenPalette, palette, sizeof presenter.takenPalette);
  } else {
    (void)palette;
  }
}

namespace {

// The bars around the area, as up to four rectangles of the output.
int barRects(const Presenter& presenter, SDL_Rect (&bars)[4]) {
  const scaling::Rect& area = presenter.area;
  const int right = area.x + area.w;
  const int bottom = area.y + area.h;
  const SDL_Rect all[] = {{0, 0, area.x, presenter.outputHeight},
                          {right, 0, presenter.outputWidth - right, presenter.outputHeight},
                          {area.x, 0, area.w, area.y},
                          {area.x, bottom, area.w, presenter.outputHeight - bottom}};
  int n = 0;
  for (const SDL_Rect& bar : all) {
    if (bar.w > 0 && bar.h > 0) bars[n++] = bar;
  }
  return n;
}

void paintSurface(Presenter& presenter, bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(presenter.window);
  if (surface == nullptr) {
    presenter.whole = true;  // nothing shown: all of it next time
    return;
  }
  if (surface != presenter.surface || surface->w != presenter.outputWidth ||
      surface->h != presenter.outputHeight) {
    presenter.surface = surface;
    fit(presenter, surface->w, surface->h);
    presenter.whole = false;  // done now
    whole = true;
  }
  if (whole) {
    if (!presenter.barsPainted) {
      SDL_Rect bars[4];
      const int n = barRects(presenter, bars);
      const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
      for (int i = 0; i < n; ++i) SDL_FillRect(surface, &bars[i], black);
      presenter.barsPainted = true;
    }
    presenter.changed.assign(1, {0, 0, kAreaWidth, kAreaHeight});
  }
  const scaling::Rect& area = presenter.area;
  const sharp::Target target{
      reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                       static_cast<std::ptrdiff_t>(area.y) * surface->pitch) +
          area.x,
      surface->pitch / 4};
  const auto paint = [&](const auto& colour) {
    presenter.painted.clear();
    std::int64_t pixels = 0;
    for (const scaling::Rect& rect : presenter.changed) {
      const scaling::Rect out = sharp::outputOf(presenter.columns, presenter.rows, rect);
      if (out.w <= 0) continue;
      presenter.painted.push_back(out);
      pixels += std::int64_t{out.w} * out.h;
      if (!whole) presenter.pending.push_back({area.x + out.x, area.y + out.y, out.w, out.h});
    }
    const auto paintOne = [&](const scaling::Rect& out, std::vector<std::uint32_t>& scratch) {
      sharp::paint(presenter.shown.data(), colour, presenter.columns, presenter.rows, out, target,
                   scratch);
    };
    // At a whole multiple the painting is copies and fills, as quick as the memory on one
    // thread; the sharp scale's mixing is what more threads speed up.
    const bool banded =
        pixels >= sharp::kCrewPixels && !(presenter.columns.whole && presenter.rows.whole);
    if (banded && presenter.crew == nullptr) {
      presenter.crew = std::make_unique<PaintCrew>(paintCrewHelpers());
    }
    if (!banded || presenter.crew->threads() == 1) {
      for (const scaling::Rect& out : presenter.painted) paintOne(out, presenter.scratch);
      return;
    }
    presenter.pieces.clear();
    for (const scaling::Rect& out : presenter.painted) sharp::bands(out, presenter.pieces);
    const auto piece = [&](int i, std::vector<std::uint32_t>& scratch) {
      paintOne(presenter.pieces[static_cast<std::size_t>(i)], scratch);
    };
    // One reference: small enough for the job to be held without an allocation.
    presenter.crew->run(
        static_cast<int>(presenter.pieces.size()),
        [&piece](int i, std::vector<std::uint32_t>& scratch) { piece(i, scratch); },
        presenter.scratch);
  };
  if constexpr (kPaletteEdition) {
    const std::uint32_t* colours = presenter.colours;
    paint([colours](Pixel p) { return colours[p]; });
  } else if (presenter.surfaceIsXrgb) {
    paint(sharp::AsIs{});
  } else {
    const int r = presenter.shift[0];
    const int g = presenter.shift[1];
    const int b = presenter.shift[2];
    paint([r, g, b](Pixel p) {
      return (p >> 16 & 0xFFu) << r | (p >> 8 & 0xFFu) << g | (p & 0xFFu) << b;
    });
  }
  if (whole) presenter.pending.assign(1, {0, 0, presenter.outputWidth, presenter.outputHeight});
}

void drawWithRenderer(Presenter& presenter, bool whole) {
  if (whole) presenter.changed.assign(1, {0, 0, kAreaWidth, kAreaHeight});
  for (const scaling::Rect& rect : presenter.changed) {
    const SDL_Rect part{rect.x, rect.y, rect.w, rect.h};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(presenter.page, &part, &pixels, &pitch) != 0) continue;
    const Pixel* from = presenter.shown.data() + rect.y * kPageStride + rect.x;
    for (int y = 0; y < rect.h; ++y, from += kPageStride) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                   static_cast<std::ptrdiff_t>(y) * pitch);
      if constexpr (kPaletteEdition) {
        for (int x = 0; x < rect.w; ++x) row[x] = presenter.shownPalette[from[x]];
      } else {
        std::memcpy(row, from, sizeof(Pixel) * static_cast<std::size_t>(rect.w));
      }
    }
    SDL_UnlockTexture(presenter.page);
  }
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
  // The bars alone: clearing the whole output would write the area's pixels twice. A renderer
  // draws every present anew, bars too.
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_Rect bars[4];
  const int n = barRects(presenter, bars);
  for (int i = 0; i < n; ++i) SDL_RenderFillRect(renderer, &bars[i]);
  const scaling::Rect& area = presenter.area;
  const SDL_Rect to{area.x, area.y, area.w, area.h};
  SDL_RenderCopy(renderer, picture, nullptr, &to);
}

}  // namespace

void presenterPaint(Presenter& presenter, bool redraw) {
  bool whole = redraw || presenter.whole;
  if constexpr (kPaletteEdition) {
    if (std::memcmp(presenter.takenPalette, presenter.shownPalette,
                    sizeof presenter.shownPalette) != 0) {
      whole = true;
    }
    if (whole) {
      std::memcpy(presenter.shownPalette, presenter.takenPalette, sizeof presenter.shownPalette);
      for (int i = 0; i < 256; ++i) {
        const std::uint32_t c = presenter.shownPalette[i];
        presenter.colours[i] =
            presenter.surface == nullptr
                ? c
                : SDL_MapRGB(presenter.surface->format, c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF);
      }
    }
  }
  if (!whole) {
    changes::find(presenter.shown.data(), presenter.taken.data(), presenter.changed);
    changes::tighten(presenter.shown.data(), presenter.taken.data(), presenter.changed);
  }
  presenter.shown.swap(presenter.taken);
  presenter.whole = false;
  if (presenter.renderer == nullptr) {
    paintSurface(presenter, whole);
  } else {
    drawWithRenderer(presenter, whole);
  }
}

void presenterSend(Presenter& presenter) {
  if (presenter.renderer != nullptr) {
    SDL_RenderPresent(presenter.renderer);
    return;
  }
  presenter.sent.swap(presenter.pending);
  presenter.pending.clear();
  if (!presenter.sent.empty()) {
    SDL_UpdateWindowSurfaceRects(presenter.window, presenter.sent.data(),
                                 static_cast<int>(presenter.sent.size()));
  }
}

void presenterShow(Presenter& presenter, bool redraw) {
  presenterPaint(presenter, redraw);
  presenterSend(presenter);
}

bool presenterPaintsAhead(const Presenter& presenter) {
  return presenter.renderer == nullptr;
}
