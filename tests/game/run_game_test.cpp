// runGame from start-up into the frame loop: the difficulty prompt and its number, the wait for
// the Enter key's release, the pages, the frame counter, Escape and the hidden pointer.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "fake_window.h"
#include "font.h"
#include "game_state.h"
#include "input.h"
#include "key_codes.h"
#include "page_reading.h"
#include "rules.h"
#include "screen.h"
#include "window_state.h"

namespace {

constexpr double kStart = 1000.0;
constexpr int kEscape = 1, kEnter = 28, kSpace = 57;

// One scripted game: the line typed at the prompt, a key pressed and released a quarter second
// after the start screen appears (the clock stops once it is released), then frames until
// Escape is held from the end of frame `stopAfter`. Hooks watch from inside the polls.
struct Script {
  std::string typed = "1";
  bool typeBeforeStart = true;
  int stopAfter = 1;
  double frameTime = 0;               // the clock moves on by this at the end of every frame
  std::function<void()> beforeLoop;   // every poll until the frame loop runs
  std::function<void()> atLoopStart;  // first poll of frame 1
  std::function<void(int frame, int poll)> inFrame;  // every poll of a frame but the last
  std::function<void(int frame)> atFrameEnd;         // the poll of the frame's Escape test

  double startScreenAt = -1;
  bool looping = false;
  int work = 0;
  int frames = 0;
  int pollsInFrame = 0;
  int status = -1;
};

void play(Script& run) {
  fakeSetPollStep(1.0 / 1024);
  if (run.typeBeforeStart) fakeTypeText(run.typed + "\r");
  fakeEveryPoll([&run] {
    if (fakeNow() > kStart + 100 || fakePolls() > 1000000) {
      throw std::runtime_error("the game never got to its end");
    }
    if (fakeRequests().pointerRequests == 0) {
      if (run.startScreenAt < 0 && textAt(0, 1, 1, 5) == "Press") {
        run.startScreenAt = fakeNow();
        fakeAt(fakeNow() + 0.25, [] { fakeKey(kSpace, true); });
        fakeAt(fakeNow() + 0.5, [] {
          fakeKey(kSpace, false);
          fakeSetPollStep(0);
        });
      }
      if (run.beforeLoop) run.beforeLoop();
      return;
    }
    if (!run.looping) {
      run.looping = true;
      run.work = workPageIndex();
      if (run.atLoopStart) run.atLoopStart();
    }
    if (workPageIndex() != run.work) {
      run.work = workPageIndex();
      run.pollsInFrame = 0;
      ++run.frames;
      if (run.atFrameEnd) run.atFrameEnd(run.frames);
      fakeAdvance(run.frameTime);
      if (run.frames >= run.stopAfter) fakeKey(kEscape, true);
      return;
    }
    if (run.inFrame) run.inFrame(run.frames + 1, ++run.pollsInFrame);
  });
  run.status = runGameToEnd();
}

class RunGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeReset(kStart);
    game = GameState{};
  }
};

struct DifficultyCase {
  std::string typed;
  std::int32_t difficulty;
};

TEST(Difficulty, TenTimesTheTypedNumberRoundedDown) {
  const DifficultyCase cases[] = {
      {"1", 10},
      {"1.5", 15},
      {"2", 20},
      {"9.99", 99},
      {"10", 100},
      {"&H10", 160},
      // The doubles nearest these lie just below them, and the exact tenfold is rounded down.
      {"1.2", 11},
      {"2.3", 22},
      {"1.7", 16},
      {"2.9", 28},
      // Below 1.0, no number, or too large: 10.
      {"0.5", 10},
      {"", 10},
      {"abc", 10},
      {"-3", 10},
      {"1e10", 10},
      {"1.05", 10},
      {"0.99", 10},
      {"1.0", 10},
      {"2147483647", 10},
      {"214748364.8", 10},
      // The largest that fits. 214748364.7 is held as 214748364.69999998..., whose tenfold
      // rounds down to 2147483646.
      {"214748364.75", 2147483647},
      {"214748364.7", 2147483646},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(difficultyFromNumber(textToNumber(c.typed)), c.difficulty) << "[" << c.typed << "]";
  }
  const double inf = std::numeric_limits<double>::infinity();
  for (const double v : {inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300}) {
    EXPECT_EQ(difficultyFromNumber(v), 10) << v;
  }
}

