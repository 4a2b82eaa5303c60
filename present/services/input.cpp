// Keyboard, pointer and process services over the state the window backend keeps fresh.
#include "input.h"

#include <fpu_control.h>

#include <cfenv>

#include "field.h"
#include "key_table.h"
#include "window.h"
#include "window_state.h"

void startPlatform() {
#if defined(__i386__) || defined(__x86_64__)
  // Round to nearest, 64-bit mantissa, every exception masked: the arithmetic the formulas
  // are written for. The control word belongs to the calling thread, the game's.
  fpu_control_t word = _FPU_EXTENDED | _FPU_RC_NEAREST | _FPU_MASK_IM | _FPU_MASK_DM |
                       _FPU_MASK_ZM | _FPU_MASK_OM | _FPU_MASK_UM | _FPU_MASK_PM;
  _FPU_SETCW(word);
#endif
  std::fesetround(FE_TONEAREST);
}

std::int32_t keyDown(std::int32_t scanCode) {
  windowPoll();
  if (scanCode < 0 || scanCode >= kKeyTableSize) return 0;
  return keyState(scanCode);
}

void readPointer(std::int32_t& x, std::int32_t& y, std::int32_t& wheel, std::int32_t& buttons) {
  windowPoll();
  const PointerReading r = pointerNow();
  if (!r.active || !r.inside) {
    if (r.active && r.buttons != 0) clearButtonsIfOutside();
    x = y = wheel = buttons = -1;
    return;
  }
  x = r.x;
  y = r.y;
  wheel = r.wheel;
  buttons = r.buttons;
  if (r.held != 0) consumeHeldPresses();
}

void setPointer(std::int32_t x, std::int32_t y, std::int32_t visibility) {
  if (x >= 0) {
    x = x > kAreaWidth - 1 ? kAreaWidth - 1 : x;
    y = y < 0 ? 0 : (y > kAreaHeight - 1 ? kAreaHeight - 1 : y);
  } else {
    x = y = -1;
  }
  windowSetPointer(x, y, visibility);
}

std::string readKey() {
  windowPoll();
  int code = 0;
  if (!keyBufferTake(code)) return {};
  if (code & kExtended) return {'\xFF', static_cast<char>(code & 0xFF)};
  return std::string(1, static_cast<char>(code));
}

void endProgram(std::int32_t status) {
  windowEnd(status);
}
