// The presenter's renderer path: the page as a streaming texture, scaled by nearest neighbour,
// or sharp through a render target, and the bars drawn around it.
#include <SDL.h>

#include <cstdint>
#include <cstring>

#include "presenter_parts.h"

bool rendererOpen(Presenter& presenter) {
  if (SDL_RendererInfo info; SDL_GetRendererInfo(presenter.renderer, &info) == 0) {
    presenter.rendererName = info.name;
  }
  // XRGB: the window's own format, so the software renderer copies instead of converting, and
  // a true-colour page goes in as it is (its top byte is not shown).
  presenter.gpu.page = SDL_CreateTexture(presenter.renderer, SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STREAMING, kAreaWidth, kAreaHeight);
  if (presenter.gpu.page == nullptr) return false;
  SDL_SetTextureScaleMode(presenter.gpu.page, SDL_ScaleModeNearest);
  // The page is opaque; blending it would only cost time in the software renderer.
  SDL_SetTextureBlendMode(presenter.gpu.page, SDL_BLENDMODE_NONE);
  return true;
}

void rendererClose(Presenter& presenter) {
  Presenter::RendererPath& gpu = presenter.gpu;
  if (gpu.sharp != nullptr) SDL_DestroyTexture(gpu.sharp);
  if (gpu.page != nullptr) SDL_DestroyTexture(gpu.page);
  if (presenter.renderer != nullptr) SDL_DestroyRenderer(presenter.renderer);
  gpu.sharp = gpu.page = nullptr;
  presenter.renderer = nullptr;
}

namespace {

// The render target of the sharp scale's nearest-neighbour step, made when the multiple changes.
// Without one (no render targets, or larger than the renderer takes) the page goes straight to
// the area by nearest neighbour, with pixels of uneven size.
void makeSharpTarget(Presenter& presenter, int scale) {
  Presenter::RendererPath& gpu = presenter.gpu;
  if (scale == gpu.sharpScale && (scale <= 1 || gpu.sharp != nullptr)) return;
  if (gpu.sharp != nullptr) SDL_DestroyTexture(gpu.sharp);
  gpu.sharp = nullptr;
  gpu.sharpScale = scale;
  if (scale > 1 && SDL_RenderTargetSupported(presenter.renderer)) {
    gpu.sharp =
        SDL_CreateTexture(presenter.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                          kAreaWidth * scale, kAreaHeight * scale);
  }
  if (gpu.sharp != nullptr) {
    SDL_SetTextureScaleMode(gpu.sharp, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(gpu.sharp, SDL_BLENDMODE_NONE);
  }
  // Below the page's own size the page itself is the whole multiple to scale down from.
  SDL_SetTextureScaleMode(gpu.page, scale == 1 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

}  // namespace

void rendererMeasure(Presenter& presenter) {
  int w = 0;
  int h = 0;
  if (SDL_GetRendererOutputSize(presenter.renderer, &w, &h) != 0) {
    SDL_GetWindowSize(presenter.window, &w, &h);
  }
  presenterFit(presenter, w, h);
  makeSharpTarget(presenter, scaling::sharpScale(presenter.area));
}

void rendererDraw(Presenter& presenter, bool redraw) {
  Presenter::RendererPath& gpu = presenter.gpu;
  if (redraw) presenter.changed.assign(1, {0, 0, kAreaWidth, kAreaHeight});
  for (const scaling::Rect& rect : presenter.changed) {
    const SDL_Rect part{rect.x, rect.y, rect.w, rect.h};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(gpu.page, &part, &pixels, &pitch) != 0) continue;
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
    SDL_UnlockTexture(gpu.page);
  }
  SDL_Renderer* renderer = presenter.renderer;
  SDL_Texture* picture = gpu.page;
  if (gpu.sharp != nullptr) {
    // Nearest neighbour up to the whole multiple, then linear down to the area: each pixel
    // edge blurs over one output pixel at most, where one linear step would blur three.
    SDL_SetRenderTarget(renderer, gpu.sharp);
    SDL_RenderCopy(renderer, gpu.page, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    picture = gpu.sharp;
  }
  // The bars alone: clearing the whole output would write the area's pixels twice. A renderer
  // draws every present anew, bars too.
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_Rect bars[4];
  const int n = presenterBars(presenter, bars);
  for (int i = 0; i < n; ++i) SDL_RenderFillRect(renderer, &bars[i]);
  const scaling::Rect& area = presenter.area;
  const SDL_Rect to{area.x, area.y, area.w, area.h};
  SDL_RenderCopy(renderer, picture, nullptr, &to);
}
