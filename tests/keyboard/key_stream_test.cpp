// The keys as the keyboard pressed them (key_stream.h): scripted X key events with SDL's
// translations, as SDL 2.26 delivers them on X11, including its guesses and wrong repeat flags.
#include "key_stream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

namespace {

using Kind = KeyStream::Key::Kind;

// X keycodes of the evdev keymap.
constexpr unsigned kAltKey = 64, kReturnKey = 36, kAKey = 38, kShiftKey = 50, kRightAltKey = 108,
                   kCtrlKey = 37;

std::array<std::uint8_t, 32> keymap(std::initializer_list<unsigned> down) {
  std::array<std::uint8_t, 32> vector{};
  for (const unsigned keycode : down) vector[keycode >> 3] |= 1 << (keycode & 7);
  return vector;
}

// An X press and SDL's event for it, with the repeat flag and modifiers SDL gave.
KeyStream::Key press(KeyStream& keys, unsigned keycode, SDL_Scancode key, bool sdlRepeat = false,
                     std::uint16_t sdlModifiers = 0) {
  keys.systemPress(keycode);
  return keys.sdlKey(key, true, sdlRepeat, sdlModifiers);
}

TEST(KeyStream, ABurstOfAltEnterReadsAsAltEnterEveryTime) {
  // As logged under openbox: SDL took each release and the next press for an auto-repeat, and
  // after the pointer entered the full-screen window it released Alt from XQueryKeymap while
  // the queued Return presses were made with Alt down.
  KeyStream keys;
  int altEnters = 0;
  for (int i = 0; i < 50; ++i) {
    const bool sdlRepeats = i > 0;
    press(keys, kAltKey, SDL_SCANCODE_LALT, sdlRepeats, KMOD_LALT);
    if (i % 7 == 3) {
      keys.systemOther();  // EnterNotify
      keys.systemKeymap(keymap({kAltKey}));
      EXPECT_EQ(keys.sdlKey(SDL_SCANCODE_LALT, false, false, 0).kind, Kind::kNone);
    }
    const KeyStream::Key enter =
        press(keys, kReturnKey, SDL_SCANCODE_RETURN, sdlRepeats && i % 7 != 3,
              i % 7 == 3 ? KMOD_NONE : KMOD_LALT);
    ASSERT_EQ(enter.kind, Kind::kPress) << i;
    EXPECT_FALSE(enter.repeat) << i;
    EXPECT_EQ(enter.modifiers, KMOD_LALT) << i;
    altEnters += !enter.repeat && (enter.modifiers & KMOD_ALT) != 0;
    EXPECT_EQ(keys.systemRelease(kAltKey).key, SDL_SCANCODE_LALT);
    EXPECT_EQ(keys.systemRelease(kReturnKey).key, SDL_SCANCODE_RETURN);
  }
  EXPECT_EQ(altEnters, 50);
  EXPECT_EQ(keys.modifiersHeld(), 0);
}

TEST(KeyStream, TheKeyStateSentWithAnEnterOrTheFocusReleasesKeysLetGoUnheard) {
  KeyStream keys;
  press(keys, kAltKey, SDL_SCANCODE_LALT);
  press(keys, kShiftKey, SDL_SCANCODE_LSHIFT);
  EXPECT_EQ(keys.modifiersHeld(), KMOD_LALT | KMOD_LSHIFT);
  // Alt let go while the window manager held the keyboard.
  const auto released = keys.systemKeymap(keymap({kShiftKey}));
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0].kind, Kind::kRelease);
  EXPECT_EQ(released[0].key, SDL_SCANCODE_LALT);
  EXPECT_EQ(press(keys, kReturnKey, SDL_SCANCODE_RETURN, false, KMOD_LALT).modifiers, KMOD_LSHIFT);
  EXPECT_EQ(keys.systemRelease(kAltKey).kind, Kind::kNone) << "released once only";
}

