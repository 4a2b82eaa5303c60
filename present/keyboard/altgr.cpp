// Right Alt as AltGr (altgr.h).
#include "altgr.h"

// Reads the character out of an X keysym and judges a typed character against the key's plain
// ones, with 0 meaning no character in both.
char32_t keysymCharacter(std::uint32_t keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
    return static_cast<char32_t>(keysym);
  }
  // The low 24 bits are the code point: 0x010020AC gives U+20AC.
  if ((keysym & 0xFF000000) == 0x01000000) return static_cast<char32_t>(keysym & 0xFFFFFF);
  return 0;
}

bool typedWithAltGr(char32_t typed, PlainCharacters plain, SDL_Keycode symbol) {
  if (plain.alone != 0 || plain.shifted != 0) return typed != plain.alone && typed != plain.shifted;
  const auto key = static_cast<char32_t>(symbol);
  const char32_t capital = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
  return typed != key && typed != capital;
}
