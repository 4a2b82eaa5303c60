// The state a window backend shares with the input services: the key-state table, the key
// buffer, the pointer, and the pages and palette the window shows. The backend writes input
// here from its own thread; the services read it without waiting. Used by the backends only.
#pragma once

#include <cstdint>
#include <mutex>

#include "edition.h"

// Key-state table, by PC set-1 scan code 0-127.
void platformSetKey(int scanCode, bool down);
void platformClearKeys();

// Key buffer: a character 1-255 (code page 437), or an extended code e given as kExtended | e.
inline constexpr int kExtended = 0x100;
void platformQueueKey(int code);

// Pointer. `inside` means over the drawing area; x and y are drawing-area pixels then.
// Full screen clamps the position and passes inside = true while active.
void platformSetPointerPosition(bool active, bool inside, int x, int y);
void platformSetButton(int bit, bool down);
void platformClearButtons();
void platformTurnWheel(int steps);

// Reset everything to the state of a freshly opened window (all keys up, buffer empty, no
// buttons, wheel 0, window active, pointer outside).
void platformReset();

// Pages. The presenter holds pageLock() while it reads the visible page, and setPages takes it
// to change which page is visible, so the window never shows a page the game has moved on from.
std::mutex& pageLock();
int visiblePage();
const Pixel* pagePixels(int page);
// The palette as 0xFFRRGGBB, for the palette edition's presenter.
const std::uint32_t* paletteArgb();
