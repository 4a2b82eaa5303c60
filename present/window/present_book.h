// The window's bookkeeping of its pictures: what is on screen and which input it showed, when it
// went up and what it cost, the picture painted ahead of its time, and the wait for a frame that
// saw the latest input. Pure: the clock, the page and the presenter are handed in (Hands), so
// the SDL window (window_present.cpp) and the tests run the same steps.
#pragma once

#include <chrono>
#include <cstdint>

#include "pacing.h"

namespace present_book {

using Duration = pacing::Duration;

// The longest wait for a frame that saw the latest input.
inline constexpr Duration kFrameWaitLimit = std::chrono::milliseconds(8);

// The visible page as the presenter sees it.
struct Page {
  std::uint64_t changes = 0;     // counts its flips and the drawing on it
  bool flipping = false;         // the frame loop draws on the other page
  std::uint64_t frameInput = 0;  // the input count when its frame began
};

// Whether the page came from a frame that began after `input`, or is drawn on as it is shown
// and so sees everything.
bool sawInput(const Page& page, std::uint64_t input);

// What the bookkeeping asks of the window.
class Hands {
 public:
  virtual Duration now() = 0;  // the window's clock, from its epoch
  virtual std::uint64_t inputCount() = 0;
  virtual Page lookAtPage() = 0;  // under the page lock
  // Takes the page for the presenter under the page lock, so one picture is one page.
  virtual Page takePage() = 0;
  virtual void paint(bool redraw) = 0;
  virtual void send() = 0;
  // Whether painting before the send saves the send its time (the window surface: yes).
  virtual bool paintsAhead() = 0;
  virtual void yield() = 0;  // while it waits for a frame

 protected:
  ~Hands() = default;
};

// A picture painted ahead of its time (pacing::Decision::paintAhead), waiting to be sent.
struct Ahead {
  bool painted = false;
  std::uint64_t input = 0;  // the input it was painted for
  bool sawInput = false;    // its page came from a frame that saw that input
  Duration cost{};
};

struct Book {
  bool redraw = true;  // the window must be drawn whatever the page holds
  std::uint64_t shownChanges = 0;
  std::uint64_t shownInput = 0;
  Duration lastPresent{};
  Duration lastDue{};         // when that picture was due, which keeps the display's beat
  bool lastForInput = false;  // that picture showed input (pacing::Pace)
  Ahead ahead;
  Duration presentCost{};
  Duration refresh{};                                   // zero where the display does not say
  Duration frameTime = std::chrono::microseconds(100);  // the frame wait's guess
};

// What the presenter would show now.
struct Visible {
  Page page;
  std::uint64_t input = 0;
};
Visible look(Hands& hands);

bool hasNewPicture(const Book& book, const Visible& v);

// Whether to present at `now`, when the picture is due, and whether to paint it ahead.
pacing::Decision decide(const Book& book, const Visible& v, Duration now);

// In the frame loop the picture should come from a frame that began after `input`; the frame
// running now may not have seen it. Waits at most about one frame, and learns the frame time.
void waitForFrameAfter(Book& book, Hands& hands, std::uint64_t input);

// Paints the picture now for the send when it is due; once a picture, where painting ahead
// pays. False where it did not paint.
bool paintAhead(Book& book, Hands& hands);

// Puts the picture up: painted now unless the one painted ahead still shows the latest input,
// then sent. `due` is when it was due (pacing::Decision::due).
void present(Book& book, Hands& hands, Duration due);

}  // namespace present_book
