// The SDL window's keyboard, buttons and focus (sdl_input.h).
#include "sdl_input.h"

#include <SDL_syswm.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "altgr.h"
#include "focus_click.h"
#include "key_stream.h"
#include "keymap.h"
#include "window_state.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#endif

namespace {

struct Keyboard {
  bool active = false;
  // Keys that fold onto one set-1 code (the two Ctrls) keep it down until both are up.
  std::array<bool, SDL_NUM_SCANCODES> held{};
  std::array<std::uint8_t, 128> holders{};
  // The text event after a press that decided its own code (Alt+letter) is not typed again.
  bool dropText = false;
  // Right Alt with a key that types text without it: AltGr where the layout has it. The press's
  // Alt code waits for the text event to tell which.
  bool deferred = false;
  PressCode deferredCode{PressCode::Kind::kNothing, 0};
  SDL_Keycode deferredSymbol = SDLK_UNKNOWN;
  PlainCharacters plain;  // what the key of the last X press types without AltGr
  KeyStream stream;       // the X key events and SDL's, in order
  FocusClick focusClick;  // the click that brings the window to the front
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
#endif
};
// The window thread's own keyboard and focus state, before any of it reaches the shared input.
Keyboard keyboard;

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

void setKey(SDL_Scancode key, bool down) {
  const int code = setOneScanCode(key);
  if (code == 0 || !keyboard.active || keyboard.held[key] == down) return;
  keyboard.held[key] = down;
  auto& holders = keyboard.holders[static_cast<std::size_t>(code)];
  holders = static_cast<std::uint8_t>(down ? holders + 1 : holders - 1);
  keyTableSet(code, holders > 0);
  inputCountAdd();
}

void queue(const PressCode& press) {
  if (press.kind == PressCode::Kind::kCharacter) keyBufferPut(press.code);
  if (press.kind == PressCode::Kind::kExtended) keyBufferPut(kExtended | press.code);
}

void flushDeferred() {
  if (std::exchange(keyboard.deferred, false)) queue(keyboard.deferredCode);
}

#if defined(SDL_VIDEO_DRIVER_X11)
// What the key types alone and with Shift, in the keyboard group of the press.
void readPlainCharacters(const XKeyEvent& press) {
  keyboard.plain = {};
  if (keyboard.display == nullptr) return;
  const auto code = static_cast<KeyCode>(press.keycode);
  const int group = static_cast<int>(press.state >> 13 & 3);
  const auto level = [&](int shift) {
    return keysymCharacter(
        static_cast<std::uint32_t>(XkbKeycodeToKeysym(keyboard.display, code, group, shift)));
  };
  keyboard.plain = {level(0), level(1)};
}
#endif

void holdPresses(const FocusClick::Held& held) {
  for (int bit = 0; bit < 3; ++bit) {
    if (held.pressed & 1 << bit) pointerWordHoldPress(bit, (held.released & 1 << bit) != 0);
  }
}

void release(const KeyStream::Key& key) {
  if (key.kind == KeyStream::Key::Kind::kRelease) setKey(key.key, false);
}

}  // namespace

void inputOpen(SDL_Window* window) {
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    keyboard.display = info.info.x11.display;
  }
#else
  (void)window;
#endif
}

void inputFocus(bool active, std::uint32_t ms) {
  if (keyboard.active && !active) {
    // The key table forgets; the modifiers stay as the keyboard has them, and the key state X
    // sends when the focus comes back tells which were let go meanwhile.
    sharedInputLoseFocus();
    keyboard.held.fill(false);
    keyboard.holders.fill(0);
    keyboard.focusClick.forget();
  }
  if (!keyboard.active && active) {
    holdPresses(keyboard.focusClick.activate(ms));
    keyboard.stream.focusArrived();
  }
  if (keyboard.active != active) inputCountAdd();
  keyboard.active = active;
}

bool inputActive() {
  return keyboard.active;
}

void inputSystemEvent(const SDL_SysWMEvent& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const SDL_SysWMmsg* msg = event.msg;
  if (msg == nullptr || msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = msg->msg.x11.event;
  if (x.type == KeyPress) {
    keyboard.stream.systemPress(x.xkey.keycode);
    readPlainCharacters(x.xkey);
  } else if (x.type == KeyRelease) {
    release(keyboard.stream.systemRelease(x.xkey.keycode));
  } else if (x.type == KeymapNotify) {
    std::array<std::uint8_t, 32> down{};
    std::memcpy(down.data(), x.xkeymap.key_vector, down.size());
    for (const KeyStream::Key& key : keyboard.stream.systemKeymap(down)) release(key);
  } else {
    keyboard.stream.systemOther();
  }
#else
  (void)event;
#endif
}

bool inputKey(const SDL_KeyboardEvent& event) {
  const KeyStream::Key key = keyboard.stream.sdlKey(
      event.keysym.scancode, event.state == SDL_PRESSED, event.repeat != 0, event.keysym.mod);
  if (key.kind == KeyStream::Key::Kind::kRelease) release(key);
  if (key.kind != KeyStream::Key::Kind::kPress) return false;
  // A key held when the window became active shows once it is pressed again, not by repeats.
  if (!key.repeat || keyboard.held[key.key]) setKey(key.key, true);

  flushDeferred();
  const PressCode press = pressCode(key.key, event.keysym.sym, key.modifiers);
  keyboard.dropText = press.kind != PressCode::Kind::kText;
  if ((key.modifiers & KMOD_RALT) != 0 && keyboard.dropText &&
      pressCode(key.key, event.keysym.sym, key.modifiers & ~KMOD_RALT).kind ==
          PressCode::Kind::kText) {
    keyboard.deferred = true;
    keyboard.deferredCode = press;
    keyboard.deferredSymbol = event.keysym.sym;
    keyboard.dropText = false;
  } else {
    queue(press);
  }
  return key.key == SDL_SCANCODE_RETURN && (key.modifiers & KMOD_ALT) != 0 && !key.repeat;
}

void inputText(const SDL_TextInputEvent& event) {
  if (std::exchange(keyboard.deferred, false)) {
    if (!typedWithAltGr(firstCharacter(event.text), keyboard.plain, keyboard.deferredSymbol)) {
      queue(keyboard.deferredCode);
      return;
    }
  } else if (std::exchange(keyboard.dropText, false)) {
    return;
  }
  for (const char c : toCodePage437(event.text)) keyBufferPut(static_cast<unsigned char>(c));
}

void inputButton(const SDL_MouseButtonEvent& event) {
  const int bit = buttonBit(event.button);
  const bool down = event.state == SDL_PRESSED;
  if (!keyboard.active) keyboard.focusClick.button(bit, down, event.timestamp);
  pointerWordSetButton(bit, down);
  inputCountAdd();
}

void inputEndOfBatch() {
  flushDeferred();
  keyboard.stream.endOfBatch();
}
