// The keys as the keyboard pressed them (key_stream.h).
#include "key_stream.h"

#include <utility>

namespace {

// Merges X events and SDL's translations into one run of presses and releases. Until a system call
// sets seen_, which is never cleared, sdlKey alone reports both. After that a press takes two
// steps, systemPress and then sdlKey, which adds the scancode, while releases come from
// systemRelease and systemKeymap through releaseKeycode. down_ follows keycodes and pressed_
// follows scancodes, and modifiersHeld reads only the latter.
constexpr std::pair<SDL_Scancode, std::uint16_t> kModifierKeys[] = {
    {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT}, {SDL_SCANCODE_RSHIFT, KMOD_RSHIFT},
    {SDL_SCANCODE_LCTRL, KMOD_LCTRL},   {SDL_SCANCODE_RCTRL, KMOD_RCTRL},
    {SDL_SCANCODE_LALT, KMOD_LALT},     {SDL_SCANCODE_RALT, KMOD_RALT},
    {SDL_SCANCODE_LGUI, KMOD_LGUI},     {SDL_SCANCODE_RGUI, KMOD_RGUI},
};
constexpr std::uint16_t kLocks = KMOD_NUM | KMOD_CAPS | KMOD_MODE;

std::uint16_t modifierBit(SDL_Scancode key) {
  for (const auto& [modifier, bit] : kModifierKeys) {
    if (modifier == key) return bit;
  }
  return 0;
}

}  // namespace

void KeyStream::systemPress(unsigned keycode) {
  keycode &= 0xFF;
  seen_ = true;
  // With detectable auto-repeat, which SDL asks for, a repeat is a press without a release.
  pressPending_ = true;
  pendingKeycode_ = keycode;
  // Read before down_ is set below, or every press would count as a repeat.
  pendingRepeat_ = down_[keycode];
  down_[keycode] = true;
}

KeyStream::Key KeyStream::systemRelease(unsigned keycode) {
  seen_ = true;
  pressPending_ = false;
  return releaseKeycode(keycode & 0xFF);
}

std::vector<KeyStream::Key> KeyStream::systemKeymap(const std::array<std::uint8_t, 32>& down) {
  seen_ = true;
  pressPending_ = false;
  std::vector<Key> released;
  for (unsigned keycode = 8; keycode < 256; ++keycode) {
    // One bit per keycode, lowest first: keycode 38 is bit 6 of byte 4.
    const bool isDown = (down[keycode >> 3] >> (keycode & 7) & 1) != 0;
    if (!isDown) {
      if (const Key key = releaseKeycode(keycode); key.kind != Key::Kind::kNone) {
        released.push_back(key);
      }
    }
    down_[keycode] = isDown;
  }
  return released;
}

void KeyStream::systemOther() {
  seen_ = true;
  pressPending_ = false;
}

KeyStream::Key KeyStream::sdlKey(SDL_Scancode key, bool down, bool repeat,
                                 std::uint16_t modifiers) {
  if (key < 0 || key >= SDL_NUM_SCANCODES) return {};
  if (!seen_) {
    const std::uint16_t bit = modifierBit(key);
    if (down && focusArriving_ && bit != 0) {
      elsewhere_ |= bit;
      return {};
    }
    // For a key that is no modifier, bit is 0 and the mask leaves elsewhere_ as it was.
    if (!down) elsewhere_ &= static_cast<std::uint16_t>(~bit);
    return {down ? Key::Kind::kPress : Key::Kind::kRelease, key, repeat,
            static_cast<std::uint16_t>(modifiers & ~elsewhere_)};
  }
  // Releases come from the X events; an SDL press without one is SDL's guess, not a key.
  if (!down || !std::exchange(pressPending_, false)) return {};
  // An X release carries only a keycode, so releaseKeycode finds the scancode here.
  scancode_[pendingKeycode_] = key;
  // A repeat may belong to a key held from elsewhere, whose modifier must not start to count.
  if (!pendingRepeat_) pressed_[key] = true;
  return {Key::Kind::kPress, key, pendingRepeat_,
          static_cast<std::uint16_t>(modifiersHeld() | (modifiers & kLocks))};
}

void KeyStream::focusArrived() {
  focusArriving_ = true;
}

void KeyStream::endOfBatch() {
  focusArriving_ = false;
}

std::uint16_t KeyStream::modifiersHeld() const {
  std::uint16_t modifiers = 0;
  for (const auto& [key, bit] : kModifierKeys) {
    if (pressed_[key]) modifiers |= bit;
  }
  return modifiers;
}

KeyStream::Key KeyStream::releaseKeycode(unsigned keycode) {
  // Clearing the flag as it is read makes a second release of the same keycode give kNone.
  if (!std::exchange(down_[keycode], false)) return {};
  const SDL_Scancode key = scancode_[keycode];
  pressed_[key] = false;
  return {Key::Kind::kRelease, key, false, 0};
}
