// The SDL window's keyboard, buttons and focus, turned into the shared key table, key buffer
// and button mask (window_state.h). Called on the window's thread only, one event at a time.
#pragma once

#include <SDL.h>

// The window became the active one, or stopped being it.
void inputFocus(bool active);
bool inputActive();

// A key press or release. Returns true for an Alt+Enter press, the full-screen switch.
bool inputKey(const SDL_KeyboardEvent& event);
void inputText(const SDL_TextInputEvent& event);
void inputButton(const SDL_MouseButtonEvent& event);

// After the events of one wake-up: codes that waited for a text event that did not come.
void inputEndOfBatch();
