// Presentation benchmark: what showing one page of each edition costs in an SDL window with the
// software renderer, at the window sizes a player may pick. Meant to run under Xvfb.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct WindowSize {
  int w, h;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double milliseconds(Uint64 from, Uint64 to) {
  return static_cast<double>(to - from) * 1000.0 /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

// The largest 4:3 rectangle in the window, centred, in whole pixels, as the game's window shows
// its page.
SDL_Rect fit(int w, int h) {
  SDL_Rect r;
  if (w * kHeight <= h * kWidth) {
    r.w = w;
    r.h = w * kHeight / kWidth;
  } else {
    r.h = h;
    r.w = h * kWidth / kHeight;
  }
  r.x = (w - r.w) / 2;
  r.y = (h - r.h) / 2;
  return r;
}

// The two ways a page reaches the texture: through the palette, or as 0xRRGGBB with the alpha
// bits forced on. Both honour the texture's pitch.
void convertPalette(const std::uint8_t* page, const std::uint32_t* palette, void* pixels,
                    int pitch) {
  for (int y = 0; y < kHeight; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<char*>(pixels) + y * pitch);
    const std::uint8_t* in = page + y * kWidth;
    for (int x = 0; x < kWidth; ++x) out[x] = palette[in[x]];
  }
}

void convertTrueColour(const std::uint32_t* page, void* pixels, int pitch) {
  for (int y = 0; y < kHeight; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<char*>(pixels) + y * pitch);
    const std::uint32_t* in = page + y * kWidth;
    for (int x = 0; x < kWidth; ++x) out[x] = in[x] | 0xFF000000u;
  }
}

struct Figures {
  double convert, present, total;
};

}  // namespace

int main(int argc, char** argv) {
  int presents = 200;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) presents = 20;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "present_bench: no video: %s\n", SDL_GetError());
    return 1;
  }

  // A frame-like page in each edition: bands of colour, a palette of opaque entries.
  std::vector<std::uint8_t> page8(kWidth * kHeight);
  std::vector<std::uint32_t> page32(kWidth * kHeight);
  std::uint32_t palette[256];
  for (int i = 0; i < 256; ++i)
    palette[i] = 0xFF000000u | static_cast<std::uint32_t>(i) * 0x010101u;
  for (int i = 0; i < kWidth * kHeight; ++i) {
    page8[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i / 97);
    page32[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i) * 2654435761u & 0xFFFFFF;
  }

  const WindowSize sizes[] = {{640, 480}, {1280, 960}, {1920, 1080}};
  std::printf(
      "One present: the page into the locked ARGB8888 streaming texture (convert), then\n"
      "SDL_RenderClear + SDL_RenderCopy + SDL_RenderPresent (present); median of %d.\n\n",
      presents);
  std::printf("%-11s %-22s %-9s %12s %12s %10s\n", "window", "drawn at", "edition", "convert ms",
              "present ms", "total ms");
  for (const WindowSize& size : sizes) {
    SDL_Window* window = SDL_CreateWindow("present_bench", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, size.w, size.h, 0);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture* texture = renderer
                               ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                   SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                               : nullptr;
    if (texture == nullptr) {
      std::fprintf(stderr, "present_bench: %dx%d: %s\n", size.w, size.h, SDL_GetError());
      return 1;
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    const SDL_Rect dest = fit(outW, outH);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);

    for (int edition : {8, 32}) {
      std::vector<double> convert, present, total;
      for (int i = -10; i < presents; ++i) {  // ten presents to warm up, not counted
        SDL_PumpEvents();
        const Uint64 t0 = SDL_GetPerformanceCounter();
        void* pixels = nullptr;
        int pitch = 0;
        SDL_LockTexture(texture, nullptr, &pixels, &pitch);
        if (edition == 8) {
          convertPalette(page8.data(), palette, pixels, pitch);
        } else {
          convertTrueColour(page32.data(), pixels, pitch);
        }
        SDL_UnlockTexture(texture);
        const Uint64 t1 = SDL_GetPerformanceCounter();
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &dest);
        SDL_RenderPresent(renderer);
        const Uint64 t2 = SDL_GetPerformanceCounter();
        if (i < 0) continue;
        convert.push_back(milliseconds(t0, t1));
        present.push_back(milliseconds(t1, t2));
        total.push_back(milliseconds(t0, t2));
      }
      char windowLabel[16], drawn[32];
      std::snprintf(windowLabel, sizeof windowLabel, "%dx%d", size.w, size.h);
      std::snprintf(drawn, sizeof drawn, "%dx%d at %d,%d", dest.w, dest.h, dest.x, dest.y);
      std::printf("%-11s %-22s %-9s %12.3f %12.3f %10.3f\n", windowLabel, drawn,
                  edition == 8 ? "8-bit" : "32-bit", median(convert), median(present),
                  median(total));
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && std::strcmp(info.name, "software") != 0) {
      std::printf("  (renderer: %s)\n", info.name);
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
  }
  SDL_Quit();
  return 0;
}
