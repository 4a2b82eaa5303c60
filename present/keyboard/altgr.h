// Right Alt as AltGr: whether the text a key typed with Right Alt held came from AltGr, which
// makes it a character key, or the key would have typed it anyway, which makes Right Alt an Alt.
// Pure; used by sdl_input.cpp, tested by tests/keyboard/altgr_test.cpp.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>

// What a key types without AltGr, alone and with Shift, as the X keymap tells it in the
// keyboard group of the press; 0 where it types no character there or the keymap is not known.
struct PlainCharacters {
  char32_t alone = 0;
  char32_t shifted = 0;
};

// The character of an X keysym: Latin-1 keysyms are their code point, Unicode ones carry it;
// 0 for the others (dead keys, function keys, the legacy keysyms outside Latin-1).
char32_t keysymCharacter(std::uint32_t keysym);

// Whether `typed` came from AltGr: it is neither of the key's plain characters. Without them
// (no X keymap), neither the key's symbol nor, for a letter, its capital.
bool typedWithAltGr(char32_t typed, PlainCharacters plain, SDL_Keycode symbol);
