// Tests of the keyboard mapping of the SDL window (keymap.h): set-1 scan codes, the codes a key
// press puts in the key buffer, and code page 437 text.
#include "keymap.h"
#include "code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = PressCode::Kind;

constexpr std::uint16_t kNone = KMOD_NONE;
constexpr std::uint16_t kShift = KMOD_LSHIFT;
constexpr std::uint16_t kCtrl = KMOD_LCTRL;
constexpr std::uint16_t kAlt = KMOD_LALT;
constexpr std::uint16_t kNum = KMOD_NUM;

struct ScanRow {
  SDL_Scancode key;
  int code;
};

TEST(SetOneScanCode, KeysReadAsOnAPcKeyboard) {
  const ScanRow rows[] = {
      {SDL_SCANCODE_ESCAPE, 1},
      {SDL_SCANCODE_1, 2},
      {SDL_SCANCODE_9, 10},
      {SDL_SCANCODE_0, 11},
      {SDL_SCANCODE_BACKSPACE, 14},
      {SDL_SCANCODE_TAB, 15},
      {SDL_SCANCODE_Q, 16},
      {SDL_SCANCODE_P, 25},
      {SDL_SCANCODE_RETURN, 28},
      {SDL_SCANCODE_LCTRL, 29},
      {SDL_SCANCODE_A, 30},
      {SDL_SCANCODE_L, 38},
      {SDL_SCANCODE_GRAVE, 41},
      {SDL_SCANCODE_LSHIFT, 42},
      {SDL_SCANCODE_BACKSLASH, 43},
      {SDL_SCANCODE_Z, 44},
      {SDL_SCANCODE_M, 50},
      {SDL_SCANCODE_SLASH, 53},
      {SDL_SCANCODE_RSHIFT, 54},
      {SDL_SCANCODE_KP_MULTIPLY, 55},
      {SDL_SCANCODE_LALT, 56},
      {SDL_SCANCODE_SPACE, 57},
      {SDL_SCANCODE_CAPSLOCK, 58},
      {SDL_SCANCODE_F1, 59},
      {SDL_SCANCODE_F5, 63},
      {SDL_SCANCODE_F10, 68},
      {SDL_SCANCODE_NUMLOCKCLEAR, 69},
      {SDL_SCANCODE_SCROLLLOCK, 70},
      {SDL_SCANCODE_KP_7, 71},
      {SDL_SCANCODE_KP_8, 72},
      {SDL_SCANCODE_KP_MINUS, 74},
      {SDL_SCANCODE_KP_5, 76},
      {SDL_SCANCODE_KP_PLUS, 78},
      {SDL_SCANCODE_KP_0, 82},
      {SDL_SCANCODE_KP_PERIOD, 83},
      {SDL_SCANCODE_F11, 87},
      {SDL_SCANCODE_F12, 88},
      // The extended-prefix keys read as their unprefixed twins.
      {SDL_SCANCODE_UP, 72},
      {SDL_SCANCODE_RCTRL, 29},
      {SDL_SCANCODE_RALT, 56},
      {SDL_SCANCODE_KP_ENTER, 28},
      {SDL_SCANCODE_KP_DIVIDE, 53},
      {SDL_SCANCODE_INSERT, 82},
      {SDL_SCANCODE_DELETE, 83},
      {SDL_SCANCODE_HOME, 71},
      {SDL_SCANCODE_END, 79},
      {SDL_SCANCODE_PAGEUP, 73},
      {SDL_SCANCODE_PAGEDOWN, 81},
      {SDL_SCANCODE_LEFT, 75},
      {SDL_SCANCODE_RIGHT, 77},
      {SDL_SCANCODE_DOWN, 80},
      // Keys a PC keyboard lacks read as nothing rather than as some other key.
      {SDL_SCANCODE_AUDIOMUTE, 0},
      {SDL_SCANCODE_UNKNOWN, 0},
      {SDL_SCANCODE_F13, 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(setOneScanCode(row.key), row.code) << "scancode " << row.key;
  }
}

struct PressRow {
  SDL_Scancode key;
  std::uint16_t modifiers;
  Kind kind;
  int code;
};

// SDLK_UNKNOWN as the symbol: letters are then known by their place on a US keyboard.
PressCode pressOf(SDL_Scancode key, std::uint16_t modifiers) {
  return pressCode(key, SDLK_UNKNOWN, modifiers);
}

TEST(PressCode, GivesThePcBiosCodes) {
  const PressRow rows[] = {
      // Characters the press itself decides.
      {SDL_SCANCODE_RETURN, kNone, Kind::kCharacter, 13},
      {SDL_SCANCODE_KP_ENTER, kNone, Kind::kCharacter, 13},
      {SDL_SCANCODE_RETURN, kShift, Kind::kCharacter, 13},
      {SDL_SCANCODE_RETURN, kCtrl, Kind::kCharacter, 10},
      {SDL_SCANCODE_BACKSPACE, kNone, Kind::kCharacter, 8},
      {SDL_SCANCODE_TAB, kNone, Kind::kCharacter, 9},
      {SDL_SCANCODE_ESCAPE, kNone, Kind::kCharacter, 27},
      {SDL_SCANCODE_ESCAPE, kShift, Kind::kCharacter, 27},
      {SDL_SCANCODE_A, kCtrl, Kind::kCharacter, 1},
      {SDL_SCANCODE_C, kCtrl | kShift, Kind::kCharacter, 3},
      {SDL_SCANCODE_Z, KMOD_RCTRL, Kind::kCharacter, 26},
      {SDL_SCANCODE_LEFTBRACKET, kCtrl, Kind::kCharacter, 27},
      // Keys that type nothing.
      {SDL_SCANCODE_F1, kNone, Kind::kExtended, 0x3B},
      {SDL_SCANCODE_F10, kNone, Kind::kExtended, 0x44},
      {SDL_SCANCODE_F1, kShift, Kind::kExtended, 0x54},
      {SDL_SCANCODE_F5, kShift, Kind::kExtended, 0x58},
      {SDL_SCANCODE_F5, KMOD_RSHIFT, Kind::kExtended, 0x58},
      {SDL_SCANCODE_F10, kShift, Kind::kExtended, 0x5D},
      {SDL_SCANCODE_F1, kCtrl, Kind::kExtended, 0x5E},
      {SDL_SCANCODE_F5, kCtrl | kShift, Kind::kExtended, 0x62},  // Ctrl counts before Shift
      {SDL_SCANCODE_F10, kCtrl, Kind::kExtended, 0x67},
      {SDL_SCANCODE_F1, kAlt, Kind::kExtended, 0x68},
      {SDL_SCANCODE_F4, kAlt, Kind::kExtended, 0x6B},
      {SDL_SCANCODE_F5, kAlt | kShift, Kind::kExtended, 0x6C},  // Alt counts before Shift
      {SDL_SCANCODE_F10, kAlt | kCtrl, Kind::kExtended, 0x71},  // and before Ctrl
      {SDL_SCANCODE_F11, kNone, Kind::kExtended, 0x85},
      {SDL_SCANCODE_F12, kNone, Kind::kExtended, 0x86},
      {SDL_SCANCODE_F11, kShift, Kind::kExtended, 0x87},
      {SDL_SCANCODE_F12, kShift, Kind::kExtended, 0x88},
      {SDL_SCANCODE_F11, kCtrl, Kind::kExtended, 0x89},
      {SDL_SCANCODE_F12, kCtrl, Kind::kExtended, 0x8A},
      {SDL_SCANCODE_F11, kAlt, Kind::kExtended, 0x8B},
      {SDL_SCANCODE_F12, kAlt, Kind::kExtended, 0x8C},
      {SDL_SCANCODE_HOME, kNone, Kind::kExtended, 0x47},
      {SDL_SCANCODE_UP, kShift, Kind::kExtended, 0x48},
      {SDL_SCANCODE_PAGEUP, kNone, Kind::kExtended, 0x49},
      {SDL_SCANCODE_LEFT, kNone, Kind::kExtended, 0x4B},
      {SDL_SCANCODE_RIGHT, kShift, Kind::kExtended, 0x4D},
      {SDL_SCANCODE_END, kNone, Kind::kExtended, 0x4F},
      {SDL_SCANCODE_DOWN, kNone, Kind::kExtended, 0x50},
      {SDL_SCANCODE_PAGEDOWN, kNone, Kind::kExtended, 0x51},
      {SDL_SCANCODE_INSERT, kNone, Kind::kExtended, 0x52},
      {SDL_SCANCODE_DELETE, kShift, Kind::kExtended, 0x53},
      {SDL_SCANCODE_LEFT, kCtrl, Kind::kExtended, 0x73},
      {SDL_SCANCODE_RIGHT, kCtrl, Kind::kExtended, 0x74},
      {SDL_SCANCODE_END, kCtrl, Kind::kExtended, 0x75},
      {SDL_SCANCODE_PAGEDOWN, kCtrl, Kind::kExtended, 0x76},
      {SDL_SCANCODE_HOME, kCtrl, Kind::kExtended, 0x77},
      {SDL_SCANCODE_PAGEUP, kCtrl, Kind::kExtended, 0x84},
      {SDL_SCANCODE_UP, kCtrl, Kind::kExtended, 0x8D},
      {SDL_SCANCODE_DOWN, kCtrl, Kind::kExtended, 0x91},
      {SDL_SCANCODE_INSERT, kCtrl, Kind::kExtended, 0x92},
      {SDL_SCANCODE_DELETE, kCtrl, Kind::kExtended, 0x93},
      {SDL_SCANCODE_HOME, kAlt, Kind::kExtended, 0x97},
      {SDL_SCANCODE_UP, kAlt, Kind::kExtended, 0x98},
      {SDL_SCANCODE_PAGEUP, kAlt, Kind::kExtended, 0x99},
      {SDL_SCANCODE_LEFT, kAlt, Kind::kExtended, 0x9B},
      {SDL_SCANCODE_RIGHT, kAlt, Kind::kExtended, 0x9D},
      {SDL_SCANCODE_END, kAlt, Kind::kExtended, 0x9F},
      {SDL_SCANCODE_DOWN, kAlt, Kind::kExtended, 0xA0},
      {SDL_SCANCODE_PAGEDOWN, kAlt, Kind::kExtended, 0xA1},
      {SDL_SCANCODE_INSERT, kAlt, Kind::kExtended, 0xA2},
      {SDL_SCANCODE_DELETE, kAlt, Kind::kExtended, 0xA3},
      {SDL_SCANCODE_Q, kAlt, Kind::kExtended, 0x10},
      {SDL_SCANCODE_P, kAlt, Kind::kExtended, 0x19},
      {SDL_SCANCODE_A, KMOD_RALT, Kind::kExtended, 0x1E},
      {SDL_SCANCODE_L, kAlt | kShift, Kind::kExtended, 0x26},
      {SDL_SCANCODE_Z, kAlt | kCtrl, Kind::kExtended, 0x2C},
      {SDL_SCANCODE_M, kAlt, Kind::kExtended, 0x32},
      {SDL_SCANCODE_1, kAlt, Kind::kExtended, 0x78},
      {SDL_SCANCODE_9, kAlt, Kind::kExtended, 0x80},
      {SDL_SCANCODE_0, kAlt, Kind::kExtended, 0x81},
      {SDL_SCANCODE_MINUS, kAlt, Kind::kExtended, 0x82},
      {SDL_SCANCODE_EQUALS, kAlt, Kind::kExtended, 0x83},
      {SDL_SCANCODE_BACKSPACE, kAlt, Kind::kExtended, 0x0E},
      {SDL_SCANCODE_RETURN, kAlt, Kind::kExtended, 0x1C},
      {SDL_SCANCODE_ESCAPE, kAlt, Kind::kExtended, 0x01},
      {SDL_SCANCODE_TAB, kAlt, Kind::kExtended, 0xA5},
      {SDL_SCANCODE_TAB, kShift, Kind::kExtended, 0x0F},
      {SDL_SCANCODE_TAB, kCtrl, Kind::kExtended, 0x94},
      // The keypad moves without NumLock, or with NumLock and Shift.
      {SDL_SCANCODE_KP_8, kNone, Kind::kExtended, 0x48},
      {SDL_SCANCODE_KP_4, kNum | kShift, Kind::kExtended, 0x4B},
      {SDL_SCANCODE_KP_PERIOD, kNone, Kind::kExtended, 0x53},
      {SDL_SCANCODE_KP_7, kCtrl | kNum, Kind::kExtended, 0x77},
      // Text comes from the text event.
      {SDL_SCANCODE_A, kNone, Kind::kText, 0},
      {SDL_SCANCODE_A, kShift, Kind::kText, 0},
      {SDL_SCANCODE_1, kShift, Kind::kText, 0},
      {SDL_SCANCODE_SPACE, kNone, Kind::kText, 0},
      {SDL_SCANCODE_KP_8, kNum, Kind::kText, 0},
      {SDL_SCANCODE_KP_8, kShift, Kind::kText, 0},
      {SDL_SCANCODE_KP_PLUS, kNone, Kind::kText, 0},
      // No code for the combination: nothing, and the text event X11 may still send is dropped.
      {SDL_SCANCODE_1, kCtrl, Kind::kNothing, 0},
      {SDL_SCANCODE_KP_8, kAlt, Kind::kNothing, 0},
      {SDL_SCANCODE_KP_8, kAlt | kNum, Kind::kNothing, 0},
      {SDL_SCANCODE_NONUSBACKSLASH, kAlt, Kind::kNothing, 0},
      {SDL_SCANCODE_LSHIFT, kCtrl, Kind::kNothing, 0},
      // Alt+Space: no extended code, so nothing, and never the blank its text event carries.
      {SDL_SCANCODE_SPACE, kAlt, Kind::kNothing, 0},
      {SDL_SCANCODE_SPACE, KMOD_RALT | kShift, Kind::kNothing, 0},
      {SDL_SCANCODE_SPACE, kAlt | kCtrl, Kind::kNothing, 0},
      {SDL_SCANCODE_SPACE, kCtrl, Kind::kCharacter, 32},
  };
  for (const auto& row : rows) {
    const PressCode got = pressOf(row.key, row.modifiers);
    EXPECT_EQ(got.kind, row.kind) << "scancode " << row.key << " mod " << row.modifiers;
    EXPECT_EQ(got.code, row.code) << "scancode " << row.key << " mod " << row.modifiers;
  }
}

TEST(PressCode, LettersFollowTheLayout) {
  // French layout: the key in the US Q place types A, the one in the US semicolon place types M.
  EXPECT_EQ(pressCode(SDL_SCANCODE_Q, SDLK_a, kCtrl).code, 1);
  EXPECT_EQ(pressCode(SDL_SCANCODE_Q, SDLK_a, kAlt).code, 0x1E);
  EXPECT_EQ(pressCode(SDL_SCANCODE_SEMICOLON, SDLK_m, kAlt).code, 0x32);
  EXPECT_EQ(pressCode(SDL_SCANCODE_SEMICOLON, SDLK_m, kNone).kind, Kind::kText);
  // A layout without Latin letters falls back to the key's place.
  EXPECT_EQ(pressCode(SDL_SCANCODE_F, 0x0430, kCtrl).code, 6);
}

// The game waits for 0xFF 0x58 and the line editor ignores 0x6B: no other key may give them.
TEST(PressCode, ShiftF5AndAltF4AreTheOnlyWaysToTheirCodes) {
  const std::uint16_t held[] = {kNone,          kShift,        kCtrl,        kAlt,
                                kShift | kCtrl, kShift | kAlt, kCtrl | kAlt, kShift | kCtrl | kAlt};
  for (int key = 0; key < SDL_NUM_SCANCODES; ++key) {
    const auto scancode = static_cast<SDL_Scancode>(key);
    for (const std::uint16_t modifiers : held) {
      for (const std::uint16_t lock : {kNone, kNum}) {
        const PressCode got = pressOf(scancode, modifiers | lock);
        if (got.kind != Kind::kExtended) continue;
        const bool shiftF5 = key == SDL_SCANCODE_F5 && modifiers == kShift;
        const bool altF4 = key == SDL_SCANCODE_F4 && (modifiers & kAlt) != 0;
        EXPECT_EQ(got.code == 0x58, shiftF5) << "scancode " << key << " " << modifiers;
        EXPECT_EQ(got.code == 0x6B, altF4) << "scancode " << key << " " << modifiers;
        // Extended codes come from byte tables: the bound that can fail is the highest code of
        // the PC BIOS scheme, 0xA6 (Alt+keypad Enter).
        EXPECT_GE(got.code, 1);
        EXPECT_LE(got.code, 0xA6) << "scancode " << key << " " << modifiers;
      }
    }
  }
}

TEST(CodePage437, ConvertsWhatItHasAndDropsTheRest) {
  struct Row {
    std::string utf8;
    std::string cp437;
  };
  const Row rows[] = {
      {"1", "1"},
      {"Ab ~", "Ab ~"},
      {"\xC3\xA9", "\x82"},                          // é
      {"\xC2\xA3\xC3\x9F\xC2\xBD", "\x9C\xE1\xAB"},  // £ ß ½
      {"\xE2\x96\x88", "\xDB"},                      // full block
      {"a\xE2\x82\xAC"
       "b",
       "ab"},                    // the euro sign is not in code page 437
      {"\xF0\x9F\x98\x80", ""},  // nor is an emoji
      {"x\xC3"
       "y",
       "xy"},  // a cut sequence loses only itself
      {"\xFF"
       "z",
       "z"},
  };
  for (const auto& row : rows) EXPECT_EQ(toCodePage437(row.utf8), row.cp437) << row.utf8;
}

}  // namespace
