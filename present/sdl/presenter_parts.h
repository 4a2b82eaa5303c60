// The presenter's parts (sdl_present.h), each in a file of its own: the probing for a way of
// drawing, the renderer's path and the window surface's path. Used by sdl_present.cpp, and
// by each other for the steps both paths share.
#pragma once

#include <SDL.h>

#include "sdl_present.h"

// --- Probing (presenter_probe.cpp) -----------------------------------------------------------

// Carries out render_choice.h's order: leaves the presenter with a renderer, or with the
// window surface; false when neither draws.
bool probeChoosePath(Presenter& presenter);

// --- Both paths (sdl_present.cpp) ------------------------------------------------------------

// The output's size and the area in it, and on the window surface the scale's tables; the next
// picture is redone in full.
void presenterFit(Presenter& presenter, int w, int h);
// The bars around the area, as up to four rectangles of the output; returns how many.
int presenterBars(const Presenter& presenter, SDL_Rect (&bars)[4]);

// --- The renderer's path (presenter_renderer.cpp) --------------------------------------------

// The page's texture; false when it cannot be made.
bool rendererOpen(Presenter& presenter);
void rendererMeasure(Presenter& presenter);
// Draws the changed rectangles of the page (all of it on a redraw), the bars and the scale.
void rendererDraw(Presenter& presenter, bool redraw);
void rendererClose(Presenter& presenter);

// --- The window surface's path (presenter_surface.cpp) ---------------------------------------

void surfaceOpen(Presenter& presenter);
void surfaceMeasure(Presenter& presenter);
// The palette edition's colours in the surface's format.
void surfaceMapPalette(Presenter& presenter);
// Paints the changed rectangles (all of it, bars too, on a redraw) into the surface.
void surfacePaint(Presenter& presenter, bool redraw);
// Sends everything painted since the last send.
void surfaceSend(Presenter& presenter);
