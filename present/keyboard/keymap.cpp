// The keyboard as a PC sees it: set-1 scan codes and PC BIOS key codes for the SDL window
// (sdl_input.cpp). Pure functions over SDL's key types; no SDL calls.
#include "keymap.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "key_codes.h"

namespace {

using Kind = PressCode::Kind;

constexpr std::pair<SDL_Scancode, std::uint8_t> kSetOneRows[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_KP_EQUALS, 0x59},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    // The keys that send the E0 prefix, folded onto their base code.
    {SDL_SCANCODE_KP_ENTER, 0x1C},
    {SDL_SCANCODE_RCTRL, 0x1D},
    {SDL_SCANCODE_KP_DIVIDE, 0x35},
    {SDL_SCANCODE_PRINTSCREEN, 0x37},
    {SDL_SCANCODE_RALT, 0x38},
    {SDL_SCANCODE_HOME, 0x47},
    {SDL_SCANCODE_UP, 0x48},
    {SDL_SCANCODE_PAGEUP, 0x49},
    {SDL_SCANCODE_LEFT, 0x4B},
    {SDL_SCANCODE_RIGHT, 0x4D},
    {SDL_SCANCODE_END, 0x4F},
    {SDL_SCANCODE_DOWN, 0x50},
    {SDL_SCANCODE_PAGEDOWN, 0x51},
    {SDL_SCANCODE_INSERT, 0x52},
    {SDL_SCANCODE_DELETE, 0x53},
    {SDL_SCANCODE_LGUI, 0x5B},
    {SDL_SCANCODE_RGUI, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0x5D},
    // Pause sends E1 1D 45; it reads as the 0x45 it ends with.
    {SDL_SCANCODE_PAUSE, 0x45},
};

constexpr std::array<std::uint8_t, SDL_NUM_SCANCODES> kSetOne = [] {
  std::array<std::uint8_t, SDL_NUM_SCANCODES> table{};
  for (const auto& [key, code] : kSetOneRows) table[key] = code;
  return table;
}();

constexpr PressCode kT{Kind::kText, 0};
constexpr PressCode kN{Kind::kNothing, 0};
constexpr PressCode chr(int c) {
  return {Kind::kCharacter, c};
}
constexpr PressCode ext(int e) {
  return {Kind::kExtended, e};
}

// What a key gives alone, with Shift, with Ctrl and with Alt: the PC BIOS keyboard service's
// table. Letters are handled apart; keys missing here type text alone or with Shift only.
struct Row {
  SDL_Scancode key;
  std::array<PressCode, 4> code;
};

