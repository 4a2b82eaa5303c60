// The window's bookkeeping of its pictures (present_book.h).
#include "present_book.h"

#include <algorithm>

namespace present_book {

using std::chrono::microseconds;

bool sawInput(const Page& page, std::uint64_t input) {
  return !page.flipping || page.frameInput >= input;
}

Visible look(Hands& hands) {
  Visible v;
  v.input = hands.inputCount();
  v.page = hands.lookAtPage();
  return v;
}

bool hasNewPicture(const Book& book, const Visible& v) {
  return book.redraw || book.ahead.painted || v.page.changes != book.shownChanges;
}

pacing::Decision decide(const Book& book, const Visible& v, Duration now) {
  const pacing::Pace pace{book.lastPresent, book.presentCost, book.refresh, book.lastDue,
                          book.lastForInput};
  return pacing::decide(pace, book.redraw, v.input != book.shownInput, now);
}

void waitForFrameAfter(Book& book, Hands& hands, std::uint64_t input) {
  const Duration start = hands.now();
  const Duration limit =
      start + std::min<Duration>(kFrameWaitLimit, 2 * book.frameTime + microseconds(50));
  const std::uint64_t firstChanges = hands.lookAtPage().changes;
  for (;;) {
    const Page page = hands.lookAtPage();
    if (sawInput(page, input)) {
      if (page.changes > firstChanges + 1) {
        book.frameTime = (hands.now() - start) / static_cast<long>(page.changes - firstChanges);
      }
      return;
    }
    if (hands.now() >= limit) {
      // Frames longer than we thought: wait longer next time, up to the limit.
      book.frameTime = std::min<Duration>(kFrameWaitLimit, 2 * book.frameTime);
      return;
    }
    hands.yield();
  }
}

namespace {

// The page of a frame that saw `input`, taken and painted; false when the wait for that frame
// ran out and the page may not show the input yet.
bool paintPage(Book& book, Hands& hands, std::uint64_t input) {
  waitForFrameAfter(book, hands, input);
  const Page page = hands.takePage();
  book.shownChanges = page.changes;
  hands.paint(book.redraw);
  return sawInput(page, input);
}

}  // namespace

bool paintAhead(Book& book, Hands& hands) {
  // A redraw is never painted ahead (pacing::decide), so only the way of drawing is asked.
  if (book.ahead.painted || !hands.paintsAhead()) return false;
  const Duration start = hands.now();
  book.ahead.input = hands.inputCount();
  book.ahead.sawInput = paintPage(book, hands, book.ahead.input);
  book.ahead.painted = true;
  book.ahead.cost = hands.now() - start;
  return true;
}

void present(Book& book, Hands& hands, Duration due) {
  const std::uint64_t input = hands.inputCount();
  const Duration start = hands.now();
  // Input since the painting ahead, or a page painted ahead that did not see its input yet, is
  // painted over it; the send takes both.
  const bool ready =
      book.ahead.painted && book.ahead.sawInput && book.ahead.input == input && !book.redraw;
  const bool saw = ready || paintPage(book, hands, input);
  hands.send();
  // A picture painted ahead costs its painting too; one painted over costs only its own.
  const Duration cost = hands.now() - start + (ready ? book.ahead.cost : Duration::zero());
  book.presentCost = (3 * book.presentCost + cost) / 4;
  book.lastPresent = start;
  book.lastDue = std::min(due, start);
  // Input the page did not see yet is still new: the next picture comes after the gap, not at
  // the animation's pace.
  book.lastForInput = saw && input != book.shownInput;
  if (saw) book.shownInput = input;
  book.ahead = {};
  book.redraw = false;
}

}  // namespace present_book
