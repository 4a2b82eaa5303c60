// The set-1 codes of the SDL window's keymap (keymap.h) against the game's key table: every code
// the window can hold down reads back as held. Per edition, as the key table is.
#include <gtest/gtest.h>

#include "input.h"
#include "keymap.h"
#include "window_state.h"

namespace {

// The window holds a key down in the game's key table at its code; a code the table lacks would
// read as never held.
TEST(SetOneScanCode, EveryKeyStaysInTheTable) {
  for (int key = 0; key < SDL_NUM_SCANCODES; ++key) {
    const int code = setOneScanCode(static_cast<SDL_Scancode>(key));
    EXPECT_LE(code, 127);
    windowStateReset();
    keyTableSet(code, true);
    EXPECT_EQ(keyDown(code), 1) << "scancode " << key << " gives " << code;
  }
  EXPECT_EQ(setOneScanCode(static_cast<SDL_Scancode>(-1)), 0);
  EXPECT_EQ(setOneScanCode(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)), 0);
}

}  // namespace
