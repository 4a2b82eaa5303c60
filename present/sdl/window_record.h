// The SDL window's record, and the steps its files take in one another: the window and its
// geometry (window_sdl.cpp), the pointer and cursor (window_pointer.cpp), the events
// (window_events.cpp), the game's requests (window_requests.cpp) and the pictures
// (window_present.cpp). The main thread's alone; the game thread reaches none of it.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>

#include "full_screen.h"
#include "pacing.h"
#include "scaling.h"
#include "sdl_present.h"
#include "window_state.h"

using WindowClock = std::chrono::steady_clock;

struct SdlWindow {
  SDL_Window* window = nullptr;
  Presenter presenter;
  int windowWidth = kAreaWidth;
  int windowHeight = kAreaHeight;
  bool fullScreen = false;
  full_screen::Switch fullScreenSwitch;
  bool hidden = false;
  int pointerX = -1;  // window points
  int pointerY = -1;
  bool cursorHidden = false;  // the game asked to hide the pointer over the drawing area
  bool cursorShown = true;

  // Presenting: the page on screen, when it went up, what it cost.
  bool stale = true;  // the window must be drawn whatever the page holds
  std::uint64_t shownChanges = 0;
  std::uint64_t shownInput = 0;
  WindowClock::time_point lastPresent;
  WindowClock::time_point lastDue;  // when that picture was due, which keeps the display's beat
  bool lastForInput = false;        // that picture showed input (pacing::Pace)
  // A picture painted ahead of its time (pacing::Decision::paintAhead), waiting to be sent.
  struct Ahead {
    bool painted = false;
    std::uint64_t input = 0;  // the input it was painted for
    bool sawInput = false;    // its page came from a frame that saw that input
    WindowClock::duration cost{};
  } ahead;
  WindowClock::duration presentCost{};
  WindowClock::duration refreshPeriod{};  // zero where the display does not say
  WindowClock::duration frameTime = std::chrono::microseconds(100);
};
extern SdlWindow sdl;

// --- The window and its geometry (window_sdl.cpp) --------------------------------------------

// Full screen, and hidden or minimised, as the window's flags tell them now; returns the flags.
Uint32 readFlags();
// The window's size, its display's refresh and the presenter's fit, after any change of them.
void measure();
// After a move, a resize or a switch: measured again, the pointer asked for, the window redrawn.
void geometryChanged();
// Carries out the next full-screen switch when one is due (full_screen.h).
void switchFullScreen();
WindowClock::duration sinceEpoch(WindowClock::time_point t);

// --- The pointer and the cursor (window_pointer.cpp) -----------------------------------------

// The pointer over the drawing area, from the last window-relative position the window was
// told of, so a reading never costs a trip to the X server.
void refreshPointer();
// Asks where the pointer is, after the window moved or changed size under it.
void rereadPointer();
// The game's warp, to drawing-area pixels x, y.
void warpPointer(int x, int y);

// --- The game's requests (window_requests.cpp) -----------------------------------------------

void carryOutRequests();
bool requestWaiting();

// --- The pictures (window_present.cpp) -------------------------------------------------------

// What the presenter would show now.
struct Visible {
  PageStamp stamp;
  std::uint64_t input = 0;
};
Visible lookAtPage();
bool hasNewPicture(const Visible& v);
// Whether to present now, when the picture is due, and whether to paint it ahead.
pacing::Decision decidePresent(const Visible& v);
void present(WindowClock::time_point due);
// Paints the picture now for the send when it is due; once a picture, on the window surface.
bool paintAhead();
