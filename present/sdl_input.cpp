// The SDL window's keyboard, buttons and focus (sdl_input.h).
#include "sdl_input.h"

#include <SDL_syswm.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "focus_click.h"
#include "keymap.h"
#include "window_state.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#endif

namespace {

// On X11, SDL's key events are not the keyboard's. It reconciles its key state with
// XQueryKeymap when the pointer enters or the focus arrives (a full-screen switch does both),
// and that query tells the state after the events still queued: in a burst of Alt+Enter a
// release of Alt comes before Return presses made with Alt down, which then type Enter. And it
// takes a release followed within 2 ms by a press of the same key for an auto-repeat, so a fast
// second press reads as a repeat. The X events, which SDL passes on just before its own, tell
// presses, releases and repeats in their order; the key state X sends after each enter and
// focus change is in that order too.
struct SystemKeys {
  bool seen = false;          // the X key events arrive: SDL's own key events only translate them
  bool pressPending = false;  // an X press whose SDL event comes next
  unsigned pendingKeycode = 0;
  bool pendingRepeat = false;
  std::array<bool, 256> down{};  // by X keycode, including keys held when the focus came
  std::array<SDL_Scancode, 256> scancode{};
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
#endif
};

struct Keyboard {
  bool active = false;
  // Keys that fold onto one set-1 code (the two Ctrls) keep it down until both are up.
  std::array<bool, SDL_NUM_SCANCODES> held{};
  std::array<std::uint8_t, 128> holders{};
  // Modifier keys as pressed in this window; keys held when it became active stay unseen.
  std::array<bool, SDL_NUM_SCANCODES> pressed{};
  // The text event after a press that decided its own code (Alt+letter) is not typed again.
  bool dropText = false;
  // Right Alt with a key that types text without it: AltGr where the layout has it. The press's
  // Alt code waits for the text event to tell which.
  bool deferred = false;
  PressCode deferredCode{PressCode::Kind::kNothing, 0};
  SDL_Keycode deferredSymbol = SDLK_UNKNOWN;
  char32_t plain[2] = {0, 0};  // what the key types without AltGr, where the system tells
};
Keyboard keyboard;
SystemKeys xkeys;
FocusClick focusClick;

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
  platformSetKey(code, holders > 0);
  platformCountInput();
}

std::uint16_t modifiersPressed(std::uint16_t locks) {
  constexpr std::pair<SDL_Scancode, std::uint16_t> kModifiers[] = {
      {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT}, {SDL_SCANCODE_RSHIFT, KMOD_RSHIFT},
      {SDL_SCANCODE_LCTRL, KMOD_LCTRL},   {SDL_SCANCODE_RCTRL, KMOD_RCTRL},
      {SDL_SCANCODE_LALT, KMOD_LALT},     {SDL_SCANCODE_RALT, KMOD_RALT},
      {SDL_SCANCODE_LGUI, KMOD_LGUI},     {SDL_SCANCODE_RGUI, KMOD_RGUI},
  };
  std::uint16_t modifiers = locks & (KMOD_NUM | KMOD_CAPS | KMOD_MODE);
  for (const auto& [key, bit] : kModifiers) {
    if (keyboard.pressed[key]) modifiers |= bit;
  }
  return modifiers;
}

// The X key with this keycode is up.
void release(unsigned keycode) {
  if (!std::exchange(xkeys.down[keycode], false)) return;
  const SDL_Scancode key = xkeys.scancode[keycode];
  keyboard.pressed[key] = false;
  setKey(key, false);
}

void queue(const PressCode& press) {
  if (press.kind == PressCode::Kind::kCharacter) platformQueueKey(press.code);
  if (press.kind == PressCode::Kind::kExtended) platformQueueKey(kExtended | press.code);
}

void flushDeferred() {
  if (std::exchange(keyboard.deferred, false)) queue(keyboard.deferredCode);
}

#if defined(SDL_VIDEO_DRIVER_X11)
// The character of an X keysym: Latin-1 keysyms are their code point, Unicode ones carry it.
char32_t keysymCharacter(KeySym symbol) {
  if ((symbol >= 0x20 && symbol <= 0x7E) || (symbol >= 0xA0 && symbol <= 0xFF)) {
    return static_cast<char32_t>(symbol);
  }
  if ((symbol & 0xFF000000) == 0x01000000) return static_cast<char32_t>(symbol & 0xFFFFFF);
  return 0;
}
#endif

// What the key of the pending X press types alone and with Shift, in the current group.
void readPlainCharacters(unsigned keycode, unsigned state) {
  keyboard.plain[0] = keyboard.plain[1] = 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (xkeys.display == nullptr) return;
  const auto code = static_cast<KeyCode>(keycode);
  const int group = static_cast<int>(state >> 13 & 3);
  keyboard.plain[0] = keysymCharacter(XkbKeycodeToKeysym(xkeys.display, code, group, 0));
  keyboard.plain[1] = keysymCharacter(XkbKeycodeToKeysym(xkeys.display, code, group, 1));
#else
  (void)keycode;
  (void)state;
#endif
}

