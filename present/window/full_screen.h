// Alt+Enter's switch between full screen and a window: pure, so its rules are tested without a
// window. Used by window_sdl.cpp (the switch) and window_events.cpp (the presses).
//
// A compositor answers each request later, one by one, and SDL's flags follow every answer as
// it comes, even one to a request before the last. A press read against those flags can ask
// again for what is already on its way, and a switch is lost. So one request at a time: presses
// that come before its answer are counted, and carried out against the state it left.
#pragma once

#include <chrono>

namespace full_screen {

using Duration = std::chrono::nanoseconds;

// A request that has had no answer by then is taken as refused (a window manager may ignore
// it, or answer without changing the size), and the next press is carried out.
inline constexpr Duration kAnswerWait = std::chrono::seconds(1);

struct Switch {
  bool pending = false;  // presses not carried out yet, an odd number of them
  bool waiting = false;  // a request the window has not answered yet
  bool target = false;   // what that request asked for: full screen or not
  Duration askedAt{};
};

// Presses of Alt+Enter: two cancel out.
inline void press(Switch& s, int presses) {
  if (presses % 2 != 0) s.pending = !s.pending;
}

// The window's size has changed and it is full screen or not: the answer, once that is what
// was asked for.
inline void resized(Switch& s, bool full) {
  if (s.waiting && full == s.target) s.waiting = false;
}

struct Ask {
  bool now = false;   // make a request now
  bool full = false;  // for full screen, or for a window
};

// What to ask for at `now` of a window that is `full` screen or not: the other state, when
// presses are pending and no request is on its way.
inline Ask next(Switch& s, bool full, Duration now) {
  if (s.waiting && now - s.askedAt >= kAnswerWait) s.waiting = false;
  if (!s.pending || s.waiting) return {};
  s.pending = false;
  s.waiting = true;
  s.target = !full;
  s.askedAt = now;
  return {true, s.target};
}

// When the loop must look again although nothing happens: a pending press waits for an answer
// at most until then. Zero when nothing waits.
inline Duration lookAgainAt(const Switch& s) {
  return s.pending && s.waiting ? s.askedAt + kAnswerWait : Duration::zero();
}

}  // namespace full_screen
