// The window backend with no window (window.h), for programs that draw with the game's screen
// services and read the pages back: the icon painter, tools/make_icon.cpp. No input ever
// arrives; the clock stands still.
#include <cstdlib>

#include "window.h"

bool windowOpen(int) {
  return true;
}
void windowPoll() {}
std::uint64_t windowCounter() {
  return 0;
}
std::uint64_t windowStartCounter() {
  return 1;
}
std::uint64_t windowMilliseconds() {
  return 0;
}
void windowPause(double) {}
void windowSetPointer(std::int32_t, std::int32_t, std::int32_t) {}
void windowBeep(int, int) {}
void windowPageChanged() {}
void windowEnd(int status) {
  std::exit(status);
}
