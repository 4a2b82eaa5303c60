// The keyboard as a PC sees it: SDL scancodes to PC set-1 scan codes, a key press to the code
// it puts in the key buffer. Pure; used by sdl_input.cpp.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>

// The set-1 code of a key, 1-127, with the extended-prefix keys folded onto their base code
// (Up and keypad 8 are both 72). 0 for keys a PC keyboard lacks.
int setOneScanCode(SDL_Scancode key);

// What one press (or auto-repeat) of a key puts in the key buffer.
struct PressCode {
  enum class Kind {
    kText,       // the key types a character: take it from the text event that follows
    kCharacter,  // a control character (or the space) decided by the press itself
    kExtended,   // a PC BIOS extended key code
    kNothing,    // no code for this combination
  };
  Kind kind;
  int code;  // the character or the extended code; 0 for kText and kNothing
};

// `symbol` is the key's unshifted symbol in the current layout: it names the letter for
// Ctrl+letter and Alt+letter, so they follow the layout as on a PC with its keyboard driver.
// `modifiers` are SDL_Keymod bits; NumLock decides what the keypad digits do.
PressCode pressCode(SDL_Scancode key, SDL_Keycode symbol, std::uint16_t modifiers);
