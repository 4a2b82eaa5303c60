// The SDL window's keyboard, buttons and focus, turned into the shared key table, key buffer
// and button mask (window_state.h). Called on the window's thread only, one event at a time.
#pragma once

#include <SDL.h>

#include <cstdint>

// Once the window exists: asks SDL for the system's own key events where it has them (X11).
void inputOpen(SDL_Window* window);

// The window became the active one, or stopped being it, at SDL time `ms`.
void inputFocus(bool active, std::uint32_t ms = SDL_GetTicks());
bool inputActive();

// A key press or release. Returns true for an Alt+Enter press, the full-screen switch.
bool inputKey(const SDL_KeyboardEvent& event);
void inputText(const SDL_TextInputEvent& event);
void inputButton(const SDL_MouseButtonEvent& event);
// An event of the window system as it came, before SDL's translation.
void inputSystemEvent(const SDL_SysWMEvent& event);

// After the events of one wake-up: codes that waited for a text event that did not come.
void inputEndOfBatch();
