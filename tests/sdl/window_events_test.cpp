// The SDL window's events as its loop takes them (window_events.cpp), on SDL's dummy video
// driver: the close control, which may come as a window event, a quit event or both, queues
// one close code each time it is used.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "key_codes.h"
#include "sdl_window.h"
#include "window_state.h"

namespace {

class WindowEvents : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  }

  void SetUp() override {
    w_.window = SDL_CreateWindow("events", 0, 0, kAreaWidth, kAreaHeight, 0);
    ASSERT_NE(w_.window, nullptr) << SDL_GetError();
    w_.presenter.window = w_.window;
    eventsTake(w_, std::chrono::milliseconds(0));  // the window's own events of its opening
    windowStateReset();
  }
  void TearDown() override { SDL_DestroyWindow(w_.window); }

  void push(Uint32 type, Uint8 windowEvent = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_WINDOWEVENT) {
      e.window.event = windowEvent;
      e.window.windowID = SDL_GetWindowID(w_.window);
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  std::vector<int> keys() {
    std::vector<int> codes;
    for (int code = 0; keyBufferTake(code);) codes.push_back(code);
    return codes;
  }

  SdlWindow w_;
};

TEST_F(WindowEvents, TheCloseControlQueuesOneCloseCodeHoweverItComes) {
  struct Row {
    const char* what;
    int windowCloses, quits, codes;
  };
  const Row rows[] = {
      {"a window event and its quit", 1, 1, 1},
      {"a window event alone", 1, 0, 1},
      {"a quit alone", 0, 1, 1},
      {"twice, both ways", 2, 2, 2},
      {"twice, one quit among them", 2, 1, 2},
      {"nothing", 0, 0, 0},
  };
  const int close = kExtended | key::kCloseRequest;
  for (const Row& r : rows) {
    for (int i = 0; i < r.windowCloses; ++i) push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE);
    for (int i = 0; i < r.quits; ++i) push(SDL_QUIT);
    eventsTake(w_, std::chrono::milliseconds(0));
    EXPECT_EQ(keys(), std::vector<int>(static_cast<std::size_t>(r.codes), close)) << r.what;
  }
}

}  // namespace
