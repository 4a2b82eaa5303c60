// When the window puts up its next picture: pure, so its rules are tested without a window.
// Used by the window's bookkeeping (present_book.h) and its loop (window_run.cpp).
#pragma once

#include <algorithm>
#include <chrono>

namespace pacing {

using Duration = std::chrono::nanoseconds;

// Pictures come no closer than this, and leave at least as much time for events as they take.
inline constexpr Duration kMinimumGap = std::chrono::milliseconds(4);
// Where the display tells no refresh rate, a page that changes without input is shown at this
// pace; input is shown sooner.
inline constexpr Duration kIdlePeriod = std::chrono::microseconds(16667);

// The pacing's time: a reading of the window's clock, from the clock's epoch.
template <typename TimePoint>
Duration sinceEpoch(TimePoint t) {
  return std::chrono::duration_cast<Duration>(t.time_since_epoch());
}

struct Pace {
  Duration lastPresent{};  // when the last picture went up
  Duration cost{};         // what a picture costs, smoothed
  Duration refresh{};      // the display's refresh period; zero where it does not say
  // When the last picture was due (what nextPresent said for it), so a wake-up that comes late
  // does not move the beat. Ignored unless it lies within one refresh before lastPresent.
  Duration lastDue{};
  bool lastForInput = false;  // the last picture showed input; else it showed the page alone
};

// The whole number of refreshes between two pictures that keep to the beat: every beat, or
// every second (third ...) one when pictures cost more than half of one.
inline Duration beatPeriod(const Pace& pace, Duration gap) {
  return pace.refresh * ((gap + pace.refresh - Duration(1)) / pace.refresh);
}

// The time for the next picture, given what asks for it: the window must be drawn again (an
// expose or a resize), or input came since the last picture; both are shown as soon as the gap
// allows, on any display. A page that only animates keeps to the display's beat where it has
// one, else to the idle pace. A time already past means: present now, so the beat a late
// wake-up was meant for is never passed over; the beats after it keep their places.
inline Duration nextPresent(const Pace& pace, bool redraw, bool newInput) {
  const Duration gap = std::max(kMinimumGap, 2 * pace.cost);
  if (redraw || newInput) return pace.lastPresent + gap;
  if (pace.refresh > Duration::zero()) {
    const bool onTheBeat =
        pace.lastDue <= pace.lastPresent && pace.lastPresent - pace.lastDue < pace.refresh;
    return (onTheBeat ? pace.lastDue : pace.lastPresent) + beatPeriod(pace, gap);
  }
  return pace.lastPresent + std::max(gap, kIdlePeriod);
}

// What the window's loop does on waking at `now` with a new page to show: present it (and
// record `due` as the picture's lastDue), or wait until `due`. Input that must wait for the
// gap after a picture of the page alone is painted at once and sent when due, so the wait hides
// the painting, where the wait is longer than a picture's cost; input after a picture of input
// is painted when due, so a mouse that moves on and on costs one painting a picture.
struct Decision {
  bool present = false;
  Duration due{};
  bool paintAhead = false;
};
inline Decision decide(const Pace& pace, bool redraw, bool newInput, Duration now) {
  const Duration due = nextPresent(pace, redraw, newInput);
  const bool present = due <= now;
  // Only where the painting ends before the send is due, so the send keeps its time.
  const bool ahead =
      !present && newInput && !redraw && !pace.lastForInput && due - now >= pace.cost;
  return {present, due, ahead};
}

}  // namespace pacing
