// The picture in the SDL window: the renderer that suits the machine, the page fitted into the
// window's output, and one page shown. Used by the SDL window and the present bench, so the
// bench times exactly what the window does.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "edition.h"
#include "scaling.h"

struct Presenter {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* page = nullptr;   // 640 x 480, the window's own pixel format
  SDL_Texture* sharp = nullptr;  // the whole-multiple step of a sharp scale, when one is needed
  int sharpScale = 0;            // its multiple (scaling::sharpScale); 0 for a whole multiple
  int outputWidth = scaling::kAreaWidth;
  int outputHeight = scaling::kAreaHeight;
  scaling::Rect area;
  std::string rendererName;
  std::string rendererTried;  // the renderers tried before it, each with why it was dropped
};

// Creates the renderer and the page texture for the window, in render_choice.h's order: a
// renderer named through SDL's hint first; on X11 the accelerated one where the display has a
// GPU, and SDL's software renderer (framebuffer acceleration off) where OpenGL would only be a
// software rasteriser; on Wayland a GL renderer. Never with vsync. False, with SDL's error
// naming each renderer tried and why it failed, when there is nothing to draw with.
bool presenterOpen(Presenter& presenter, SDL_Window* window);

// Fits the page into the window's current output size and prepares its scale: nearest
// neighbour where the area is a whole multiple of the page, else sharp. Called after every
// resize.
void presenterMeasure(Presenter& presenter);

// Showing a page takes three steps, so the window can hold its page lock for the middle one
// only: open the page texture, fill it from a page (the palette edition's through the palette,
// the true-colour edition's as it is), then draw it into the window and present.
struct PageTarget {
  void* pixels = nullptr;
  int pitch = 0;
};
PageTarget presenterOpenPage(Presenter& presenter);
void presenterFillPage(const PageTarget& target, const Pixel* page, const std::uint32_t* palette);
void presenterDraw(Presenter& presenter);