TEST(KeyStream, KeysHeldFromElsewhereAreNotPressesUntilPressedAgain) {
  KeyStream keys;
  // The focus arrives with A and Alt held; SDL re-sends Alt as pressed.
  keys.systemKeymap(keymap({kAKey, kAltKey}));
  EXPECT_EQ(keys.sdlKey(SDL_SCANCODE_LALT, true, false, KMOD_LALT).kind, Kind::kNone);
  EXPECT_EQ(keys.modifiersHeld(), 0);
  // A's auto-repeat reaches the window: SDL calls it a first press.
  const KeyStream::Key repeat = press(keys, kAKey, SDL_SCANCODE_A, false, KMOD_LALT);
  EXPECT_EQ(repeat.kind, Kind::kPress);
  EXPECT_TRUE(repeat.repeat);
  EXPECT_EQ(repeat.modifiers, 0) << "Alt held from elsewhere modifies nothing";
  EXPECT_EQ(keys.systemRelease(kAKey).key, SDL_SCANCODE_A);
  EXPECT_FALSE(press(keys, kAKey, SDL_SCANCODE_A).repeat);
  keys.systemRelease(kAltKey);
  EXPECT_EQ(press(keys, kAltKey, SDL_SCANCODE_LALT).modifiers, KMOD_LALT);
}

TEST(KeyStream, AModifierHeldFromElsewhereModifiesNothingEvenWhenItRepeats) {
  KeyStream keys;
  // The focus arrives with Ctrl held, and the layout lets Ctrl repeat: its repeats are not
  // presses of it, so Ctrl held from another window never makes A a Ctrl+A.
  keys.systemKeymap(keymap({kCtrlKey}));
  for (int i = 0; i < 3; ++i) {
    const KeyStream::Key repeat = press(keys, kCtrlKey, SDL_SCANCODE_LCTRL, i > 0, KMOD_LCTRL);
    EXPECT_EQ(repeat.kind, Kind::kPress) << i;
    EXPECT_TRUE(repeat.repeat) << i;
  }
  EXPECT_EQ(keys.modifiersHeld(), 0);
  EXPECT_EQ(press(keys, kAKey, SDL_SCANCODE_A, false, KMOD_LCTRL).modifiers, 0);
  // Let go and pressed here, it counts.
  EXPECT_EQ(keys.systemRelease(kCtrlKey).key, SDL_SCANCODE_LCTRL);
  EXPECT_FALSE(press(keys, kCtrlKey, SDL_SCANCODE_LCTRL, false, KMOD_LCTRL).repeat);
  EXPECT_EQ(press(keys, kAKey, SDL_SCANCODE_A, true, KMOD_LCTRL).modifiers, KMOD_LCTRL);
}

TEST(KeyStream, EachXPressIsOnePressHoweverManySdlEventsFollowIt) {
  // SDL's own key events (its guesses from the key state) may come right after its
  // translation of an X press, with no X event between: only the translation is a key.
  KeyStream keys;
  EXPECT_EQ(press(keys, kAKey, SDL_SCANCODE_A).kind, Kind::kPress);
  EXPECT_EQ(keys.sdlKey(SDL_SCANCODE_LCTRL, true, false, KMOD_LCTRL).kind, Kind::kNone);
  EXPECT_EQ(keys.sdlKey(SDL_SCANCODE_A, true, true, 0).kind, Kind::kNone);
  EXPECT_EQ(keys.modifiersHeld(), 0) << "Ctrl was never pressed";
  const KeyStream::Key a = keys.systemRelease(kAKey);
  EXPECT_EQ(a.kind, Kind::kRelease);
  EXPECT_EQ(a.key, SDL_SCANCODE_A) << "the X key A is still SDL's A";
}

TEST(KeyStream, SdlsEventAfterAnotherXEventIsItsOwnAndItsReleasesNeverCount) {
  // An X press that SDL did not translate at once: any X event after it means the next SDL
  // press is one of SDL's own.
  const std::function<void(KeyStream&)> between[] = {
      [](KeyStream& keys) { keys.systemRelease(kAKey); },
      [](KeyStream& keys) { keys.systemKeymap(keymap({kAKey})); },
      [](KeyStream& keys) { keys.systemOther(); },
  };
  int step = 0;
  for (const auto& event : between) {
    ++step;
    KeyStream keys;
    keys.systemPress(kAKey);
    event(keys);
    EXPECT_EQ(keys.sdlKey(SDL_SCANCODE_LCTRL, true, false, KMOD_LCTRL).kind, Kind::kNone) << step;
    EXPECT_EQ(keys.modifiersHeld(), 0) << step;
  }
  // SDL's own release between an X press and its translation takes nothing from it.
  KeyStream keys;
  keys.systemPress(kShiftKey);
  EXPECT_EQ(keys.sdlKey(SDL_SCANCODE_LCTRL, false, false, 0).kind, Kind::kNone);
  const KeyStream::Key shift = keys.sdlKey(SDL_SCANCODE_LSHIFT, true, false, KMOD_LSHIFT);
  EXPECT_EQ(shift.kind, Kind::kPress);
  EXPECT_EQ(shift.key, SDL_SCANCODE_LSHIFT);
  EXPECT_EQ(keys.modifiersHeld(), KMOD_LSHIFT);
}

