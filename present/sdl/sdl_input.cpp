// The SDL window's keyboard, buttons and focus (sdl_input.h).
#include "sdl_input.h"

#include <SDL_syswm.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "altgr.h"
#include "code_page.h"
#include "keymap.h"
#include "utf8.h"
#include "window_state.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#endif

namespace {

// Key events from X11 and SDL both pass through the record's KeyStream, and what it makes of them
// drives setKey for the key table and queue for the key buffer. A press leaves `deferred` or
// `dropText` behind for inputText, so a press has to be handled before its text event. Focus gates
// the key table through `active`, while button changes reach the shared mask either way.
// inputEndOfBatch closes each group of events and queues a code still waiting.
int buttonBit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

// Does nothing without focus, for a key with no code, or when `held` already agrees, so repeats
// cannot count a key twice. With both Ctrls on one code, `holders` goes 1, 2, 1, 0 and the table
// shows the code up only at 0.
void setKey(SdlKeyboard& k, SDL_Scancode key, bool down) {
  const int code = setOneScanCode(key);
  if (code == 0 || !k.active || k.held[key] == down) return;
  k.held[key] = down;
  auto& holders = k.holders[static_cast<std::size_t>(code)];
  holders = static_cast<std::uint8_t>(down ? holders + 1 : holders - 1);
  keyTableSet(code, holders > 0);
  inputCountAdd();
}

void queue(const PressCode& press) {
  if (press.kind == PressCode::Kind::kCharacter) keyBufferPut(press.code);
  if (press.kind == PressCode::Kind::kExtended) keyBufferPut(kExtended | press.code);
}

// The flag is cleared as it is read, so a waiting code is queued at most once.
void flushDeferred(SdlKeyboard& k) {
  if (std::exchange(k.deferred, false)) queue(k.deferredCode);
}

#if defined(SDL_VIDEO_DRIVER_X11)
// What the key types alone and with Shift, in the keyboard group of the press.
void readPlainCharacters(SdlKeyboard& k, const XKeyEvent& press) {
  k.plain = {};
  if (k.display == nullptr) return;
  const auto code = static_cast<KeyCode>(press.keycode);
  // X keeps the keyboard group in bits 13 and 14 of the state; the shift is done before the mask.
  const int group = static_cast<int>(press.state >> 13 & 3);
  const auto level = [&](int shift) {
    return keysymCharacter(
        static_cast<std::uint32_t>(XkbKeycodeToKeysym(k.display, code, group, shift)));
  };
  k.plain = {level(0), level(1)};
}
#endif

void holdPresses(const FocusClick::Held& held) {
  for (int bit = 0; bit < 3; ++bit) {
    // With pressed 5 and released 1, bit 0 is held as a finished click, bit 1 is skipped and bit 2
    // is held as still down.
    if (held.pressed & 1 << bit) pointerWordHoldPress(bit, (held.released & 1 << bit) != 0);
  }
}

void release(SdlKeyboard& k, const KeyStream::Key& key) {
  if (key.kind == KeyStream::Key::Kind::kRelease) setKey(k, key.key, false);
}

}  // namespace

void inputOpen(SdlKeyboard& k, SDL_Window* window) {
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL checks this version before it fills `info`, so it has to be set first.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    k.display = info.info.x11.display;
  }
#else
  (void)window;
#endif
}

void inputFocus(SdlKeyboard& k, bool active, std::uint32_t ms) {
  if (k.active && !active) {
    // The key table forgets; the modifiers stay as the keyboard has them, and the key state X
    // sends when the focus comes back tells which were let go meanwhile.
    sharedInputLoseFocus();
    // Both are cleared together: a count left over from a forgotten key would keep its code down
    // after the next press and release.
    k.held.fill(false);
    k.holders.fill(0);
    k.focusClick.forget();
  }
  if (!k.active && active) {
    // Clicks recorded while the window was inactive are handed on now that it has become active.
    holdPresses(k.focusClick.activate(ms));
    k.stream.focusArrived();
  }
  // Counts as input only when the state really changes; a repeated report of the same focus does
  // not.
  if (k.active != active) inputCountAdd();
  k.active = active;
}

