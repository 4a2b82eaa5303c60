// When the SDL window puts up a picture (the decision is pacing.h's) and the steps of putting
// it up: wait for a frame that saw the latest input, take the page under its lock, show it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "pacing.h"
#include "sdl_present.h"
#include "window_record.h"
#include "window_state.h"

namespace {

using std::chrono::microseconds;

// The longest wait for a frame that saw the latest input.
constexpr auto kFrameWaitLimit = std::chrono::milliseconds(8);

// Whether the page shown now came from a frame that began after `input` (or is drawn on as it
// is shown, so it sees everything).
bool sawInput(const PageStamp& stamp, std::uint64_t input) {
  return !stamp.flipping || stamp.frameInput[stamp.visible & 1] >= input;
}

// In the frame loop, the picture should come from a frame that began after the latest input;
// the frame running now may not have seen it. Waits at most about one frame.
void waitForFrameAfter(std::uint64_t input) {
  const WindowClock::time_point start = WindowClock::now();
  const WindowClock::time_point limit =
      start +
      std::min<WindowClock::duration>(kFrameWaitLimit, 2 * sdl.frameTime + microseconds(50));
  const auto look = [] {
    std::lock_guard lock(pageLock());
    return pageStamp();
  };
  const std::uint64_t firstChanges = look().changes;
  for (;;) {
    const PageStamp stamp = look();
    if (sawInput(stamp, input)) {
      if (stamp.changes > firstChanges + 1) {
        sdl.frameTime =
            (WindowClock::now() - start) / static_cast<long>(stamp.changes - firstChanges);
      }
      return;
    }
    if (WindowClock::now() >= limit) {
      // Frames longer than we thought: wait longer next time, up to the limit.
      sdl.frameTime = std::min<WindowClock::duration>(kFrameWaitLimit, 2 * sdl.frameTime);
      return;
    }
    std::this_thread::yield();
  }
}

}  // namespace

Visible lookAtPage() {
  Visible v;
  v.input = inputCount();
  std::lock_guard lock(pageLock());
  v.stamp = pageStamp();
  return v;
}

bool hasNewPicture(const Visible& v) {
  return sdl.stale || sdl.ahead.painted || v.stamp.changes != sdl.shownChanges;
}

pacing::Decision decidePresent(const Visible& v) {
  const pacing::Pace pace{sinceEpoch(sdl.lastPresent), sdl.presentCost, sdl.refreshPeriod,
                          sinceEpoch(sdl.lastDue), sdl.lastForInput};
  return pacing::decide(pace, sdl.stale, v.input != sdl.shownInput, sinceEpoch(WindowClock::now()));
}

namespace {

// The page of a frame that saw `input`, taken and painted; false when the wait for that frame
// ran out and the page may not show the input yet.
bool paintPage(std::uint64_t input) {
  waitForFrameAfter(input);
  bool saw = false;
  {
    // The page cannot flip or be drawn on while it is taken, so one picture is one page.
    std::lock_guard lock(pageLock());
    const PageStamp& stamp = pageStamp();
    presenterTakePage(sdl.presenter, pageBuffer(stamp.visible), paletteTable());
    sdl.shownChanges = stamp.changes;
    saw = sawInput(stamp, input);
  }
  presenterPaint(sdl.presenter, sdl.stale);
  return saw;
}

}  // namespace

bool paintAhead() {
  // A redraw is never painted ahead (pacing::decide), so only the way of drawing is asked.
  if (sdl.ahead.painted || !presenterPaintsAhead(sdl.presenter)) return false;
  const WindowClock::time_point start = WindowClock::now();
  sdl.ahead.input = inputCount();
  sdl.ahead.sawInput = paintPage(sdl.ahead.input);
  sdl.ahead.painted = true;
  sdl.ahead.cost = WindowClock::now() - start;
  return true;
}

void present(WindowClock::time_point due) {
  const std::uint64_t input = inputCount();
  const WindowClock::time_point start = WindowClock::now();
  // Input since the painting ahead, or a page painted ahead that did not see its input yet, is
  // painted over it; the send takes both.
  const bool ready =
      sdl.ahead.painted && sdl.ahead.sawInput && sdl.ahead.input == input && !sdl.stale;
  const bool saw = ready || paintPage(input);
  presenterSend(sdl.presenter);
  const WindowClock::duration cost = WindowClock::now() - start + sdl.ahead.cost;
  sdl.presentCost = (3 * sdl.presentCost + cost) / 4;
  sdl.lastPresent = start;
  sdl.lastDue = std::min(due, start);
  // Input the page did not see yet is still new: the next picture comes after the gap, not at
  // the animation's pace.
  sdl.lastForInput = saw && input != sdl.shownInput;
  if (saw) sdl.shownInput = input;
  sdl.ahead = {};
  sdl.stale = false;
}