TEST_F(RunGameTest, ThePromptSetsTheDifficultyAndEscapeEndsWithStatusZero) {
  const DifficultyCase cases[] = {
      {"1.2", 11}, {"2,5", 20}, {"abc", 10}, {"   1.5", 15}, {"\"3\"", 30}, {"", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("typed [" + c.typed + "]");
    fakeReset(kStart);
    game = GameState{};
    Script run;
    run.typed = c.typed;
    play(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.frames, 1);
    EXPECT_EQ(game.difficulty, c.difficulty);
    EXPECT_EQ(game.chowRate, 10);
    EXPECT_EQ(game.level, 1u);
  }
}

TEST_F(RunGameTest, ThePromptShowsInWhiteOnRowOne) {
  const std::string prompt = "Difficulty? (1=easy, higher = harder)? ";
  std::string before, after;
  int rowBefore = 0, columnBefore = 0, rowAfter = 0, columnAfter = 0, notWhite = 0, white = 0;
  Script run;
  run.typed = "1.5";
  run.typeBeforeStart = false;
  fakeAt(kStart + 0.5, [] { fakeTypeText("1.5\r"); });
  run.beforeLoop = [&] {
    if (before.empty()) {
      before = textAt(0, 1, 1, 45);
      rowBefore = cursorRow();
      columnBefore = cursorColumn();
      const Pixel fg = kPaletteEdition ? 15 : static_cast<Pixel>(0xFFFFFFFFu);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 39 * 8; ++x) {
          const Pixel p = pixelAt(0, x, y);
          white += p == fg;
          notWhite += p != fg && p != 0;
        }
    }
    if (after.empty() && cursorRow() == 2) {  // the line has ended
      after = textAt(0, 1, 1, 45);
      rowAfter = cursorRow();
      columnAfter = cursorColumn();
    }
  };
  play(run);
  EXPECT_EQ(before, prompt + std::string(6, ' '));
  EXPECT_EQ(rowBefore, 1);
  EXPECT_EQ(columnBefore, 40);
  EXPECT_GT(white, 0);
  EXPECT_EQ(notWhite, 0);
  EXPECT_EQ(after, prompt + "1.5   ");
  EXPECT_EQ(rowAfter, 2);
  EXPECT_EQ(columnAfter, 1);
  EXPECT_EQ(game.difficulty, 15);
}

// The Enter that ended the line, or a button held with it, must not pass the start screen.
TEST_F(RunGameTest, TheStartScreenWaitsUntilEnterAndTheButtonsAreReleased) {
  for (const bool button : {false, true}) {
    SCOPED_TRACE(button ? "button held" : "Enter held");
    fakeReset(kStart);
    game = GameState{};
    if (button) {
      fakePointer(320, 240);
      fakeButton(0, true);
      fakeAt(kStart + 2, [] { fakeButton(0, false); });
    } else {
      fakeKey(kEnter, true);
      fakeAt(kStart + 2, [] { fakeKey(kEnter, false); });
    }
    std::string duringHold;
    fakeAt(kStart + 1, [&] { duringHold = textAt(0, 1, 1, 12); });
    double loopAt = 0;
    Script run;
    run.atLoopStart = [&] { loopAt = fakeNow(); };
    play(run);
    EXPECT_EQ(duringHold, "Difficulty? ");
    EXPECT_GE(run.startScreenAt, kStart + 2);
    EXPECT_LT(run.startScreenAt, kStart + 2.25);  // within a pass or two of the wait
    EXPECT_GE(loopAt, run.startScreenAt + 0.5) << "the start screen was passed without a key";
    EXPECT_EQ(run.status, 0);
  }
}

TEST_F(RunGameTest, TheLoopDrawsOnTheHiddenPageAndFlips) {
  int visibleAtStart = -1, workAtStart = -1, litOnOne = -1;
  std::array<int, 3> visible{}, work{};
  std::string label;
  Script run;
  run.stopAfter = 3;
  run.atLoopStart = [&] {
    visibleAtStart = visiblePage();
    workAtStart = workPageIndex();
    litOnOne = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) litOnOne += pixelAt(1, x, y) != 0;
  };
  run.atFrameEnd = [&](int frame) {
    visible[frame - 1] = visiblePage();
    work[frame - 1] = workPageIndex();
    if (frame == 1) label = textAt(0, 1, 52, 10);
  };
  play(run);
  EXPECT_EQ(visibleAtStart, 1);
  EXPECT_EQ(workAtStart, 0);
  EXPECT_EQ(litOnOne, 0) << "page 1 shows black while the first frame is drawn";
  EXPECT_EQ(visible, (std::array<int, 3>{0, 1, 0}));
  EXPECT_EQ(work, (std::array<int, 3>{1, 0, 1}));
  EXPECT_EQ(label, "Peta-blast") << "the first frame was drawn on page 0";
  EXPECT_EQ(game.workPage, 1);
}

