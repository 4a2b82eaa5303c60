// The window's bookkeeping of its pictures (present_book.h), driven through scripted hands: a
// clock an hour after boot, a page whose frames come when the script says, and a presenter that
// records which input each picture it paints and sends shows.
#include "present_book.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using namespace std::chrono;
using present_book::Duration;

constexpr Duration kBoot = hours(1);

Duration at(double ms) {
  return kBoot + duration_cast<Duration>(duration<double, std::milli>(ms));
}

struct ScriptedHands final : present_book::Hands {
  // A frame of the game's loop: from `from` on the visible page is this one.
  struct Frame {
    Duration from;
    std::uint64_t changes;
    std::uint64_t frameInput;
  };
  std::vector<Frame> frames{{Duration::zero(), 1, 0}};
  Duration clock = at(0);
  std::uint64_t input = 0;
  Duration paintCost = microseconds(600);
  Duration sendCost = microseconds(300);
  bool ahead = true;

  int paints = 0;
  int sends = 0;
  std::uint64_t taken = 0;    // the frame input of the page taken last
  std::uint64_t painted = 0;  // what the painted picture shows
  std::uint64_t onScreen = 0;

  Duration now() override { return clock; }
  std::uint64_t inputCount() override { return input; }
  present_book::Page lookAtPage() override { return page(); }
  present_book::Page takePage() override {
    const present_book::Page p = page();
    taken = p.frameInput;
    return p;
  }
  void paint(bool) override {
    ++paints;
    painted = taken;
    clock += paintCost;
  }
  void send() override {
    ++sends;
    onScreen = painted;
    clock += sendCost;
  }
  bool paintsAhead() override { return ahead; }
  void yield() override { clock += microseconds(10); }

  present_book::Page page() const {
    const Frame* shown = &frames.front();
    for (const Frame& f : frames) {
      if (f.from <= clock) shown = &f;
    }
    return {shown->changes, true, shown->frameInput};
  }
  // A new frame that began after all input so far, visible from now on.
  void frameSeesInput() { frames.push_back({clock, frames.back().changes + 1, input}); }
  // Input number `n` comes at `ms`, and a frame that sees it begins.
  void inputSeenAt(double ms, std::uint64_t n) {
    clock = at(ms);
    input = n;
    frameSeesInput();
  }
};

// A book after a picture of the page alone at 100 ms, which showed input 1.
present_book::Book settled(ScriptedHands& hands) {
  present_book::Book book;
  book.redraw = false;
  book.shownChanges = hands.page().changes;
  book.shownInput = hands.input = 1;
  book.lastPresent = book.lastDue = at(100);
  book.presentCost = microseconds(900);
  return book;
}

TEST(PresentBook, APageSawTheInputItsFrameBeganWith) {
  struct Row {
    const char* what;
    present_book::Page page;
    std::uint64_t input;
    bool saw;
  };
  const Row rows[] = {
      {"its frame began with that input", {5, true, 7}, 7, true},
      {"its frame began after it", {5, true, 8}, 7, true},
      {"its frame began before it", {5, true, 6}, 7, false},
      {"drawn on as it is shown", {5, false, 0}, 7, true},
  };
  for (const Row& r : rows) EXPECT_EQ(present_book::sawInput(r.page, r.input), r.saw) << r.what;
}

TEST(PresentBook, APictureOfTheFrameThatBeganWithTheInputCountsAsShowingIt) {
  ScriptedHands hands;
  present_book::Book book = settled(hands);
  hands.inputSeenAt(110, 2);
  present_book::present(book, hands, at(104));
  EXPECT_EQ(hands.onScreen, 2u);
  EXPECT_EQ(book.shownInput, 2u);
  EXPECT_TRUE(book.lastForInput);
  // Nothing new: the next picture waits for the page to change.
  EXPECT_FALSE(present_book::hasNewPicture(book, present_book::look(hands)));
}

TEST(PresentBook, APicturePaintedAheadIsNewUntilItIsSentAndIsNotPaintedAgain) {
  ScriptedHands hands;
  present_book::Book book = settled(hands);
  hands.inputSeenAt(101, 2);
  // Due at 104 ms, 3 ms off: painted at once.
  const pacing::Decision d = present_book::decide(book, present_book::look(hands), hands.clock);
  ASSERT_FALSE(d.present);
  ASSERT_TRUE(d.paintAhead);
  ASSERT_TRUE(present_book::paintAhead(book, hands));
  EXPECT_FALSE(present_book::paintAhead(book, hands)) << "once a picture";
  EXPECT_EQ(hands.paints, 1);
  // The page has not changed since the painting, but the painted picture waits for its send.
  EXPECT_TRUE(present_book::hasNewPicture(book, present_book::look(hands)));
  hands.clock = at(104);
  present_book::present(book, hands, at(104));
  EXPECT_EQ(hands.paints, 1) << "the send takes what was painted ahead";
  EXPECT_EQ(hands.sends, 1);
  EXPECT_EQ(hands.onScreen, 2u);
  EXPECT_EQ(book.shownInput, 2u);
  EXPECT_FALSE(book.ahead.painted);
  EXPECT_FALSE(present_book::hasNewPicture(book, present_book::look(hands)));
  // Its cost is its painting and its send.
  EXPECT_EQ(book.presentCost, (3 * microseconds(900) + microseconds(900)) / 4);
}

