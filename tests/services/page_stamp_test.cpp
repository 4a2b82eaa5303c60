// What the window learns of the pages through the screen services: which page it shows, when
// that changed (a flip, or drawing on the shown page), and the input each page's frame began
// after. The window rests until told of a change and shows a page only from a frame that saw
// the latest input.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fake_window.h"
#include "screen.h"
#include "window_state.h"

namespace {

PageStamp stampNow() {
  std::lock_guard lock(pageLock());
  return pageStamp();
}

class PageStampTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeReset();
    openScreen(640, 480, kDepth, 2, 0, 0);
    changes = stampNow().changes;
    told = fakeRequests().pageChanges;
  }
  // Changes counted since the last call, checking that the window was told of each.
  std::uint64_t newChanges() {
    const std::uint64_t now = stampNow().changes;
    const std::uint64_t counted = now - changes;
    EXPECT_EQ(static_cast<std::uint64_t>(fakeRequests().pageChanges - told), counted)
        << "the window told of each change";
    changes = now;
    told = fakeRequests().pageChanges;
    return counted;
  }
  std::uint64_t changes = 0;
  int told = 0;
};

TEST_F(PageStampTest, OpeningTheScreenShowsPageZeroAsAChange) {
  const std::uint64_t before = stampNow().changes;
  for (int i = 0; i < 3; ++i) inputCountAdd();
  openScreen(640, 480, kDepth, 2, 0, 0);
  const PageStamp s = stampNow();
  EXPECT_EQ(s.changes, before + 1);
  EXPECT_EQ(s.visible, 0);
  EXPECT_FALSE(s.flipping);
  EXPECT_EQ(s.frameInput[0], inputCount());
  EXPECT_EQ(s.frameInput[1], 0u);
}

TEST_F(PageStampTest, AFlipCountsOnceAndRepeatingItCountsNothing) {
  struct Flip {
    int work, visible;      // asked for
    std::uint64_t changes;  // counted
    int shown, drawnOn;     // then
    bool flipping;
  };
  const Flip flips[] = {
      {1, 0, 0, 0, 1, true},   // the frame loop begins: page 0 stays shown
      {0, 1, 1, 1, 0, true},   // the first flip
      {0, 1, 0, 1, 0, true},   // asked again: nothing changes
      {1, 0, 1, 0, 1, true},   // and back
      {1, 0, 0, 0, 1, true},   //
      {0, 0, 0, 0, 0, false},  // the level screen on page 0, which is shown already
      {1, 1, 1, 1, 1, false},  // page 1 shown and drawn on
      {0, 0, 1, 0, 0, false},  //
      {2, 1, 0, 0, 0, false},  // no such page: ignored
      {1, -1, 0, 0, 0, false},
  };
  int step = 0;
  for (const Flip& f : flips) {
    ++step;
    setPages(f.work, f.visible);
    EXPECT_EQ(newChanges(), f.changes) << "step " << step;
    const PageStamp s = stampNow();
    EXPECT_EQ(s.visible, f.shown) << "step " << step;
    EXPECT_EQ(visiblePage(), f.shown) << "step " << step;
    EXPECT_EQ(workPageIndex(), f.drawnOn) << "step " << step;
    EXPECT_EQ(s.flipping, f.flipping) << "step " << step;
  }
}

TEST_F(PageStampTest, DrawingOnTheShownPageCountsAndOnTheHiddenPageNot) {
  const NestedDisc rings[] = {{20, 40}, {10, 41}};
  const NestedDisc apart[] = {{10, 40}, {20, 41}};  // not nested: drawn disc by disc
  const std::vector<std::pair<std::string, std::function<void()>>> drawings = {
      {"clear", [] { clearWorkPage(); }},
      {"disc", [] { fillCircle(100, 100, 10, 4); }},
      {"disc beyond the table", [] { fillCircle(100, 100, 200, 4); }},
      {"box", [] { fillBox(10, 10, 50, 50, 4); }},
      {"text", [] { printText("Peta-blast", true); }},
      {"number", [] { printNumber(42, false); }},
      {"nested discs", [&] { fillNestedDiscs(300, 200, rings); }},
      {"discs that do not nest", [&] { fillNestedDiscs(300, 200, apart); }},
  };
  const std::uint64_t onShown[] = {1, 1, 1, 1, 1, 1, 1, 2};
  for (const int shown : {0, 1}) {
    setPages(shown, shown);
    newChanges();
    for (std::size_t i = 0; i < drawings.size(); ++i) {
      drawings[i].second();
      EXPECT_EQ(newChanges(), onShown[i]) << drawings[i].first << " on the shown page " << shown;
    }
    setColour(3, 1);
    moveCursor(2, 2);
    EXPECT_EQ(newChanges(), 0u) << "colours and the cursor draw nothing";

    setPages(1 - shown, shown);
    newChanges();
    for (const auto& [what, draw] : drawings) {
      draw();
      EXPECT_EQ(newChanges(), 0u) << what << " on the hidden page " << 1 - shown;
    }
  }
}

// The window copies the page it shows under the page lock; the lock is held from the moment
// it is told of a change, so the copy waits until the flip or the drawing is done.
TEST_F(PageStampTest, TheWindowIsToldOfAChangeWithThePageLocked) {
  int told = 0;
  int lockFree = 0;
  fakeOnPageChanged([&] {
    ++told;
    std::thread window([&] {
      if (pageLock().try_lock()) {
        ++lockFree;
        pageLock().unlock();
      }
    });
    window.join();
  });
  const NestedDisc rings[] = {{20, 40}, {10, 41}};
  setPages(0, 1);  // a flip
  setPages(1, 1);  // page 1 is shown already: drawing on it follows
  clearWorkPage();
  fillCircle(100, 100, 10, 4);
  fillBox(10, 10, 50, 50, 4);
  printText("READY!", false);
  fillNestedDiscs(300, 200, rings);
  EXPECT_EQ(told, 6);
  EXPECT_EQ(lockFree, 0);
}

TEST_F(PageStampTest, EachPageCarriesTheInputCountOfTheFrameDrawnOnIt) {
  const std::uint64_t opened = inputCount();
  for (int i = 0; i < 3; ++i) inputCountAdd();
  setPages(1, 0);  // a frame on page 1 begins after three inputs
  PageStamp s = stampNow();
  EXPECT_EQ(s.frameInput[1], opened + 3);
  EXPECT_EQ(s.frameInput[0], opened) << "page 0 shows the frame from before";

  for (int i = 0; i < 2; ++i) inputCountAdd();
  setPages(0, 1);  // page 1 is shown; a frame on page 0 begins
  s = stampNow();
  EXPECT_EQ(s.frameInput[0], opened + 5);
  EXPECT_EQ(s.frameInput[1], opened + 3) << "the page shown keeps the count its frame began at";

  inputCountAdd();
  setPages(0, 1);  // the same frame asked again: it begins now
  s = stampNow();
  EXPECT_EQ(s.frameInput[0], opened + 6);
  EXPECT_EQ(s.frameInput[1], opened + 3);
}

}  // namespace