constexpr Row kRows[] = {
    {SDL_SCANCODE_ESCAPE, {chr(27), chr(27), chr(27), ext(0x01)}},
    {SDL_SCANCODE_1, {kT, kT, kN, ext(0x78)}},
    // Ctrl+2 is the NUL character, which the BIOS reports as 0 with the scan code 3.
    {SDL_SCANCODE_2, {kT, kT, ext(0x03), ext(0x79)}},
    {SDL_SCANCODE_3, {kT, kT, kN, ext(0x7A)}},
    {SDL_SCANCODE_4, {kT, kT, kN, ext(0x7B)}},
    {SDL_SCANCODE_5, {kT, kT, kN, ext(0x7C)}},
    {SDL_SCANCODE_6, {kT, kT, chr(30), ext(0x7D)}},
    {SDL_SCANCODE_7, {kT, kT, kN, ext(0x7E)}},
    {SDL_SCANCODE_8, {kT, kT, kN, ext(0x7F)}},
    {SDL_SCANCODE_9, {kT, kT, kN, ext(0x80)}},
    {SDL_SCANCODE_0, {kT, kT, kN, ext(0x81)}},
    {SDL_SCANCODE_MINUS, {kT, kT, chr(31), ext(0x82)}},
    {SDL_SCANCODE_EQUALS, {kT, kT, kN, ext(0x83)}},
    {SDL_SCANCODE_BACKSPACE, {chr(8), chr(8), chr(127), ext(0x0E)}},
    {SDL_SCANCODE_TAB, {chr(9), ext(0x0F), ext(0x94), ext(0xA5)}},
    {SDL_SCANCODE_LEFTBRACKET, {kT, kT, chr(27), ext(0x1A)}},
    {SDL_SCANCODE_RIGHTBRACKET, {kT, kT, chr(29), ext(0x1B)}},
    {SDL_SCANCODE_RETURN, {chr(13), chr(13), chr(10), ext(0x1C)}},
    {SDL_SCANCODE_SEMICOLON, {kT, kT, kN, ext(0x27)}},
    {SDL_SCANCODE_APOSTROPHE, {kT, kT, kN, ext(0x28)}},
    {SDL_SCANCODE_GRAVE, {kT, kT, kN, ext(0x29)}},
    {SDL_SCANCODE_BACKSLASH, {kT, kT, chr(28), ext(0x2B)}},
    {SDL_SCANCODE_NONUSHASH, {kT, kT, chr(28), ext(0x2B)}},
    {SDL_SCANCODE_COMMA, {kT, kT, kN, ext(0x33)}},
    {SDL_SCANCODE_PERIOD, {kT, kT, kN, ext(0x34)}},
    {SDL_SCANCODE_SLASH, {kT, kT, kN, ext(0x35)}},
    // X11 sends no text for Ctrl+Space. The BIOS gives a space with Alt too, but with Alt held
    // a key gives its extended code or nothing, and Space has none.
    {SDL_SCANCODE_SPACE, {kT, kT, chr(32), kN}},
    {SDL_SCANCODE_F1, {ext(0x3B), ext(0x54), ext(0x5E), ext(0x68)}},
    {SDL_SCANCODE_F2, {ext(0x3C), ext(0x55), ext(0x5F), ext(0x69)}},
    {SDL_SCANCODE_F3, {ext(0x3D), ext(0x56), ext(0x60), ext(0x6A)}},
    {SDL_SCANCODE_F4, {ext(0x3E), ext(0x57), ext(0x61), ext(key::kCloseRequest)}},
    {SDL_SCANCODE_F5, {ext(0x3F), ext(key::kShiftF5), ext(0x62), ext(0x6C)}},
    {SDL_SCANCODE_F6, {ext(0x40), ext(0x59), ext(0x63), ext(0x6D)}},
    {SDL_SCANCODE_F7, {ext(0x41), ext(0x5A), ext(0x64), ext(0x6E)}},
    {SDL_SCANCODE_F8, {ext(0x42), ext(0x5B), ext(0x65), ext(0x6F)}},
    {SDL_SCANCODE_F9, {ext(0x43), ext(0x5C), ext(0x66), ext(0x70)}},
    {SDL_SCANCODE_F10, {ext(0x44), ext(0x5D), ext(0x67), ext(0x71)}},
    {SDL_SCANCODE_F11, {ext(0x85), ext(0x87), ext(0x89), ext(0x8B)}},
    {SDL_SCANCODE_F12, {ext(0x86), ext(0x88), ext(0x8A), ext(0x8C)}},
    {SDL_SCANCODE_HOME, {ext(0x47), ext(0x47), ext(0x77), ext(0x97)}},
    {SDL_SCANCODE_UP, {ext(0x48), ext(0x48), ext(0x8D), ext(0x98)}},
    {SDL_SCANCODE_PAGEUP, {ext(0x49), ext(0x49), ext(0x84), ext(0x99)}},
    {SDL_SCANCODE_LEFT, {ext(0x4B), ext(0x4B), ext(0x73), ext(0x9B)}},
    {SDL_SCANCODE_RIGHT, {ext(0x4D), ext(0x4D), ext(0x74), ext(0x9D)}},
    {SDL_SCANCODE_END, {ext(0x4F), ext(0x4F), ext(0x75), ext(0x9F)}},
    {SDL_SCANCODE_DOWN, {ext(0x50), ext(0x50), ext(0x91), ext(0xA0)}},
    {SDL_SCANCODE_PAGEDOWN, {ext(0x51), ext(0x51), ext(0x76), ext(0xA1)}},
    {SDL_SCANCODE_INSERT, {ext(0x52), ext(0x52), ext(0x92), ext(0xA2)}},
    {SDL_SCANCODE_DELETE, {ext(0x53), ext(0x53), ext(0x93), ext(0xA3)}},
    {SDL_SCANCODE_KP_DIVIDE, {kT, kT, ext(0x95), ext(0xA4)}},
    {SDL_SCANCODE_KP_MULTIPLY, {kT, kT, ext(0x96), ext(0x37)}},
    {SDL_SCANCODE_KP_MINUS, {kT, kT, ext(0x8E), ext(0x4A)}},
    {SDL_SCANCODE_KP_PLUS, {kT, kT, ext(0x90), ext(0x4E)}},
    {SDL_SCANCODE_KP_ENTER, {chr(13), chr(13), chr(10), ext(0xA6)}},
    // Keypad 5 without NumLock; Alt with a keypad digit types by code on a PC, not done here.
    {SDL_SCANCODE_KP_5, {ext(0x4C), ext(0x4C), ext(0x8F), kN}},
    {SDL_SCANCODE_PRINTSCREEN, {kN, kN, ext(0x72), kN}},
};