TEST(PresentBook, InputAfterThePaintingAheadIsPaintedOverItBeforeTheSend) {
  ScriptedHands hands;
  present_book::Book book = settled(hands);
  hands.inputSeenAt(101, 2);
  ASSERT_TRUE(present_book::paintAhead(book, hands));
  hands.inputSeenAt(102.5, 3);
  hands.clock = at(104);
  present_book::present(book, hands, at(104));
  EXPECT_EQ(hands.paints, 2);
  EXPECT_EQ(hands.onScreen, 3u) << "the picture shows the latest input";
  EXPECT_EQ(book.shownInput, 3u);
  // The painting thrown away is not the picture's cost.
  EXPECT_EQ(book.presentCost, (3 * microseconds(900) + microseconds(900)) / 4);
}

TEST(PresentBook, APagePaintedAheadBeforeItsFrameSawTheInputIsPaintedAgain) {
  ScriptedHands hands;
  present_book::Book book = settled(hands);
  book.frameTime = microseconds(100);
  hands.clock = at(101);
  hands.input = 2;  // the frame running now began before it, and none other comes in time
  ASSERT_TRUE(present_book::paintAhead(book, hands));
  EXPECT_EQ(hands.painted, 0u);
  hands.clock = at(103);
  hands.frameSeesInput();
  hands.clock = at(104);
  present_book::present(book, hands, at(104));
  EXPECT_EQ(hands.paints, 2);
  EXPECT_EQ(hands.onScreen, 2u);
  EXPECT_EQ(book.shownInput, 2u);
}

TEST(PresentBook, InputNoPictureShowedYetStaysNewForThePacing) {
  ScriptedHands hands;
  present_book::Book book = settled(hands);
  book.refresh = microseconds(16667);
  book.frameTime = microseconds(100);
  hands.clock = at(110);
  hands.input = 2;  // no frame sees it within the wait
  present_book::present(book, hands, at(104));
  EXPECT_EQ(hands.onScreen, 0u);
  EXPECT_EQ(book.shownInput, 1u) << "the picture did not show input 2";
  EXPECT_FALSE(book.lastForInput);
  // So the next picture comes after the gap, not on the display's next beat.
  const Duration sent = hands.clock;
  const pacing::Decision d = present_book::decide(book, present_book::look(hands), sent);
  EXPECT_EQ(d.due, book.lastPresent + pacing::kMinimumGap);
}

TEST(PresentBook, ALateWakeUpKeepsTheBeatItWasDueFor) {
  ScriptedHands hands;
  present_book::Book book = settled(hands);
  book.refresh = microseconds(16000);
  book.lastDue = book.lastPresent = at(100);
  // The next beat is at 116 ms; the window wakes 2 ms late and the page changed meanwhile.
  hands.clock = at(118);
  hands.frames.push_back({hands.clock, 2, 1});
  const pacing::Decision d = present_book::decide(book, present_book::look(hands), hands.clock);
  ASSERT_TRUE(d.present);
  EXPECT_EQ(d.due, at(116));
  present_book::present(book, hands, d.due);
  EXPECT_EQ(book.lastDue, at(116));
  EXPECT_EQ(book.lastPresent, at(118));
  hands.frames.push_back({hands.clock, 3, 1});
  EXPECT_EQ(present_book::decide(book, present_book::look(hands), hands.clock).due, at(132))
      << "the beat after, not 16 ms after the late picture";
}

TEST(PresentBook, TheFrameWaitLearnsHowLongFramesTake) {
  ScriptedHands hands;
  present_book::Book book = settled(hands);
  book.frameTime = microseconds(500);  // so the wait lasts up to 1.05 ms
  hands.clock = at(200);
  hands.input = 2;
  // Frames of 300 microseconds from now on; the third to begin is the first to see input 2.
  hands.frames.push_back({at(200.3), 2, 1});
  hands.frames.push_back({at(200.6), 3, 1});
  hands.frames.push_back({at(200.9), 4, 2});
  present_book::waitForFrameAfter(book, hands, 2);
  EXPECT_GE(hands.clock, at(200.9));
  EXPECT_LT(hands.clock, at(200.92));
  // Three frames in 0.9 ms.
  const double frameMicroseconds = duration<double, std::micro>(book.frameTime).count();
  EXPECT_NEAR(frameMicroseconds, 300, 5);
}

TEST(PresentBook, AFrameWaitThatRunsOutWaitsLongerNextTimeUpToTheLimit) {
  ScriptedHands hands;
  present_book::Book book = settled(hands);
  hands.input = 2;  // no frame ever sees it
  const Duration starts[] = {at(300), at(400), at(500), at(600),
                             at(700), at(800), at(900), at(1000)};
  Duration frameTime = microseconds(100);
  book.frameTime = frameTime;
  for (const Duration start : starts) {
    hands.clock = start;
    present_book::waitForFrameAfter(book, hands, 2);
    const Duration waited = hands.clock - start;
    const Duration limit =
        std::min<Duration>(present_book::kFrameWaitLimit, 2 * frameTime + microseconds(50));
    EXPECT_GE(waited, limit);
    EXPECT_LT(waited, limit + microseconds(11));
    frameTime = std::min<Duration>(present_book::kFrameWaitLimit, 2 * frameTime);
    EXPECT_EQ(book.frameTime, frameTime);
  }
  EXPECT_EQ(book.frameTime, present_book::kFrameWaitLimit);
}

TEST(PresentBook, ARedrawIsPaintedWholeAndNeverTakenFromAPaintingAhead) {
  ScriptedHands hands;
  present_book::Book book = settled(hands);
  hands.inputSeenAt(101, 2);
  ASSERT_TRUE(present_book::paintAhead(book, hands));
  book.redraw = true;  // an expose came meanwhile
  hands.clock = at(104);
  present_book::present(book, hands, at(104));
  EXPECT_EQ(hands.paints, 2);
  EXPECT_FALSE(book.redraw);
}

}  // namespace
