// The click that brings the window to the front: a button press that came shortly before the
// window counted as active. Pure; fed by sdl_input.cpp with SDL event times, tested by
// tests/window/focus_click_test.cpp.
#pragma once

#include <cstdint>

class FocusClick {
 public:
  // A window manager may pass the click on before it hands the focus over, and SDL tells of
  // the change later still.
  static constexpr std::uint32_t kLeadMilliseconds = 250;

  // Button masks, bit 0 left, bit 1 right, bit 2 middle.
  struct Held {
    int pressed = 0;
    int released = 0;  // of those pressed, the ones already let go
  };

  // A press or release of button `bit` (0-2) while the window is not active, at SDL time `ms`.
  void button(int bit, bool down, std::uint32_t ms);
  // The window became active at `ms`: the presses that count, then forgotten. Each is to read
  // as down until the game has read it once (pointerWordHoldPress).
  Held activate(std::uint32_t ms);
  // The window stopped being active.
  void forget();

 private:
  struct Press {
    bool pending = false;
    bool released = false;
    std::uint32_t at = 0;
  };
  Press presses_[3];
};
