// Presentation benchmark: what one present of the window's page costs, through the programs'
// own presenter (sdl_present.h: the way of drawing it chooses, its scale, its change finder),
// at the window sizes a player meets: for a page that changed in every pixel, for the whole
// picture of a play frame redone (as after an expose or a resize), and for a play frame after
// the one before it (a few discs moved, the HUD line changed). Built once per edition; meant to run
// under Xvfb or a desktop (tools/present_bench starts an Xvfb of the size asked for). Usage:
// grazer_present_bench8|32 [--quick]
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "edition.h"
#include "render_choice.h"
#include "scaling.h"
#include "sdl_present.h"

namespace {

struct Case {
  const char* label;
  int w, h;
  bool fullScreen;
};

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(at, v.size() - 1)];
}

double wallMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Events until the window has the size asked for: a window manager may take a moment.
void settle(SDL_Window* window, int w, int h) {
  const Uint64 start = SDL_GetTicks64();
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    const Uint64 waited = SDL_GetTicks64() - start;
    if (waited >= 2000 || (waited >= 200 && ww == w && wh == h)) return;
    SDL_Delay(5);
  }
}

std::string scaleName(const Presenter& p) {
  const scaling::Rect& a = p.area;
  char text[48];
  if (a.w % kAreaWidth == 0) {
    std::snprintf(text, sizeof text, "nearest %dx", a.w / kAreaWidth);
  } else {
    std::snprintf(text, sizeof text, "sharp %dx+linear", scaling::sharpScale(a));
  }
  return text;
}

// The colours of the play page, as palette entries or 0xRRGGBB.
constexpr Pixel kBlack = 0;
constexpr Pixel kChow = kPaletteEdition ? 1 : 0x0000C0;
constexpr Pixel kEnemy = kPaletteEdition ? 12 : 0xFF2001;
constexpr Pixel kPlayer = kPaletteEdition ? 10 : 0x00FF00;
constexpr Pixel kText = kPaletteEdition ? 7 : 0xE0E0E0;

void disc(std::vector<Pixel>& page, int cx, int cy, int r, Pixel colour) {
  for (int y = std::max(cy - r, 0); y <= std::min(cy + r, kAreaHeight - 1); ++y) {
    for (int x = std::max(cx - r, 0); x <= std::min(cx + r, kAreaWidth - 1); ++x) {
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
        page[static_cast<std::size_t>(y) * kPageStride + static_cast<std::size_t>(x)] = colour;
      }
    }
  }
}

// A frame as the game draws one at level 1: the HUD's top line with a number in it, ten chows,
// ten enemies and the player. From frame n to n + 1 three enemies move by a pixel, the player
// by six and the number changes: what changes between two frames of play.
void drawPlayFrame(std::vector<Pixel>& page, int n) {
  std::fill(page.begin(), page.end(), kBlack);
  const std::string line = "MegaChow: " + std::to_string(500 + n) + " out of: 75";
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned glyph = static_cast<unsigned char>(line[i]) * 2654435761u;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        if ((glyph >> ((x + 3 * y) % 29) & 1) != 0) {
          page[static_cast<std::size_t>(y) * kPageStride + i * 8 + static_cast<std::size_t>(x)] =
              kText;
        }
      }
    }
  }
  for (int i = 0; i < 10; ++i) disc(page, 40 + 60 * i, 100 + 31 * i, 10, kChow);
  for (int i = 0; i < 10; ++i) {
    const int step = i < 3 ? n % 40 : 0;
    disc(page, 70 + 55 * i + step, 420 - 33 * i, 10, kEnemy);
  }
  disc(page, 100 + 6 * (n % 60), 240, 10, kPlayer);
}

struct Figures {
  std::vector<double> wall, cpu;
  double painted = 0;  // window pixels sent, summed
};