void inputFocusLost(SdlKeyboard& k) {
  inputFocus(k, false);
  // inputFocus forgets the click only on a change from active to inactive, so a window that was
  // already inactive needs this call.
  k.focusClick.forget();
}

bool inputActive(const SdlKeyboard& k) {
  return k.active;
}

void inputSystemEvent(SdlKeyboard& k, const SDL_SysWMEvent& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const SDL_SysWMmsg* msg = event.msg;
  if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = msg->msg.x11.event;
  if (x.type == KeyPress) {
    // A press is only noted here and inputKey acts on it later; releases, by contrast, go to
    // setKey at once.
    k.stream.systemPress(x.xkey.keycode);
    readPlainCharacters(k, x.xkey);
  } else if (x.type == KeyRelease) {
    release(k, k.stream.systemRelease(x.xkey.keycode));
  } else if (x.type == KeymapNotify) {
    // The vector has 32 bytes, one bit for each of 256 key codes; keys the stream finds released
    // are let go.
    std::array<std::uint8_t, 32> down{};
    std::memcpy(down.data(), x.xkeymap.key_vector, down.size());
    for (const KeyStream::Key& key : k.stream.systemKeymap(down)) release(k, key);
  } else {
    k.stream.systemOther();
  }
#else
  (void)event;
#endif
}

bool inputKey(SdlKeyboard& k, const SDL_KeyboardEvent& event) {
  const KeyStream::Key key = k.stream.sdlKey(event.keysym.scancode, event.state == SDL_PRESSED,
                                             event.repeat != 0, event.keysym.mod);
  if (key.kind == KeyStream::Key::Kind::kRelease) release(k, key);
  if (key.kind != KeyStream::Key::Kind::kPress) return false;
  // A key held when the window became active shows once it is pressed again, not by repeats.
  if (!key.repeat || k.held[key.key]) setKey(k, key.key, true);

  // An earlier press still waiting goes in first, so the buffer keeps the order of the presses.
  flushDeferred(k);
  const PressCode press = pressCode(key.key, event.keysym.sym, key.modifiers);
  k.dropText = press.kind != PressCode::Kind::kText;
  // Holds the code back only if the same key without right Alt would type text. inputText then
  // chooses between this code and the typed character.
  if ((key.modifiers & KMOD_RALT) != 0 && k.dropText &&
      pressCode(key.key, event.keysym.sym, key.modifiers & ~KMOD_RALT).kind ==
          PressCode::Kind::kText) {
    k.deferred = true;
    k.deferredCode = press;
    k.deferredSymbol = event.keysym.sym;
    // `deferred` now decides about the text event; `dropText` left set would outlast it and could
    // swallow later text.
    k.dropText = false;
  } else {
    queue(press);
  }
  // Repeats are left out, so holding Alt+Enter asks for one switch only.
  return key.key == SDL_SCANCODE_RETURN && (key.modifiers & KMOD_ALT) != 0 && !key.repeat;
}

void inputText(SdlKeyboard& k, const SDL_TextInputEvent& event) {
  // If the text is not an AltGr character, the waiting Alt code is queued and the text dropped. If
  // it is, the code is discarded and the text typed below.
  if (std::exchange(k.deferred, false)) {
    if (!typedWithAltGr(utf8::firstCharacter(event.text), k.plain, k.deferredSymbol)) {
      queue(k.deferredCode);
      return;
    }
  } else if (std::exchange(k.dropText, false)) {
    return;
  }
  // The cast keeps codes from 128 up positive where char is signed: 0x82 goes in as 130, not -126.
  for (const char c : toCodePage437(event.text)) keyBufferPut(static_cast<unsigned char>(c));
}

void inputButton(SdlKeyboard& k, const SDL_MouseButtonEvent& event) {
  const int bit = buttonBit(event.button);
  const bool down = event.state == SDL_PRESSED;
  // Until the window is active the button is also recorded with its event time, for inputFocus to
  // judge when activation comes.
  if (!k.active) k.focusClick.button(bit, down, event.timestamp);
  pointerWordSetButton(bit, down);
  inputCountAdd();
}

void inputEndOfBatch(SdlKeyboard& k) {
  // Ends the wait for text: from here on inputText can no longer swap the Alt code for an AltGr
  // character.
  flushDeferred(k);
  k.stream.endOfBatch();
}
