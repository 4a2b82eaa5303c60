// The SDL window's state: one object, owned by the window's run (window_run.cpp) and handed to
// each of its steps by reference, and those steps by the file that holds them. The main
// thread's alone; the game thread reaches none of it.
#pragma once

#include <SDL.h>

#include <chrono>

#include "area.h"
#include "full_screen.h"
#include "present_book.h"
#include "sdl_input.h"
#include "sdl_present.h"

using WindowClock = std::chrono::steady_clock;

struct SdlWindow {
  SDL_Window* window = nullptr;
  Presenter presenter;
  present_book::Book book;  // the pictures: what is shown, when, at what cost
  SdlKeyboard keyboard;

  // The window's size in points, and its state as its flags tell it.
  int width = kAreaWidth;
  int height = kAreaHeight;
  bool fullScreen = false;
  bool hidden = false;  // or minimised
  full_screen::Switch fullScreenSwitch;
  pacing::Duration refreshReadAt{};  // when the display's refresh was last read

  // Focused as the X server has it, where no window manager tells SDL (x_focus.h).
  bool focusWithoutManager = false;
  Uint32 focusAskedAt = 0;  // SDL time of the last look at the X server's focus

  // The pointer in window points, as the last event told it, and the cursor.
  int pointerX = -1;
  int pointerY = -1;
  bool cursorHidden = false;  // the game asked to hide the pointer over the drawing area
  bool cursorShown = true;
};

// The window's clock, as the pacing counts it.
inline pacing::Duration windowNow() {
  return pacing::sinceEpoch(WindowClock::now());
}

// --- Opening it (window_open.cpp) ------------------------------------------------------------

// Opens the window titled `title`, its way of drawing and its input, and shows the first
// picture. False, after saying why on stderr, when there is no display or nothing to draw with.
bool windowOpenSdl(SdlWindow& w, const char* title);

// --- Its geometry and full screen (window_geometry.cpp) --------------------------------------

// Full screen, and hidden or minimised, as the window's flags tell them now; returns the flags.
Uint32 geometryReadFlags(SdlWindow& w);
// The window's size, its display's refresh and the presenter's fit, after any change of them.
void geometryMeasure(SdlWindow& w);
// After a move, a resize or a switch: measured again, the pointer asked for, the window redrawn.
void geometryChanged(SdlWindow& w);
// Carries out the next full-screen switch when one is due (full_screen.h).
void geometrySwitchFullScreen(SdlWindow& w);
// Reads the display's refresh again once a second: a mode change, or a move to another output,
// may come with no event SDL reports.
void geometryFollowRefresh(SdlWindow& w, pacing::Duration now);

// --- The pointer and the cursor (window_pointer.cpp) -----------------------------------------

// Publishes the pointer over the drawing area to the game (the shared pointer word), from the
// last window point an event told of, so a reading never costs a trip to the display server;
// and hides or shows the cursor.
void pointerPublish(SdlWindow& w);
// Asks the display server where the pointer is, after the window moved or changed size under
// it, and keeps that as the last window point.
void pointerAskPosition(SdlWindow& w);
// The game's warp, to drawing-area pixels x, y.
void pointerWarp(SdlWindow& w, int x, int y);

// --- The events (window_events.cpp) ----------------------------------------------------------

// Waits up to `wait` for events (in SDL, to its whole milliseconds and the rest slept; on
// Wayland on the display's socket, wayland_wait.h), and handles those that came as one batch:
// the closes and the full-screen switches of one wake-up are counted together.
void eventsTake(SdlWindow& w, WindowClock::duration wait);

// --- The game's requests (window_requests.cpp) -----------------------------------------------

void requestsCarryOut(SdlWindow& w);
bool requestsWaiting();

// --- The pictures (window_present.cpp) -------------------------------------------------------

// What the presenter would show now.
present_book::Visible pictureLook(SdlWindow& w);
// Puts the picture up (present_book::present); `due` as pacing::Decision::due.
void picturePresent(SdlWindow& w, pacing::Duration due);
// Paints the picture now for the send when it is due (present_book::paintAhead).
bool picturePaintAhead(SdlWindow& w);
