// grazer8 and grazer32: the SDL window on the main thread, the game on a thread of its own.
#include <SDL.h>
#include <pthread.h>

#include <string>
#include <thread>

#include "run_game.h"
#include "window_sdl.h"

namespace {

// The window's title: the program file's name without directory and extension.
std::string programName(const char* path) {
  std::string name = path != nullptr ? path : "";
  if (const auto slash = name.find_last_of('/'); slash != std::string::npos) {
    name.erase(0, slash + 1);
  }
  if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) {
    name.erase(dot);
  }
  return name.empty() ? "grazer" : name;
}

void startGame() {
  std::thread game(runGame);
  pthread_setname_np(game.native_handle(), "game");
  game.detach();
}

}  // namespace

int main(int argc, char** argv) {
  // Ctrl+C and kill end the program; SDL would turn them into a quit event the game ignores.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The close control does nothing in this game; SDL would otherwise quit on it.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The click that brings the window to the front counts; SDL would drop it.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A window leaves the compositor alone; SDL would ask it to stand aside, which turns
  // compositing off for the whole desktop on some.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  return sdlWindowRun(programName(argc > 0 ? argv[0] : nullptr).c_str(), startGame);
}
