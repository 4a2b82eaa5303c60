// Right Alt as AltGr (altgr.h).
#include "altgr.h"

char32_t keysymCharacter(std::uint32_t keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
    return static_cast<char32_t>(keysym);
  }
  // The low 24 bits are the code point: 0x010020AC gives 0x20AC, the euro sign.
  if ((keysym & 0xFF000000) == 0x01000000) return static_cast<char32_t>(keysym & 0xFFFFFF);
  return 0;
}

char32_t firstCharacter(std::string_view utf8) {
  if (utf8.empty()) return 0;
  const auto lead = static_cast<unsigned char>(utf8[0]);
  const std::size_t n = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : 4;
  if (utf8.size() < n) return 0;
  // The mask keeps the lead byte's payload, 0x1F for two bytes and 0x0F for three: C3 A9 starts as
  // 3, then 3 << 6 | 0x29 gives 0xE9.
  char32_t c = n == 1 ? lead : lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) c = c << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  return c;
}

bool typedWithAltGr(char32_t typed, PlainCharacters plain, SDL_Keycode symbol) {
  // One known plain character is enough to decide by the keymap; the symbol is then not looked at.
  if (plain.alone != 0 || plain.shifted != 0) return typed != plain.alone && typed != plain.shifted;
  const auto key = static_cast<char32_t>(symbol);
  const char32_t capital = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
  return typed != key && typed != capital;
}
