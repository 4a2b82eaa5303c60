// The window's icon from the pixels compiled in (sdl_icon.h); used by the SDL window.
#include "sdl_icon.h"

#include <SDL.h>

void sdlSetWindowIcon(SDL_Window* window) {
  // SDL copies the pixels, so the surface may only borrow them.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(kIconPixels), kIconSize, kIconSize, 32,
      kIconSize * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;  // no icon is no reason to stop the game
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}