// The first character of UTF-8 text; 0 when malformed.
char32_t firstCharacter(std::string_view utf8) {
  if (utf8.empty()) return 0;
  const auto lead = static_cast<unsigned char>(utf8[0]);
  const std::size_t n = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : 4;
  if (utf8.size() < n) return 0;
  char32_t c = n == 1 ? lead : lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) c = c << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  return c;
}

// Whether the deferred key typed `c` only because Right Alt was held.
bool typedWithAltGr(char32_t c) {
  if (keyboard.plain[0] != 0 || keyboard.plain[1] != 0) {
    return c != keyboard.plain[0] && c != keyboard.plain[1];
  }
  const auto symbol = static_cast<char32_t>(keyboard.deferredSymbol);
  const char32_t upper = symbol >= 'a' && symbol <= 'z' ? symbol - 'a' + 'A' : symbol;
  return c != symbol && c != upper;
}

}  // namespace

void inputOpen(SDL_Window* window) {
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    xkeys.display = info.info.x11.display;
  }
#else
  (void)window;
#endif
}

void inputFocus(bool active, std::uint32_t ms) {
  if (keyboard.active && !active) {
    // The key table forgets; the modifiers stay as the keyboard has them, and the key state X
    // sends with the focus's return tells which were let go meanwhile.
    platformLoseFocus();
    keyboard.held.fill(false);
    keyboard.holders.fill(0);
    focusClick.forget();
  }
  if (!keyboard.active && active) holdFocusClick(focusClick.activate(ms));
  if (keyboard.active != active) platformCountInput();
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
  xkeys.pressPending = false;
  if (x.type == KeyPress) {
    xkeys.seen = true;
    const unsigned keycode = x.xkey.keycode & 0xFF;
    // With detectable auto-repeat, which SDL asks for, a repeat is a press without a release.
    xkeys.pressPending = true;
    xkeys.pendingKeycode = keycode;
    xkeys.pendingRepeat = xkeys.down[keycode];
    xkeys.down[keycode] = true;
    readPlainCharacters(keycode, x.xkey.state);
  } else if (x.type == KeyRelease) {
    xkeys.seen = true;
    release(x.xkey.keycode & 0xFF);
  } else if (x.type == KeymapNotify) {
    // Keys let go where the window did not hear it are up; keys held from elsewhere are down,
    // so their repeats are not presses, but stay out of the key table.
    for (unsigned keycode = 8; keycode < 256; ++keycode) {
      const bool down = (x.xkeymap.key_vector[keycode >> 3] >> (keycode & 7) & 1) != 0;
      if (!down) release(keycode);
      xkeys.down[keycode] = down;
    }
  }
#else
  (void)event;
#endif
}

bool inputKey(const SDL_KeyboardEvent& event) {
  const SDL_Scancode key = event.keysym.scancode;
  if (key < 0 || key >= SDL_NUM_SCANCODES) return false;
  const bool down = event.state == SDL_PRESSED;
  bool repeat = event.repeat != 0;
  if (xkeys.seen) {
    // Releases come from the X events; an SDL press without one is SDL's guess, not a key.
    if (!down || !std::exchange(xkeys.pressPending, false)) return false;
    xkeys.scancode[xkeys.pendingKeycode] = key;
    repeat = xkeys.pendingRepeat;
  }
  if (!down) {
    keyboard.pressed[key] = false;
    setKey(key, false);
    return false;
  }
  // A key held when the window became active shows once it is pressed again, not by repeats.
  if (!repeat) keyboard.pressed[key] = true;
  if (!repeat || keyboard.held[key]) setKey(key, true);

  flushDeferred();
  const std::uint16_t modifiers =
      xkeys.seen ? modifiersPressed(event.keysym.mod) : event.keysym.mod;
  if (!xkeys.seen) readPlainCharacters(0, 0);
  const PressCode press = pressCode(key, event.keysym.sym, modifiers);
  keyboard.dropText = press.kind != PressCode::Kind::kText;
  if ((modifiers & KMOD_RALT) != 0 && keyboard.dropText &&
      pressCode(key, event.keysym.sym, modifiers & ~KMOD_RALT).kind == PressCode::Kind::kText) {
    keyboard.deferred = true;
    keyboard.deferredCode = press;
    keyboard.deferredSymbol = event.keysym.sym;
    keyboard.dropText = false;
  } else {
    queue(press);
  }
  return key == SDL_SCANCODE_RETURN && (modifiers & KMOD_ALT) != 0 && !repeat;
}

void inputText(const SDL_TextInputEvent& event) {
  if (std::exchange(keyboard.deferred, false)) {
    if (!typedWithAltGr(firstCharacter(event.text))) {
      queue(keyboard.deferredCode);
      return;
    }
  } else if (std::exchange(keyboard.dropText, false)) {
    return;
  }
  for (const char c : toCodePage437(event.text)) platformQueueKey(static_cast<unsigned char>(c));
}

void inputButton(const SDL_MouseButtonEvent& event) {
  const int bit = buttonBit(event.button);
  const bool down = event.state == SDL_PRESSED;
  if (!keyboard.active) focusClick.button(bit, down, event.timestamp);
  platformSetButton(bit, down);
  platformCountInput();
}

void inputEndOfBatch() {
  flushDeferred();
}
