// The window's icon: its pixels, compiled into the programs at build time (the generated
// icon_pixels.cpp, drawn by tools/make_icon.cpp), and the call that gives them to the window.
#pragma once

#include <cstdint>

struct SDL_Window;

extern const int kIconSize;
extern const std::uint32_t kIconPixels[];  // kIconSize x kIconSize, 0xAARRGGBB, row by row

// Gives the window the game's icon, so a taskbar shows it however the program was started.
// Called by the SDL window once it is open.
void sdlSetWindowIcon(SDL_Window* window);
