// When the SDL window puts up its next picture: pure, so its rules are tested without a window.
// Used by window_sdl.cpp.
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

struct Pace {
  Duration lastPresent{};  // when the last picture went up
  Duration cost{};         // what a picture costs, smoothed
  Duration refresh{};      // the display's refresh period; zero where it does not say
};

// The earliest time for the next picture, given what asks for it: the window must be drawn
// again (an expose or a resize), or input came since the last picture. A page that only
// animates waits for the idle pace. With a known refresh, pictures keep to its beat, counted
// from the last one, and to every second (third ...) beat when they cost more than half of one.
inline Duration nextPresent(const Pace& pace, bool mustRedraw, bool newInput, Duration now) {
  const Duration gap = std::max(kMinimumGap, 2 * pace.cost);
  if (mustRedraw) return pace.lastPresent + gap;
  if (pace.refresh > Duration::zero()) {
    const Duration period = pace.refresh * ((gap + pace.refresh - Duration(1)) / pace.refresh);
    if (now <= pace.lastPresent + period) return pace.lastPresent + period;
    return pace.lastPresent + period * ((now - pace.lastPresent + period - Duration(1)) / period);
  }
  return pace.lastPresent + (newInput ? gap : std::max(gap, kIdlePeriod));
}

}  // namespace pacing
