// The state the game thread shares with a window backend's thread, all in one place: three
// records in window_state.cpp, each with its one reset. Used by the services (screen, input, line
// editor), the SDL window, the fake window of the tests, benchmarks and soak, and the bench's
// memory-floor model.
//
// clang-format off
// | field       | written by                        | read by                  | kept apart by    |
// |-------------|-----------------------------------|--------------------------|------------------|
// | sharedInput | input from the window; reset: sharedInputReset (all but .count)                 |
// | .keys       | window: keys, focus loss          | game: keyDown            | an atomic byte   |
// | .pointer    | window: motion, buttons, wheel,   | game: readPointer        | one atomic word, |
// |             | focus; game: drops buttons off    |                          | compare-and-swap |
// |             | the area, consumes held presses   |                          |                  |
// | .buffer     | window: typed keys, close request | game: readKey, inputLine | .bufferLock      |
// | .count      | window: each input it publishes   | game: setPages           | atomic           |
// | sharedPages | the pages, palette, stamp and their lock; reset: openScreen                     |
// | .pixels     | game: screen services             | window: presenter        | .lock            |
// | .palette    | game: openScreen                  | window: presenter        | .lock            |
// | .stamp      | game: setPages, drawing on the    | window: presenter        | .lock            |
// |             | shown page                        |                          |                  |
// | requests    | the game's asks (Requests); reset: requestsReset (not .end, .windowRest)        |
// | .warp       | game: setPointer                  | window: carries it out   | one atomic word  |
// | .visibility | game: setPointer                  | window: carries it out   | atomic           |
// | .beeps      | game: beep                        | window: plays them       | .beepLock        |
// | .end        | game: the end, after .endStatus   | window: ends the process | atomic, release  |
// | .windowRest | window: before a long wait;       | game: wakes the window   | atomic           |
// |             | game: takes it to wake the window |                          |                  |
// clang-format on
//
// The game never waits on the window: pageLock is held by the presenter only for one copy of a
// page, and by the game only while it flips pages or draws on the page being shown.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "edition.h"
#include "key_table.h"

// --- Keys -----------------------------------------------------------------------------------

// Key-state table, by PC set-1 scan code 0 to kKeyTableSize - 1 (key_table.h).
void keyTableSet(int scanCode, bool down);
void keyTableClear();
// The entry for a scan code of the table.
std::int32_t keyState(int scanCode);

// Key buffer: a character 1-255 (code page 437), or an extended code e given as kExtended | e.
inline constexpr int kExtended = 0x100;
void keyBufferPut(int code);
bool keyBufferTake(int& code);

// --- Pointer --------------------------------------------------------------------------------

// `inside` means over the drawing area; x and y are drawing-area pixels then. Full screen
// clamps the position and passes inside = true while active.
void pointerWordSetPosition(bool active, bool inside, int x, int y);
// A release of a held press (see pointerWordHoldPress) waits until the game has read the press.
void pointerWordSetButton(int bit, bool down);
void pointerWordClearButtons();
void pointerWordTurnWheel(int steps);
// A press that came before the window counted as active: it reads as down until the game has
// seen it once, even when its release has already come.
void pointerWordHoldPress(int bit, bool released);

struct PointerReading {
  bool active;
  bool inside;
  int x;
  int y;
  int buttons;
  int held;  // presses kept until read
  std::int32_t wheel;
};
PointerReading pointerNow();
// A reading off the drawing area of the active window forgets the buttons, so one released
// outside does not stay pressed.
void clearButtonsIfOutside();
// The game has read the held presses: let their releases through.
void consumeHeldPresses();

// --- Focus ----------------------------------------------------------------------------------

// The window stopped being the active one: every key and button reads as up. Both backends
// call this, so losing focus means the same in the tests as in the programs.
void sharedInputLoseFocus();

// Back to a freshly opened window: all keys up, buffer empty, no buttons, wheel 0, window
// active, pointer outside (sharedInputReset), no requests (requestsReset).
void sharedInputReset();
void requestsReset();
void windowStateReset();

// Counts the input the window has published (motion, buttons, keys, focus), so the presenter
// can tell a frame that began after the latest input from one that did not.
void inputCountAdd();
std::uint64_t inputCount();

// --- Pages ----------------------------------------------------------------------------------

Pixel* pageBuffer(int page);
// The palette as 0xFFRRGGBB, for the palette edition's presenter.
std::uint32_t* paletteTable();

// Held by the presenter while it copies the visible page, by setPages, and by each drawing
// call on the shown page, so a picture never mixes two pages or half a drawing.
std::mutex& pageLock();

// What the presenter needs to know of the visible page; read and written under pageLock.
struct PageStamp {
  int visible = 0;
  bool flipping = false;             // the frame loop draws on the other page
  std::uint64_t changes = 0;         // counts flips and drawing on the visible page
  std::uint64_t frameInput[2] = {};  // inputCount() when each page's frame began
};
PageStamp& pageStamp();  // under pageLock
// The game thread's view: the page the window shows.
int visiblePage();
// The input count at the start of each page's frame, set when the frame loop hands it out.
void markFrameStart(int page);  // under pageLock

// --- Requests from the game -----------------------------------------------------------------

struct Requests {
  static constexpr std::uint64_t kWarpPending = std::uint64_t{1} << 32;
  std::atomic<std::uint64_t> warp{0};  // pending bit, y << 16, x: one word, never half read
  std::atomic<int> visibility{-1};     // 0 hide, 1 show, -1 nothing asked
  std::mutex beepLock;
  std::vector<std::pair<int, int>> beeps;  // hertz, milliseconds
  std::atomic<int> endStatus{0};
  std::atomic<bool> end{false};
  // The window rests until woken: set by the window before it looks at the page a last time,
  // taken by whoever changes the page or asks for something, who then wakes it. A hidden
  // window rests through page changes and wakes for requests only.
  static constexpr int kAwake = 0, kResting = 1, kRestingHidden = 2;
  std::atomic<int> windowRest{kAwake};
};
Requests& gameRequests();