// Frames of 1/8 s: the first window closes in frame 9, a full second after it began.
TEST_F(RunGameTest, TheFrameCounterShowsZeroThenTheFramesOfTheFirstSecond) {
  std::array<std::string, 10> shown;
  Script run;
  run.stopAfter = 10;
  run.frameTime = 0.125;
  run.atFrameEnd = [&](int frame) { shown[frame - 1] = textAt(visiblePage(), 3, 1, 6); };
  play(run);
  EXPECT_EQ(run.status, 0);
  if constexpr (kPaletteEdition) {
    for (int frame = 1; frame <= 9; ++frame) EXPECT_EQ(shown[frame - 1], "FPS: 0") << frame;
    EXPECT_EQ(shown[9], "FPS: 9");
#if GRAZER_DEPTH == 8
    EXPECT_EQ(game.fpsShown, 9);
    EXPECT_EQ(game.fpsFrames, 1);
#endif
  } else {
    for (const auto& text : shown) EXPECT_NE(text.substr(0, 4), "FPS:");
  }
}

// A long frame (a level screen shown for seconds) closes the window at its end; the line then
// shows the frames of that window, not a rate.
TEST_F(RunGameTest, AfterALongFrameTheCounterShowsACountNotARate) {
  if constexpr (!kPaletteEdition) GTEST_SKIP() << "only the palette edition counts frames";
  std::array<std::string, 13> shown;
  Script run;
  run.stopAfter = 13;
  run.frameTime = 0.125;
  run.atFrameEnd = [&](int frame) {
    shown[frame - 1] = textAt(visiblePage(), 3, 1, 6);
    if (frame == 2) fakeAdvance(5);
  };
  play(run);
  EXPECT_EQ(shown[2], "FPS: 0");  // frame 3 closes the window of frames 1 to 3
  EXPECT_EQ(shown[3], "FPS: 3");
  EXPECT_EQ(shown[10], "FPS: 3");  // frame 11 closes the next one, a second after frame 3
  EXPECT_EQ(shown[11], "FPS: 8");
  EXPECT_EQ(shown[12], "FPS: 8");
}

// Escape counts only as held by keyDown at the end of a frame: a tap inside a frame and an
// Escape in the key buffer go unnoticed.
TEST_F(RunGameTest, EscapeIsTestedOnlyAtTheEndOfAFrame) {
  Script run;
  run.stopAfter = 4;
  run.inFrame = [](int frame, int poll) {
    if (frame == 2 && poll == 1) {
      fakeKey(kEscape, true);
      fakeType(key::kEscape.character);
    }
    if (frame == 2 && poll == 2) fakeKey(kEscape, false);
  };
  play(run);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.frames, 4);
  EXPECT_EQ(readKey(), "\x1B") << "the frame loop never reads the key buffer";
}

TEST_F(RunGameTest, ThePointerIsHiddenAfterTheStartScreen) {
  int requestsBeforeLoop = -1;
  Script run;
  run.atLoopStart = [&] { requestsBeforeLoop = fakeRequests().pointerRequests; };
  play(run);
  EXPECT_EQ(requestsBeforeLoop, 1);
  const FakeRequests& r = fakeRequests();
  EXPECT_EQ(r.pointerRequests, 1);
  EXPECT_LT(r.pointerX, 0) << "the pointer is not moved";
  EXPECT_EQ(r.visibility, 0);
  EXPECT_GT(run.startScreenAt, 0);
}

// The generator is seeded with the clock at start-up: only its whole seconds count.
TEST_F(RunGameTest, EachStartTimePlaysItsOwnGame) {
  auto enemiesFrom = [](double start) {
    fakeReset(start);
    game = GameState{};
    std::array<std::int32_t, 20> at{};
    Script run;
    run.atLoopStart = [&] {
      for (int i = 0; i < 10; ++i) {
        at[2 * i] = game.enemies[i].x;
        at[2 * i + 1] = game.enemies[i].y;
      }
    };
    play(run);
    return at;
  };
  const auto first = enemiesFrom(kStart);
  EXPECT_EQ(enemiesFrom(kStart + 0.75), first);
  EXPECT_NE(enemiesFrom(kStart + 1), first);
}

}  // namespace
