// The presenter's window-surface path: the changed rectangles painted by the sharp scale's
// tables (sharp_paint.h), by helper threads where the picture is large, and sent alone.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "paint_crew.h"
#include "presenter_parts.h"
#include "sharp_bands.h"
#include "sharp_paint.h"

// The window surface's channels: XRGB, the format the X server's 24-bit visuals give, takes a
// true-colour page as it is; any other order is put together from the shifts.
void surfaceOpen(Presenter& presenter) {
  Presenter::SurfacePath& cpu = presenter.cpu;
  const SDL_PixelFormat* f = cpu.surface->format;
  cpu.isXrgb = f->Rmask == 0xFF0000u && f->Gmask == 0xFF00u && f->Bmask == 0xFFu;
  cpu.shift[0] = f->Rshift;
  cpu.shift[1] = f->Gshift;
  cpu.shift[2] = f->Bshift;
}

void surfaceMeasure(Presenter& presenter) {
  int w = 0;
  int h = 0;
  // A resize leaves the old surface behind: this makes the new one.
  presenter.cpu.surface = SDL_GetWindowSurface(presenter.window);
  if (presenter.cpu.surface != nullptr) {
    w = presenter.cpu.surface->w;
    h = presenter.cpu.surface->h;
  } else {
    SDL_GetWindowSize(presenter.window, &w, &h);
  }
  presenterFit(presenter, w, h);
}

void surfaceMapPalette(Presenter& presenter) {
  Presenter::SurfacePath& cpu = presenter.cpu;
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t c = presenter.shownPalette[i];
    cpu.colours[i] = cpu.surface == nullptr
                         ? c
                         : SDL_MapRGB(cpu.surface->format, c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF);
  }
}

void surfacePaint(Presenter& presenter, bool redraw) {
  Presenter::SurfacePath& cpu = presenter.cpu;
  SDL_Surface* surface = SDL_GetWindowSurface(presenter.window);
  if (surface == nullptr) {
    presenter.redraw = true;  // nothing shown: all of it next time
    return;
  }
  if (surface != cpu.surface || surface->w != presenter.outputWidth ||
      surface->h != presenter.outputHeight) {
    cpu.surface = surface;
    presenterFit(presenter, surface->w, surface->h);
    presenter.redraw = false;  // done now
    redraw = true;
  }
  if (redraw) {
    if (!cpu.barsPainted) {
      SDL_Rect bars[4];
      const int n = presenterBars(presenter, bars);
      const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
      for (int i = 0; i < n; ++i) SDL_FillRect(surface, &bars[i], black);
      cpu.barsPainted = true;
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
    cpu.painted.clear();
    std::int64_t pixels = 0;
    for (const scaling::Rect& rect : presenter.changed) {
      const scaling::Rect out = sharp::outputOf(cpu.columns, cpu.rows, rect);
      if (out.w <= 0) continue;
      cpu.painted.push_back(out);
      pixels += std::int64_t{out.w} * out.h;
      if (!redraw) cpu.pending.push_back({area.x + out.x, area.y + out.y, out.w, out.h});
    }
    const auto paintOne = [&](const scaling::Rect& out, std::vector<std::uint32_t>& scratch) {
      sharp::paint(presenter.shown.data(), colour, cpu.columns, cpu.rows, out, target, scratch);
    };
    // At a whole multiple the painting is copies and fills, as quick as the memory on one
    // thread; the sharp scale's mixing is what more threads speed up.
    const bool banded = pixels >= sharp::kCrewPixels && !(cpu.columns.whole && cpu.rows.whole);
    if (banded && cpu.crew == nullptr) cpu.crew = std::make_unique<PaintCrew>(paintCrewHelpers());
    if (!banded || cpu.crew->threads() == 1) {
      for (const scaling::Rect& out : cpu.painted) paintOne(out, cpu.scratch);
      return;
    }
    cpu.pieces.clear();
    for (const scaling::Rect& out : cpu.painted) sharp::bands(out, cpu.pieces);
    const auto piece = [&](int i, std::vector<std::uint32_t>& scratch) {
      paintOne(cpu.pieces[static_cast<std::size_t>(i)], scratch);
    };
    // One reference: small enough for the job to be held without an allocation.
    cpu.crew->run(
        static_cast<int>(cpu.pieces.size()),
        [&piece](int i, std::vector<std::uint32_t>& scratch) { piece(i, scratch); }, cpu.scratch);
  };
  if constexpr (kPaletteEdition) {
    const std::uint32_t* colours = cpu.colours;
    paint([colours](Pixel p) { return colours[p]; });
  } else if (cpu.isXrgb) {
    paint(sharp::AsIs{});
  } else {
    const int r = cpu.shift[0];
    const int g = cpu.shift[1];
    const int b = cpu.shift[2];
    paint([r, g, b](Pixel p) {
      return (p >> 16 & 0xFFu) << r | (p >> 8 & 0xFFu) << g | (p & 0xFFu) << b;
    });
  }
  if (redraw) cpu.pending.assign(1, {0, 0, presenter.outputWidth, presenter.outputHeight});
}

void surfaceSend(Presenter& presenter) {
  Presenter::SurfacePath& cpu = presenter.cpu;
  cpu.sent.swap(cpu.pending);
  cpu.pending.clear();
  if (!cpu.sent.empty()) {
    SDL_UpdateWindowSurfaceRects(presenter.window, cpu.sent.data(),
                                 static_cast<int>(cpu.sent.size()));
  }
}
