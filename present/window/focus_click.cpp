// The click that brings the window to the front (focus_click.h).
#include "focus_click.h"

void FocusClick::button(int bit, bool down, std::uint32_t ms) {
  if (bit < 0 || bit > 2) return;
  Press& press = presses_[bit];
  if (down) {
    press = {true, false, ms};
  } else if (press.pending) {
    press.released = true;
  }
}

FocusClick::Held FocusClick::activate(std::uint32_t ms) {
  Held held;
  for (int bit = 0; bit < 3; ++bit) {
    const Press& press = presses_[bit];
    // Unsigned difference: SDL's millisecond count wraps after 49 days.
    if (press.pending && ms - press.at <= kLeadMilliseconds) {
      held.pressed |= 1 << bit;
      if (press.released) held.released |= 1 << bit;
    }
  }
  forget();
  return held;
}

void FocusClick::forget() {
  for (Press& press : presses_) press = Press{};
}
