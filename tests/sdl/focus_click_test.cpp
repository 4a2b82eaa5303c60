// The click that brings the window to the front (focus_click.h), as the SDL window's input
// (sdl_input.h) takes it: scripted button and focus events with their SDL times, read back
// through readPointer as the game reads them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "input.h"
#include "screen.h"
#include "sdl_input.h"
#include "window_state.h"

namespace {

struct Event {
  enum Kind { kDown, kUp, kActive, kInactive, kRead, kOff, kOn } kind;
  int bit = 0;           // kDown, kUp
  std::uint32_t ms = 0;  // kDown, kUp, kActive
  int buttons = 0;       // kRead: what the game must read; -1 with the pointer off the area
};

constexpr Event down(int bit, std::uint32_t ms) {
  return {Event::kDown, bit, ms, 0};
}
constexpr Event up(int bit, std::uint32_t ms) {
  return {Event::kUp, bit, ms, 0};
}
constexpr Event active(std::uint32_t ms) {
  return {Event::kActive, 0, ms, 0};
}
constexpr Event inactive() {
  return {Event::kInactive, 0, 0, 0};
}
constexpr Event reads(int buttons) {
  return {Event::kRead, 0, 0, buttons};
}
// The pointer leaves the drawing area for a bar or another window, and comes back.
constexpr Event off() {
  return {Event::kOff, 0, 0, 0};
}
constexpr Event on() {
  return {Event::kOn, 0, 0, 0};
}

struct Case {
  std::string what;
  std::vector<Event> events;
};

SDL_MouseButtonEvent buttonEvent(int bit, bool down, std::uint32_t ms) {
  static constexpr Uint8 kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
  SDL_MouseButtonEvent e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.timestamp = ms;
  e.button = kButtons[bit];
  e.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

// Plays the events through the SDL window's input, as its event loop hands them on. The
// pointer's place over the drawing area is published as the window does after each event.
void play(const Case& c) {
  windowStateReset();
  openScreen(640, 480, kDepth, 2, 0, 0);
  SdlKeyboard keyboard;
  bool over = true;
  const auto publish = [&] {
    const bool active = inputActive(keyboard);
    pointerWordSetPosition(active, active && over, 300, 200);
  };
  publish();
  int step = 0;
  for (const Event& e : c.events) {
    ++step;
    switch (e.kind) {
      case Event::kDown:
      case Event::kUp:
        inputButton(keyboard, buttonEvent(e.bit, e.kind == Event::kDown, e.ms));
        break;
      case Event::kActive:
        inputFocus(keyboard, true, e.ms);
        break;
      case Event::kInactive:
        inputFocusLost(keyboard);
        break;
      case Event::kRead: {
        std::int32_t x = 0, y = 0, wheel = 0, buttons = 0;
        readPointer(x, y, wheel, buttons);
        EXPECT_EQ(buttons, e.buttons) << c.what << ", step " << step;
        EXPECT_EQ(x, e.buttons < 0 ? -1 : 300) << c.what << ", step " << step;
        break;
      }
      case Event::kOff:
        over = false;
        break;
      case Event::kOn:
        over = true;
        break;
    }
    publish();
  }
}

TEST(FocusClick, APressJustBeforeActivationReadsOnceAsDown) {
  const Case cases[] = {
      {"click, active 150 ms after the press",
       {down(0, 1000), up(0, 1050), active(1150), reads(1), reads(0), reads(0)}},
      {"active 250 ms after the press",
       {down(0, 1000), up(0, 1060), active(1250), reads(1), reads(0)}},
      {"active 251 ms after the press", {down(0, 1000), up(0, 1060), active(1251), reads(0)}},
      {"the right button", {down(1, 5000), up(1, 5040), active(5200), reads(2), reads(0)}},
      {"the middle button, with the left",
       {down(2, 5000), down(0, 5010), up(0, 5020), up(2, 5030), active(5200), reads(5), reads(0)}},
      {"of two clicks the late one counts",
       {down(0, 1000), up(0, 1040), down(0, 1300), up(0, 1340), active(1500), reads(1), reads(0)}},
      {"an early click alone does not", {down(0, 1000), up(0, 1040), active(1300), reads(0)}},
      {"still held: down until let go",
       {down(0, 1000), active(1200), reads(1), reads(1), up(0, 1400), reads(0)}},
      {"let go after activation, before the game read",
       {down(0, 1000), active(1200), up(0, 1210), reads(1), reads(0)}},
      {"the window went inactive again first",
       {down(0, 1000), up(0, 1050), inactive(), active(1200), reads(0)}},
      {"across the wrap of SDL's millisecond count",
       {down(0, 0xFFFFFFA0u), up(0, 0xFFFFFFF0u), active(100), reads(1), reads(0)}},
      {"long ago, across the wrap",
       {down(0, 0xFFFFFF00u), up(0, 0xFFFFFF40u), active(100), reads(0)}},
      {"a press while active is an ordinary press",
       {active(900), down(0, 1000), reads(1), up(0, 1050), reads(0)}},
  };
  for (const Case& c : cases) play(c);
}

// A held press is the click that brought the window to the front, nothing more: a reading off
// the drawing area or the focus going forgets it with the other buttons, and a new press of
// the button is an ordinary one, down for as long as it is held.
TEST(FocusClick, AHeldPressGoesWithAReadingOffTheAreaTheFocusOrANewPress) {
  const Case cases[] = {
      {"read off the area, then a quick click on it",
       {down(0, 1000), up(0, 1050), active(1150), off(), reads(-1), on(), down(0, 1300),
        up(0, 1340), reads(0)}},
      {"still held, read off the area, let go on it",
       {down(0, 1000), active(1150), off(), reads(-1), on(), up(0, 1300), reads(0)}},
      {"let go, pressed again before the game read",
       {down(0, 1000), up(0, 1050), active(1150), down(0, 1200), reads(1), reads(1), up(0, 1300),
        reads(0)}},
      {"the window went inactive before the game read, then a quick click",
       {down(0, 1000), up(0, 1050), active(1150), inactive(), active(2000), down(0, 2100),
        up(0, 2140), reads(0)}},
      {"the right button let go, the left pressed",
       {down(1, 1000), up(1, 1050), active(1150), down(0, 1200), reads(3), reads(1), up(0, 1300),
        reads(0)}},
  };
  for (const Case& c : cases) play(c);
}

// Presses made while the window is active never wait for the game: one pressed and let go
// between two readings is not seen, as before.
TEST(FocusClick, OnlyActivationHoldsAPress) {
  play({"press and release while active", {active(900), down(0, 1000), up(0, 1040), reads(0)}});
  play({"activation without a press", {active(900), reads(0), down(1, 1000), reads(2)}});
}

}  // namespace
