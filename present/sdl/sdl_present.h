// The picture in the SDL window: the way of drawing that suits the machine, the page fitted
// into the window's output, and each page shown for what changed since the last. Used by the
// SDL window and the present bench, so the bench times exactly what the window does.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "area.h"
#include "edition.h"
#include "paint_crew.h"
#include "scaling.h"
#include "sharp_taps.h"

struct Presenter {
  SDL_Window* window = nullptr;
  // One of two paths, kept for the window's lifetime: a renderer with the page as a streaming
  // texture, or the window surface, painted here and sent in changed rectangles (renderer null).
  SDL_Renderer* renderer = nullptr;
  int outputWidth = kAreaWidth;
  int outputHeight = kAreaHeight;
  scaling::Rect area;
  std::string rendererName;   // the renderer's, or render::kWindowSurface
  std::string rendererTried;  // the ways tried before it, each with why it was dropped

  // Both paths: the page as taken under the page lock, and as last shown; the next picture is
  // redone in full, bars and all, while `redraw` is set.
  std::vector<Pixel> taken;
  std::vector<Pixel> shown;
  std::uint32_t takenPalette[256] = {};
  std::uint32_t shownPalette[256] = {};
  bool redraw = true;
  std::vector<scaling::Rect> changed;  // page rectangles that differed in the last picture

  // The renderer's path (presenter_renderer.cpp).
  struct RendererPath {
    SDL_Texture* page = nullptr;   // 640 x 480, the window's own pixel format
    SDL_Texture* sharp = nullptr;  // the whole-multiple step of a sharp scale, when one is needed
    int sharpScale = 0;            // its multiple (scaling::sharpScale); 0 for a whole multiple
  } gpu;

  // The window surface's path (presenter_surface.cpp).
  struct SurfacePath {
    SDL_Surface* surface = nullptr;  // the window surface the picture went into last
    // Its pixel format, the palette in it, the scale's tables.
    bool isXrgb = true;
    int shift[3] = {16, 8, 0};  // where red, green and blue go otherwise
    std::uint32_t colours[256] = {};
    // The bars are in the surface: nothing else writes there, so an expose only sends them again.
    bool barsPainted = false;
    sharp::Axis columns;
    sharp::Axis rows;
    std::vector<std::uint32_t> scratch;
    // A large picture's bands are painted by helpers as well, made the first time one is.
    std::unique_ptr<PaintCrew> crew;
    std::vector<scaling::Rect> painted;  // the output rectangles of the picture
    std::vector<scaling::Rect> pieces;   // the same in bands, for the crew
    // What the last send sent (the bench reads it), and what waits for the next send.
    std::vector<SDL_Rect> sent;     // window rectangles sent to the display
    std::vector<SDL_Rect> pending;  // window rectangles painted since
  } cpu;
};

// Finds how to draw in the window, in render_choice.h's order: a renderer named through SDL's
// hint first (on X11 "software" means the window surface); on X11 the accelerated renderer
// where the display has a GPU, and the window surface (framebuffer acceleration off) where
// OpenGL would only be a software rasteriser; on Wayland a GL renderer. Never with vsync.
// False, with SDL's error naming each way tried and why it failed, when nothing can draw.
bool presenterOpen(Presenter& presenter, SDL_Window* window);

// Fits the page into the window's current output size and prepares its scale: nearest
// neighbour where the area is a whole multiple of the page, else sharp. Called after every
// resize; the next picture is redone in full.
void presenterMeasure(Presenter& presenter);

// Showing a page takes steps, so the window holds its page lock for the first only: take a
// copy of the page (and the palette edition's palette), paint what differs from the page
// painted last, and send the picture to the display. `redraw` says the window lost its picture
// (an expose, a resize, a switch to or from full screen): then it is all redone, bars too. On
// the window surface a page may be taken and painted again before the send, which then sends
// everything painted since the last.
void presenterTakePage(Presenter& presenter, const Pixel* page, const std::uint32_t* palette);
void presenterPaint(Presenter& presenter, bool redraw);
void presenterSend(Presenter& presenter);
// Paint, then send.
void presenterShow(Presenter& presenter, bool redraw);
// Whether painting ahead of the send saves the send its time: on the window surface, yes; a
// renderer's drawing happens when it presents.
bool presenterPaintsAhead(const Presenter& presenter);

// Releases the renderer's textures and the renderer; the window stays.
void presenterClose(Presenter& presenter);