TEST(KeyStream, FromTheFirstXEventOnSdlsOwnEventsAreNoKeys) {
  // The window's first X event may be the focus arriving or a release of a key held as it
  // opened; SDL's events after it, its guesses from the key state, are no keys.
  KeyStream focused;
  focused.systemOther();
  EXPECT_EQ(focused.sdlKey(SDL_SCANCODE_LCTRL, true, false, KMOD_LCTRL).kind, Kind::kNone);
  EXPECT_EQ(focused.modifiersHeld(), 0);
  KeyStream released;
  EXPECT_EQ(released.systemRelease(kAKey).kind, Kind::kNone) << "A was not down here";
  EXPECT_EQ(released.sdlKey(SDL_SCANCODE_A, false, false, 0).kind, Kind::kNone);
  EXPECT_EQ(released.sdlKey(SDL_SCANCODE_LCTRL, true, false, KMOD_LCTRL).kind, Kind::kNone);
}

TEST(KeyStream, TheLowestAndHighestKeycodesAreKeysLikeAnyOther) {
  for (const unsigned keycode : {8u, 255u}) {
    KeyStream keys;
    EXPECT_EQ(press(keys, keycode, SDL_SCANCODE_F13).kind, Kind::kPress) << keycode;
    const auto released = keys.systemKeymap(keymap({}));
    ASSERT_EQ(released.size(), 1u) << keycode;
    EXPECT_EQ(released[0].key, SDL_SCANCODE_F13) << keycode;
  }
}

TEST(KeyStream, EachModifierKeyHeldGivesItsOwnBit) {
  struct Modifier {
    unsigned keycode;
    SDL_Scancode key;
    std::uint16_t bit;
  };
  const Modifier modifiers[] = {
      {kShiftKey, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT}, {62, SDL_SCANCODE_RSHIFT, KMOD_RSHIFT},
      {kCtrlKey, SDL_SCANCODE_LCTRL, KMOD_LCTRL},    {105, SDL_SCANCODE_RCTRL, KMOD_RCTRL},
      {kAltKey, SDL_SCANCODE_LALT, KMOD_LALT},       {kRightAltKey, SDL_SCANCODE_RALT, KMOD_RALT},
      {133, SDL_SCANCODE_LGUI, KMOD_LGUI},           {134, SDL_SCANCODE_RGUI, KMOD_RGUI},
  };
  KeyStream keys;
  for (const Modifier& m : modifiers) {
    press(keys, m.keycode, m.key);
    EXPECT_EQ(keys.modifiersHeld(), m.bit) << m.keycode;
    EXPECT_EQ(press(keys, kAKey, SDL_SCANCODE_A).modifiers, m.bit) << m.keycode;
    keys.systemRelease(kAKey);
    keys.systemRelease(m.keycode);
    EXPECT_EQ(keys.modifiersHeld(), 0) << m.keycode;
  }
}

TEST(KeyStream, EveryLockComesFromSdl) {
  for (const std::uint16_t lock : {KMOD_NUM, KMOD_CAPS, KMOD_MODE}) {
    KeyStream keys;
    const std::uint16_t sdlSays = lock | KMOD_LSHIFT | KMOD_RALT;
    EXPECT_EQ(press(keys, kAKey, SDL_SCANCODE_A, false, sdlSays).modifiers, lock) << lock;
  }
}

TEST(KeyStream, RepeatsArePressesWithoutARelease) {
  KeyStream keys;
  EXPECT_FALSE(press(keys, kAKey, SDL_SCANCODE_A).repeat);
  EXPECT_TRUE(press(keys, kAKey, SDL_SCANCODE_A, true).repeat);
  EXPECT_TRUE(press(keys, kAKey, SDL_SCANCODE_A, false).repeat);
  keys.systemRelease(kAKey);
  // SDL saw no release: the X events did.
  EXPECT_FALSE(press(keys, kAKey, SDL_SCANCODE_A, true).repeat);
}

