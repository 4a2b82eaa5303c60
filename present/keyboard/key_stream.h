// The keys as the keyboard pressed them, from the X key events and SDL's translations of them.
// Pure; fed by sdl_input.cpp, tested by tests/keyboard/key_stream_test.cpp.
//
// On X11, SDL's key events are not the keyboard's. It reconciles its key state with
// XQueryKeymap when the pointer enters or the focus arrives (a full-screen switch does both),
// and that query tells the state after the events still queued: in a burst of Alt+Enter a
// release of Alt comes before Return presses made with Alt down, which then type Enter. And it
// takes a release followed within 2 ms by a press of the same key for an auto-repeat, so a fast
// second press reads as a repeat. The X events, which SDL passes on just before its own, tell
// presses, releases and repeats in their order; so does the key state X sends after each enter
// and focus change. Where no X events come (another video driver), SDL's events are taken, but
// for the modifiers SDL says are pressed as the focus arrives: it finds them held (on Wayland
// in the keys the compositor sends with the focus) and re-sends them, as it does on X11.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <array>
#include <cstdint>
#include <vector>

class KeyStream {
 public:
  struct Key {
    enum class Kind { kNone, kPress, kRelease } kind = Kind::kNone;
    SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
    bool repeat = false;
    std::uint16_t modifiers = 0;  // SDL_Keymod bits held at a press
  };

  // The X events, as SDL passes them on.
  void systemPress(unsigned keycode);
  // The key released, or kNone when it was not down.
  Key systemRelease(unsigned keycode);
  // The key state X sends after an enter or a focus change: one bit per keycode. Keys let go
  // unheard are released; keys held from elsewhere count as down, so their repeats are not
  // presses, but they are not reported.
  std::vector<Key> systemKeymap(const std::array<std::uint8_t, 32>& down);
  // Any other X event: the SDL key event after it is not a translation of an X key event.
  void systemOther();

  // SDL's key event, with its repeat flag and modifier bits. `modifiers` lends only the lock
  // bits (NumLock, CapsLock) once X events come.
  Key sdlKey(SDL_Scancode key, bool down, bool repeat, std::uint16_t modifiers);

  // The window has just become active: until the end of the batch of events that told it,
  // SDL's presses of modifiers are the ones it re-sends, held from elsewhere.
  void focusArrived();
  void endOfBatch();

  // The modifier keys held, as SDL_Keymod bits without the locks.
  std::uint16_t modifiersHeld() const;

 private:
  Key releaseKeycode(unsigned keycode);

  bool seen_ = false;  // X events arrive: SDL's own key events only translate them
  bool pressPending_ = false;
  unsigned pendingKeycode_ = 0;
  bool pendingRepeat_ = false;
  std::array<bool, 256> down_{};  // by X keycode
  std::array<SDL_Scancode, 256> scancode_{};
  std::array<bool, SDL_NUM_SCANCODES> pressed_{};  // by scancode: pressed here, not let go
  // Without X events: modifiers held from elsewhere, which modify nothing until let go.
  bool focusArriving_ = false;
  std::uint16_t elsewhere_ = 0;
};
