// Right Alt as AltGr (altgr.h): what a key types with and without AltGr on the layouts players
// have, as the X keymap and SDL's text events give it.
#include "altgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct AltGrCase {
  std::string what;
  char32_t typed;
  PlainCharacters plain;
  SDL_Keycode symbol;
  bool altGr;
};

TEST(AltGr, TextThatTheKeyTypesWithoutItIsRightAltAsAlt) {
  const AltGrCase cases[] = {
      {"German AltGr+Q", U'@', {U'q', U'Q'}, SDLK_q, true},
      {"German AltGr+E", U'€', {U'e', U'E'}, SDLK_e, true},
      {"German AltGr+7", U'{', {U'7', U'/'}, SDLK_7, true},
      {"US Right Alt+Q", U'q', {U'q', U'Q'}, SDLK_q, false},
      {"US Right Alt+Shift+Q, or with Caps Lock", U'Q', {U'q', U'Q'}, SDLK_q, false},
      {"US Right Alt+Shift+1", U'!', {U'1', U'!'}, SDLK_1, false},
      // The German key left of 1 is a dead key alone and types the degree sign with Shift.
      {"its Shift level with Right Alt as Alt", U'°', {0, U'°'}, SDLK_CARET, false},
      {"German AltGr+^", U'′', {0, U'°'}, SDLK_CARET, true},
      // No X keymap (another video driver): the key's symbol and a letter's capital.
      {"no keymap, AltGr+Q", U'@', {}, SDLK_q, true},
      {"no keymap, Right Alt+Q", U'q', {}, SDLK_q, false},
      {"no keymap, Right Alt+Shift+Q", U'Q', {}, SDLK_q, false},
      {"no keymap, Right Alt+Shift+A", U'A', {}, SDLK_a, false},
      {"no keymap, Right Alt+Shift+Z", U'Z', {}, SDLK_z, false},
      {"no keymap, German AltGr+Y", U'»', {}, SDLK_y, true},
      {"no keymap, Right Alt+minus", U'-', {}, SDLK_MINUS, false},
      {"no keymap, AltGr+minus", U'\\', {}, SDLK_MINUS, true},
  };
  for (const AltGrCase& c : cases) {
    EXPECT_EQ(typedWithAltGr(c.typed, c.plain, c.symbol), c.altGr) << c.what;
  }
}

TEST(AltGr, KeysymsGiveTheirCharacters) {
  const std::pair<std::uint32_t, char32_t> cases[] = {
      {0x20, U' '},      {0x71, U'q'},         {0x7E, U'~'},      {0x7F, 0},  // Delete
      {0x1F, 0},         {0xA0, 0xA0},         {0xB0, U'°'},      {0xDF, U'ß'},
      {0xFF, U'ÿ'},      {0x100, 0},           {0x20AC, 0},  // the legacy EuroSign keysym
      {0x10020AC, U'€'}, {0x101F600, 0x1F600}, {0x1001E9E, U'ẞ'}, {0xFE52, 0},  // dead_circumflex
      {0xFF0D, 0},                                                              // Return
      {0x2000041, 0},
  };
  for (const auto& [keysym, character] : cases) {
    EXPECT_EQ(keysymCharacter(keysym), character) << std::hex << "keysym 0x" << keysym;
  }
}

}  // namespace