constexpr std::array<std::uint8_t, SDL_NUM_SCANCODES> kRowIndex = [] {
  std::array<std::uint8_t, SDL_NUM_SCANCODES> index{};  // 0: no row; else row + 1
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    index[kRows[i].key] = static_cast<std::uint8_t>(i + 1);
  }
  return index;
}();

constexpr Row kDefaultRow{SDL_SCANCODE_UNKNOWN, {kT, kT, kN, kN}};

// The key a keypad digit or point stands for when it does not type.
SDL_Scancode keypadMove(SDL_Scancode key) {
  switch (key) {
    case SDL_SCANCODE_KP_7:
      return SDL_SCANCODE_HOME;
    case SDL_SCANCODE_KP_8:
      return SDL_SCANCODE_UP;
    case SDL_SCANCODE_KP_9:
      return SDL_SCANCODE_PAGEUP;
    case SDL_SCANCODE_KP_4:
      return SDL_SCANCODE_LEFT;
    case SDL_SCANCODE_KP_5:
      return SDL_SCANCODE_KP_5;
    case SDL_SCANCODE_KP_6:
      return SDL_SCANCODE_RIGHT;
    case SDL_SCANCODE_KP_1:
      return SDL_SCANCODE_END;
    case SDL_SCANCODE_KP_2:
      return SDL_SCANCODE_DOWN;
    case SDL_SCANCODE_KP_3:
      return SDL_SCANCODE_PAGEDOWN;
    case SDL_SCANCODE_KP_0:
      return SDL_SCANCODE_INSERT;
    case SDL_SCANCODE_KP_PERIOD:
      return SDL_SCANCODE_DELETE;
    default:
      return SDL_SCANCODE_UNKNOWN;
  }
}

// Letter 0-25 of a letter key: by the layout's symbol when it is a Latin letter, else by the
// key's place on a US keyboard. -1 for other keys.
int letterOf(SDL_Scancode key, SDL_Keycode symbol) {
  if (symbol >= SDLK_a && symbol <= SDLK_z) return static_cast<int>(symbol - SDLK_a);
  if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z) return key - SDL_SCANCODE_A;
  return -1;
}

}  // namespace

int setOneScanCode(SDL_Scancode key) {
  if (key < 0 || key >= SDL_NUM_SCANCODES) return 0;
  return kSetOne[key];
}

PressCode pressCode(SDL_Scancode key, SDL_Keycode symbol, std::uint16_t modifiers) {
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  bool shift = (modifiers & KMOD_SHIFT) != 0;
  if (key < 0 || key >= SDL_NUM_SCANCODES) return kN;

  if (const SDL_Scancode move = keypadMove(key); move != SDL_SCANCODE_UNKNOWN) {
    // Shift turns NumLock round for the keypad, as it does on a PC and under X11.
    const bool numLock = (modifiers & KMOD_NUM) != 0;
    if (!alt && !ctrl && numLock != shift) return kT;
    if (alt) return kN;
    key = move;
    shift = false;
  } else if (const int letter = letterOf(key, symbol); letter >= 0) {
    if (alt) return ext(kSetOne[SDL_SCANCODE_A + letter]);
    if (ctrl) return chr(letter + 1);
    return kT;
  }

  const std::uint8_t at = kRowIndex[key];
  const Row& row = at == 0 ? kDefaultRow : kRows[at - 1];
  // Alt counts before Ctrl, Ctrl before Shift.
  return row.code[alt ? 3 : ctrl ? 2 : shift ? 1 : 0];
}
