// Presentation benchmark: what one present of the window's page costs, through the programs'
// own presenter (sdl_present.h: the renderer it chooses, its texture and its scale), at the
// window sizes a player meets. Built once per edition; meant to run under Xvfb or a desktop.
// Usage: grazer_present_bench8|32 [--quick]
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "edition.h"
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
  if (a.w % scaling::kAreaWidth == 0) {
    std::snprintf(text, sizeof text, "nearest %dx", a.w / scaling::kAreaWidth);
  } else {
    std::snprintf(text, sizeof text, "sharp %dx+linear", scaling::sharpScale(a));
  }
  return text;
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

  // A frame-like page: bands of colour, and for the palette edition opaque grey entries.
  std::vector<Pixel> page(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  std::uint32_t palette[256];
  for (std::uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | i * 0x010101u;
  for (std::size_t i = 0; i < page.size(); ++i) {
    page[i] = kPaletteEdition ? static_cast<Pixel>(i / 97 & 0xFF)
                              : static_cast<Pixel>(i * 2654435761u & 0xFFFFFF);
  }

  SDL_DisplayMode desktop{};
  SDL_GetDesktopDisplayMode(0, &desktop);
  const Case cases[] = {
      {"640x480", 640, 480, false},   {"1280x960", 1280, 960, false},
      {"1280x720", 1280, 720, false}, {"1920x1080", 1920, 1080, false},
      {"full screen", 0, 0, true},
  };
  std::printf(
      "One present of a %d-bit page through the window's presenter: the page into the\n"
      "texture (fill), then scaled into the window and presented (draw); %d presents, the\n"
      "median unless marked. Desktop %dx%d.\n\n",
      kDepth, presents, desktop.w, desktop.h);
  std::printf("%-12s %-11s %-20s %-17s %-9s %8s %8s %8s %8s %8s\n", "window", "output", "picture",
              "scale", "renderer", "fill ms", "draw ms", "total ms", "p90 ms", "cpu ms");
  for (const Case& c : cases) {
    const int w = c.fullScreen ? kScreenWidth : c.w;
    const int h = c.fullScreen ? kScreenHeight : c.h;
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

    std::vector<double> fill, draw, total, cpu;
    for (int i = -10; i < presents; ++i) {  // ten to warm up, not counted
      SDL_PumpEvents();
      const double c0 = cpuMs();
      const double t0 = wallMs();
      const PageTarget target = presenterOpenPage(presenter);
      presenterFillPage(target, page.data(), palette);
      const double t1 = wallMs();
      presenterDraw(presenter);
      const double t2 = wallMs();
      const double c1 = cpuMs();
      if (i < 0) continue;
      fill.push_back(t1 - t0);
      draw.push_back(t2 - t1);
      total.push_back(t2 - t0);
      cpu.push_back(c1 - c0);
    }
    const scaling::Rect& a = presenter.area;
    char output[24];
    char picture[32];
    std::snprintf(output, sizeof output, "%dx%d", presenter.outputWidth, presenter.outputHeight);
    std::snprintf(picture, sizeof picture, "%dx%d at %d,%d", a.w, a.h, a.x, a.y);
    std::printf("%-12s %-11s %-20s %-17s %-9s %8.3f %8.3f %8.3f %8.3f %8.3f\n", c.label, output,
                picture, scaleName(presenter).c_str(), presenter.rendererName.c_str(),
                percentile(fill, 0.5), percentile(draw, 0.5), percentile(total, 0.5),
                percentile(total, 0.9), percentile(cpu, 0.5));
    std::fflush(stdout);
    if (presenter.sharp != nullptr) SDL_DestroyTexture(presenter.sharp);
    SDL_DestroyTexture(presenter.page);
    SDL_DestroyRenderer(presenter.renderer);
    SDL_DestroyWindow(window);
  }
  SDL_Quit();
  return 0;
}