// Presents `count` pages (ten more first, not counted) as the window does: the copy under the
// lock, then the picture. The pages are two made by `make` beforehand, taken in turn, so the
// presents follow each other with nothing between, as the old presenter's bench ran them.
template <typename Make>
Figures run(Presenter& presenter, int count, bool redraw, std::vector<double>* copies,
            Make&& make) {
  Figures f;
  std::vector<Pixel> pages[2] = {std::vector<Pixel>(kPagePixels), std::vector<Pixel>(kPagePixels)};
  make(pages[0], 0);
  make(pages[1], 1);
  std::uint32_t palette[256];
  for (std::uint32_t i = 0; i < 256; ++i) {
    palette[i] = 0xFF000000u | (i * 0x9E3779B9u >> 8 & 0xFFFFFF);
  }
  for (int i = -10; i < count; ++i) {
    const std::vector<Pixel>& page = pages[i & 1];
    SDL_PumpEvents();
    const double c0 = cpuMs();
    const double t0 = wallMs();
    presenterTakePage(presenter, page.data(), palette);
    const double t1 = wallMs();
    presenterShow(presenter, redraw);
    const double t2 = wallMs();
    const double c1 = cpuMs();
    if (i < 0) continue;
    if (copies != nullptr) copies->push_back(t1 - t0);
    f.wall.push_back(t2 - t0);
    f.cpu.push_back(c1 - c0);
    for (const SDL_Rect& r : presenter.cpu.sent) f.painted += static_cast<double>(r.w) * r.h;
  }
  if (presenter.renderer != nullptr) f.painted = 0;  // a renderer draws the whole window
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int presents = 200;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) presents = 20;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "present_bench: no video: %s\n", SDL_GetError());
    return 1;
  }

  SDL_DisplayMode desktop{};
  SDL_GetDesktopDisplayMode(0, &desktop);
  const Case cases[] = {
      {"640x480", 640, 480, false},     {"1280x960", 1280, 960, false},
      {"1280x720", 1280, 720, false},   {"1920x1080", 1920, 1080, false},
      {"3840x2160", 3840, 2160, false}, {"full screen", 0, 0, true},
  };
  std::printf(
      "One present of a %d-bit page through the window's presenter: the copy of the page taken\n"
      "under the page lock (copy), then the picture of what changed, scaled and sent; for a\n"
      "page of noise that changed in every pixel (change), for a play frame's whole picture\n"
      "redone, as after an expose (redraw), and for a play frame after the one before (play:\n"
      "three enemies, the player and the HUD's number moved); two pages taken in turn. %d\n"
      "presents each, medians unless marked; cpu is the process's, sent the share of the\n"
      "window's pixels sent in a play frame. Desktop %dx%d.\n\n",
      kDepth, presents, desktop.w, desktop.h);
  std::printf("%-12s %-11s %-20s %-17s %-9s %7s %9s %7s %9s %7s %7s %7s %7s %7s %6s\n", "window",
              "output", "picture", "scale", "path", "copy ms", "change ms", "p90 ms", "redraw ms",
              "p90 ms", "play ms", "p90 ms", "cpu chg", "cpu ply", "sent");
  for (const Case& c : cases) {
    if (!c.fullScreen && (c.w > desktop.w || c.h > desktop.h)) {
      std::printf("%-12s skipped: larger than the desktop\n", c.label);
      continue;
    }
    const int w = c.fullScreen ? kAreaWidth : c.w;
    const int h = c.fullScreen ? kAreaHeight : c.h;
    // As the programs open theirs: resizable, high density allowed, full screen on the desktop.
    SDL_Window* window =
        SDL_CreateWindow("present_bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    Presenter presenter;
    if (window == nullptr || !presenterOpen(presenter, window)) {
      std::fprintf(stderr, "present_bench: %s: %s\n", c.label, SDL_GetError());
      return 1;
    }
    if (c.fullScreen) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    settle(window, c.fullScreen ? desktop.w : w, c.fullScreen ? desktop.h : h);
    presenterMeasure(presenter);
    presenterShow(presenter, true);

    // Noise, and the same noise with the lowest bit of every pixel turned, taken in turn: no
    // two neighbours alike, and every pixel changed.
    std::vector<double> copies;
    const Figures whole =
        run(presenter, presents, false, &copies, [](std::vector<Pixel>& page, int n) {
          std::uint32_t state = 2463534242u;
          for (Pixel& p : page) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            p = static_cast<Pixel>((kPaletteEdition ? state >> 24 : state >> 8) ^
                                   static_cast<std::uint32_t>(n & 1));
          }
        });
    const Figures redraw = run(presenter, presents, true, nullptr, drawPlayFrame);
    const Figures play = run(presenter, presents, false, nullptr, drawPlayFrame);

    const scaling::Rect& a = presenter.area;
    char output[24];
    char picture[32];
    std::snprintf(output, sizeof output, "%dx%d", presenter.outputWidth, presenter.outputHeight);
    std::snprintf(picture, sizeof picture, "%dx%d at %d,%d", a.w, a.h, a.x, a.y);
    const std::string path =
        presenter.rendererName == render::kWindowSurface ? "surface" : presenter.rendererName;
    const double pixels = static_cast<double>(presenter.outputWidth) * presenter.outputHeight;
    char sent[16] = "all";
    if (presenter.renderer == nullptr) {
      std::snprintf(sent, sizeof sent, "%.1f%%", 100 * play.painted / presents / pixels);
    }
    std::printf(
        "%-12s %-11s %-20s %-17s %-9s %7.3f %9.3f %7.3f %9.3f %7.3f %7.3f %7.3f %7.3f %7.3f %6s\n",
        c.label, output, picture, scaleName(presenter).c_str(), path.c_str(),
        percentile(copies, 0.5), percentile(whole.wall, 0.5), percentile(whole.wall, 0.9),
        percentile(redraw.wall, 0.5), percentile(redraw.wall, 0.9), percentile(play.wall, 0.5),
        percentile(play.wall, 0.9), percentile(whole.cpu, 0.5), percentile(play.cpu, 0.5), sent);
    std::fflush(stdout);
    presenterClose(presenter);
    SDL_DestroyWindow(window);
  }
  SDL_Quit();
  return 0;
}