TEST(KeyStream, SdlKeyEventsWithoutAnXKeyEventAreIgnored) {
  KeyStream keys;
  press(keys, kRightAltKey, SDL_SCANCODE_RALT);
  keys.systemRelease(kRightAltKey);
  // After a focus change SDL sends presses and releases of its own, and after a release it
  // sends its own release too; none is a key.
  keys.systemOther();
  EXPECT_EQ(keys.sdlKey(SDL_SCANCODE_LCTRL, true, false, KMOD_LCTRL).kind, Kind::kNone);
  EXPECT_EQ(keys.sdlKey(SDL_SCANCODE_RALT, false, false, 0).kind, Kind::kNone);
  keys.systemPress(kAKey);
  keys.systemOther();
  EXPECT_EQ(keys.sdlKey(SDL_SCANCODE_A, true, false, 0).kind, Kind::kNone)
      << "only the SDL event right after an X press translates it";
  EXPECT_EQ(keys.modifiersHeld(), 0);
}

TEST(KeyStream, LocksComeFromSdlAndEverythingElseFromTheKeys) {
  KeyStream keys;
  const KeyStream::Key key =
      press(keys, kAKey, SDL_SCANCODE_A, false, KMOD_NUM | KMOD_CAPS | KMOD_LALT | KMOD_RCTRL);
  EXPECT_EQ(key.modifiers, KMOD_NUM | KMOD_CAPS);
}

TEST(KeyStream, WithoutXEventsSdlsEventsAreTakenAsTheyCome) {
  KeyStream keys;
  const KeyStream::Key down = keys.sdlKey(SDL_SCANCODE_RETURN, true, true, KMOD_RALT);
  EXPECT_EQ(down.kind, Kind::kPress);
  EXPECT_TRUE(down.repeat);
  EXPECT_EQ(down.modifiers, KMOD_RALT);
  const KeyStream::Key up = keys.sdlKey(SDL_SCANCODE_RETURN, false, false, 0);
  EXPECT_EQ(up.kind, Kind::kRelease);
  EXPECT_EQ(up.key, SDL_SCANCODE_RETURN);
}

TEST(KeyStream, WithoutXEventsModifiersSdlResendsAsTheFocusArrivesAreHeldFromElsewhere) {
  // As SDL 2.26 delivers them on Wayland: Alt and Shift held in another window come as presses
  // in the batch of the focus event; keys other than modifiers do not come at all.
  KeyStream keys;
  keys.focusArrived();
  EXPECT_EQ(keys.sdlKey(SDL_SCANCODE_LALT, true, false, KMOD_LALT).kind, Kind::kNone);
  EXPECT_EQ(keys.sdlKey(SDL_SCANCODE_RSHIFT, true, false, KMOD_LALT | KMOD_RSHIFT).kind,
            Kind::kNone);
  const KeyStream::Key letter = keys.sdlKey(SDL_SCANCODE_A, true, false, KMOD_LALT | KMOD_RSHIFT);
  EXPECT_EQ(letter.kind, Kind::kPress) << "a key pressed here in that batch is a press";
  EXPECT_EQ(letter.modifiers, 0);
  keys.endOfBatch();
  const KeyStream::Key enter = keys.sdlKey(SDL_SCANCODE_RETURN, true, false, KMOD_LALT | KMOD_CAPS);
  EXPECT_EQ(enter.kind, Kind::kPress);
  EXPECT_EQ(enter.modifiers, KMOD_CAPS) << "Alt held from elsewhere modifies nothing";
  const KeyStream::Key altUp = keys.sdlKey(SDL_SCANCODE_LALT, false, false, KMOD_RSHIFT);
  EXPECT_EQ(altUp.kind, Kind::kRelease);
  EXPECT_EQ(altUp.key, SDL_SCANCODE_LALT);
  // Pressed again here, after the batch: a press with its modifier, while Shift still is not.
  const KeyStream::Key alt = keys.sdlKey(SDL_SCANCODE_LALT, true, false, KMOD_LALT | KMOD_RSHIFT);
  EXPECT_EQ(alt.kind, Kind::kPress);
  EXPECT_EQ(alt.modifiers, KMOD_LALT);
  keys.sdlKey(SDL_SCANCODE_RSHIFT, false, false, KMOD_LALT);
  EXPECT_EQ(keys.sdlKey(SDL_SCANCODE_RSHIFT, true, false, KMOD_LALT | KMOD_RSHIFT).modifiers,
            KMOD_LALT | KMOD_RSHIFT);
}

TEST(KeyStream, WithXEventsTheFocusChangesNothingOfTheXEventsOrder) {
  KeyStream keys;
  keys.focusArrived();
  const KeyStream::Key alt = press(keys, kAltKey, SDL_SCANCODE_LALT, false, KMOD_LALT);
  EXPECT_EQ(alt.kind, Kind::kPress) << "an X press in the focus's batch is a press";
  EXPECT_EQ(alt.modifiers, KMOD_LALT);
}

}  // namespace
