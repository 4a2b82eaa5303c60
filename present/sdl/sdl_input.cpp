// The SDL window's keyboard, buttons and focus (sdl_input.h).
#include "sdl_input.h"

#include <array>
#include <cstdint>
#include <utility>

#include "keymap.h"
#include "window_state.h"

namespace {

struct Keyboard {
  bool active = false;
  // Keys that fold onto one set-1 code (the two Ctrls) keep it down until both are up.
  std::array<bool, SDL_NUM_SCANCODES> held{};
  std::array<std::uint8_t, 128> holders{};
  // The text event after a press that decided its own code (Alt+letter) is not typed again.
  bool dropText = false;
};
Keyboard keyboard;

int buttonBit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

void inputFocus(bool active) {
  if (keyboard.active && !active) {
    platformLoseFocus();
    keyboard.held.fill(false);
    keyboard.holders.fill(0);
  }
  if (keyboard.active != active) platformCountInput();
  keyboard.active = active;
}

bool inputActive() {
  return keyboard.active;
}

bool inputKey(const SDL_KeyboardEvent& event) {
  const SDL_Scancode key = event.keysym.scancode;
  if (key < 0 || key >= SDL_NUM_SCANCODES) return false;
  const bool down = event.state == SDL_PRESSED;
  const int code = setOneScanCode(key);
  if (code != 0 && keyboard.active && keyboard.held[key] != down) {
    keyboard.held[key] = down;
    auto& holders = keyboard.holders[static_cast<std::size_t>(code)];
    holders = static_cast<std::uint8_t>(down ? holders + 1 : holders - 1);
    platformSetKey(code, holders > 0);
    platformCountInput();
  }
  if (!down) return false;

  const std::uint16_t modifiers = event.keysym.mod;
  const PressCode press = pressCode(key, event.keysym.sym, modifiers);
  keyboard.dropText = press.kind != PressCode::Kind::kText;
  if (press.kind == PressCode::Kind::kCharacter) platformQueueKey(press.code);
  if (press.kind == PressCode::Kind::kExtended) platformQueueKey(kExtended | press.code);
  return key == SDL_SCANCODE_RETURN && (modifiers & KMOD_ALT) != 0 && event.repeat == 0;
}

void inputText(const SDL_TextInputEvent& event) {
  if (std::exchange(keyboard.dropText, false)) return;
  for (const char c : toCodePage437(event.text)) platformQueueKey(static_cast<unsigned char>(c));
}

void inputButton(const SDL_MouseButtonEvent& event) {
  platformSetButton(buttonBit(event.button), event.state == SDL_PRESSED);
  platformCountInput();
}

void inputEndOfBatch() {}
