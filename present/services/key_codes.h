// The key codes that cross files: scan codes of the key-state table and codes of the key
// buffer, both where a key has both. Used by the line editor, the level screens, the frame
// loop, the SDL window and the tests.
#pragma once

namespace key {

// A key by its set-1 scan code (keyDown) and the character it puts in the key buffer.
struct ScanAndCharacter {
  int scanCode;
  int character;
};

inline constexpr ScanAndCharacter kEscape{1, 27};
inline constexpr ScanAndCharacter kBackspace{14, 8};
inline constexpr ScanAndCharacter kTab{15, 9};
inline constexpr ScanAndCharacter kEnter{28, 13};
inline constexpr ScanAndCharacter kSpace{57, 32};
inline constexpr int kLineFeed = 10;  // Ctrl+Enter

// Extended codes: readKey gives 0xFF and the code.
inline constexpr int kHome = 0x47;
inline constexpr int kUp = 0x48;
inline constexpr int kLeft = 0x4B;
inline constexpr int kRight = 0x4D;
inline constexpr int kEnd = 0x4F;
inline constexpr int kDown = 0x50;
inline constexpr int kDelete = 0x53;
inline constexpr int kShiftF5 = 0x58;
// The window's close control, and Alt+F4.
inline constexpr int kCloseRequest = 0x6B;

}  // namespace key
