// Showing the game's page in the SDL window (sdl_present.h): the steps both paths share, and
// the choice between them (presenter_parts.h).
#include "sdl_present.h"

#include <cstring>

#include "page_changes.h"
#include "presenter_parts.h"
#include "render_choice.h"
#include "sharp_taps.h"

// Opening picks a renderer or the window surface, and a null `renderer` marks the surface path in
// every later step. A page is copied into `taken`, compared with `shown`, drawn by the chosen path
// and then sent. Measuring fits the page to the output and sets `redraw`, which makes the next
// paint skip the comparison and draw everything.
bool presenterOpen(Presenter& presenter, SDL_Window* window) {
  presenter.window = window;
  presenter.taken.assign(kPagePixels, 0);
  presenter.shown.assign(kPagePixels, 0);
  presenter.redraw = true;
  if (!probeChoosePath(presenter)) {
    SDL_SetError("nothing can draw in it (%s)", presenter.rendererTried.c_str());
    return false;
  }
  if (presenter.renderer == nullptr) {
    surfaceOpen(presenter);
  } else if (!rendererOpen(presenter)) {
    return false;
  }
  presenterMeasure(presenter);
  return true;
}

void presenterClose(Presenter& presenter) {
  rendererClose(presenter);
  // The window surface belongs to the SDL window, so the pointer is dropped and not freed.
  presenter.cpu.surface = nullptr;
}

void presenterFit(Presenter& presenter, int w, int h) {
  const scaling::Rect area = scaling::fitArea(w, h);
  Presenter::SurfacePath& cpu = presenter.cpu;
  // Only the surface path uses these tables, and they are rebuilt only for a new area size or when
  // still empty. The test needs the old area, so it comes before the assignment below.
  if (presenter.renderer == nullptr &&
      (area.w != presenter.area.w || area.h != presenter.area.h || cpu.columns.taps.empty())) {
    cpu.columns = sharp::makeAxis(area.w, kAreaWidth);
    cpu.rows = sharp::makeAxis(area.h, kAreaHeight);
  }
  presenter.outputWidth = w;
  presenter.outputHeight = h;
  presenter.area = area;
  presenter.redraw = true;
  cpu.barsPainted = false;
}

void presenterMeasure(Presenter& presenter) {
  if (presenter.renderer == nullptr) {
    surfaceMeasure(presenter);
  } else {
    rendererMeasure(presenter);
  }
}

// Side bars take the full height and the other two only the area's width, so none overlap. An area
// of 640 x 480 at x 80 in an 800 x 480 output gives {0, 0, 80, 480} and {720, 0, 80, 480}; the
// empty top and bottom are skipped and 2 is returned. Entries past the count are left untouched.
int presenterBars(const Presenter& presenter, SDL_Rect (&bars)[4]) {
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

void presenterTakePage(Presenter& presenter, const Pixel* page, const std::uint32_t* palette) {
  std::memcpy(presenter.taken.data(), page, sizeof(Pixel) * kPagePixels);
  if constexpr (kPaletteEdition) {
    // Copies 256 entries, so `palette` must point to that many in the palette edition; otherwise
    // it is not read.
    std::memcpy(presenter.takenPalette, palette, sizeof presenter.takenPalette);
  } else {
    (void)palette;
  }
}

void presenterPaint(Presenter& presenter, bool redraw) {
  redraw = redraw || presenter.redraw;
  if constexpr (kPaletteEdition) {
    // Pixels are compared by value, so a new palette would recolour the page without a difference
    // being found; it forces a full redraw instead.
    if (std::memcmp(presenter.takenPalette, presenter.shownPalette,
                    sizeof presenter.shownPalette) != 0) {
      redraw = true;
    }
    if (redraw) {
      std::memcpy(presenter.shownPalette, presenter.takenPalette, sizeof presenter.shownPalette);
      surfaceMapPalette(presenter);
    }
  }
  // The comparison needs the old page in `shown`, so it runs before the swap. A full redraw leaves
  // `changed` as it was.
  if (!redraw) {
    changes::find(presenter.shown.data(), presenter.taken.data(), presenter.changed);
    changes::tighten(presenter.shown.data(), presenter.taken.data(), presenter.changed);
  }
  // Swapping saves a second page copy, but leaves the previous page in `taken`. Each paint
  // therefore needs a presenterTakePage before it, or the older page comes back.
  presenter.shown.swap(presenter.taken);
  presenter.redraw = false;
  if (presenter.renderer == nullptr) {
    surfacePaint(presenter, redraw);
  } else {
    rendererDraw(presenter, redraw);
  }
}

void presenterSend(Presenter& presenter) {
  if (presenter.renderer != nullptr) {
    SDL_RenderPresent(presenter.renderer);
  } else {
    surfaceSend(presenter);
  }
}

void presenterShow(Presenter& presenter, bool redraw) {
  presenterPaint(presenter, redraw);
  presenterSend(presenter);
}

bool presenterPaintsAhead(const Presenter& presenter) {
  return presenter.renderer == nullptr;
}
