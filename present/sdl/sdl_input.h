// The SDL window's keyboard, buttons and focus, turned into the shared key table, key buffer
// and button mask (window_state.h). Called on the window's thread only, one event at a time,
// with the window's keyboard record (SdlWindow::keyboard).
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

#include "altgr.h"
#include "focus_click.h"
#include "key_stream.h"
#include "key_table.h"
#include "keymap.h"

struct _XDisplay;

// The window thread's own keyboard and focus state, before any of it reaches the shared input.
struct SdlKeyboard {
  bool active = false;
  // Keys that fold onto one set-1 code (the two Ctrls) keep it down until both are up.
  std::array<bool, SDL_NUM_SCANCODES> held{};
  std::array<std::uint8_t, kKeyTableSize> holders{};
  // The text event after a press that decided its own code (Alt+letter) is not typed again.
  bool dropText = false;
  // Right Alt with a key that types text without it: AltGr where the layout has it. The press's
  // Alt code waits for the text event to tell which.
  bool deferred = false;
  PressCode deferredCode{PressCode::Kind::kNothing, 0};
  SDL_Keycode deferredSymbol = SDLK_UNKNOWN;
  PlainCharacters plain;         // what the key of the last X press types without AltGr
  KeyStream stream;              // the X key events and SDL's, in order
  FocusClick focusClick;         // the click that brings the window to the front
  _XDisplay* display = nullptr;  // X11's, for the keymap
};

// Once the window exists: asks SDL for the system's own key events where it has them (X11).
void inputOpen(SdlKeyboard& k, SDL_Window* window);

// The window became the active one, or stopped being it, at SDL time `ms`.
void inputFocus(SdlKeyboard& k, bool active, std::uint32_t ms = SDL_GetTicks());
// The window system says the focus went elsewhere: also a click before it, while the window was
// not active yet, did not bring the window to the front.
void inputFocusLost(SdlKeyboard& k);
bool inputActive(const SdlKeyboard& k);

// A key press or release. Returns true for an Alt+Enter press, the full-screen switch.
bool inputKey(SdlKeyboard& k, const SDL_KeyboardEvent& event);
void inputText(SdlKeyboard& k, const SDL_TextInputEvent& event);
void inputButton(SdlKeyboard& k, const SDL_MouseButtonEvent& event);
// An event of the window system as it came, before SDL's translation.
void inputSystemEvent(SdlKeyboard& k, const SDL_SysWMEvent& event);

// After the events of one wake-up: codes that waited for a text event that did not come.
void inputEndOfBatch(SdlKeyboard& k);
