// The SDL window's pictures: the bookkeeping's steps (present_book.h) with the window's clock,
// the shared page under its lock, and the presenter as their hands.
#include <mutex>
#include <thread>

#include "present_book.h"
#include "sdl_present.h"
#include "sdl_window.h"
#include "window_state.h"

namespace {

present_book::Page pageOf(const PageStamp& stamp) {
  return {stamp.changes, stamp.flipping, stamp.frameInput[stamp.visible & 1]};
}

class SdlHands final : public present_book::Hands {
 public:
  explicit SdlHands(SdlWindow& w) : w_(w) {}

  pacing::Duration now() override { return windowNow(); }
  std::uint64_t inputCount() override { return ::inputCount(); }
  present_book::Page lookAtPage() override {
    std::lock_guard lock(pageLock());
    return pageOf(pageStamp());
  }
  present_book::Page takePage() override {
    // The page cannot flip or be drawn on while it is taken, so one picture is one page.
    std::lock_guard lock(pageLock());
    const PageStamp& stamp = pageStamp();
    presenterTakePage(w_.presenter, pageBuffer(stamp.visible), paletteTable());
    return pageOf(stamp);
  }
  void paint(bool redraw) override { presenterPaint(w_.presenter, redraw); }
  void send() override { presenterSend(w_.presenter); }
  bool paintsAhead() override { return presenterPaintsAhead(w_.presenter); }
  void yield() override { std::this_thread::yield(); }

 private:
  SdlWindow& w_;
};

}  // namespace

present_book::Visible pictureLook(SdlWindow& w) {
  SdlHands hands(w);
  return present_book::look(hands);
}

void picturePresent(SdlWindow& w, pacing::Duration due) {
  SdlHands hands(w);
  present_book::present(w.book, hands, due);
}

bool picturePaintAhead(SdlWindow& w) {
  SdlHands hands(w);
  return present_book::paintAhead(w.book, hands);
}
