// The programs' window on SDL2: main(), which opens the window, starts the game on a thread of
// its own and then runs the 10 ms event and present tick; and the window.h services the game
// thread calls, which only leave requests for that tick. The only platform-specific code.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "clock.h"
#include "edition.h"
#include "keymap.h"
#include "platform.h"
#include "run_game.h"
#include "scaling.h"
#include "window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTick = std::chrono::milliseconds(10);
// An unchanged page is not presented again, except this often, in case an expose was missed.
constexpr auto kRefresh = std::chrono::milliseconds(250);
constexpr int kCloseRequestCode = 0x6B;
constexpr int kToneRate = 44100;
constexpr std::int16_t kToneLevel = 6000;

// Requests from the game thread. The game never waits on them; the tick carries them out.
struct Requests {
  static constexpr std::uint64_t kWarpPending = std::uint64_t{1} << 32;
  std::atomic<std::uint64_t> warp{0};  // pending bit, y << 16, x: one word, never half read
  std::atomic<int> visibility{-1};     // 0 hide, 1 show, -1 nothing asked
  std::mutex beepLock;
  std::vector<std::pair<int, int>> beeps;  // hertz, milliseconds
  std::atomic<int> endStatus{0};
  std::atomic<bool> end{false};
};
Requests requests;

// Everything else belongs to the main thread.
struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int windowWidth = scaling::kAreaWidth;
  int windowHeight = scaling::kAreaHeight;
  int outputWidth = scaling::kAreaWidth;
  int outputHeight = scaling::kAreaHeight;
  scaling::Rect area;
  bool fullScreen = false;
  bool active = false;
  int pointerX = -1;  // window points
  int pointerY = -1;

  // Keys that fold onto one set-1 code (the two Ctrls) keep it down until both are up.
  std::array<bool, SDL_NUM_SCANCODES> held{};
  std::array<std::uint8_t, 128> holders{};
  // The text event after a press that decided its own code (Alt+letter) is not typed again.
  bool dropText = false;

  bool audioTried = false;
  SDL_AudioDeviceID audio = 0;
  SDL_AudioSpec audioSpec{};

  std::vector<Pixel> page = std::vector<Pixel>(kPagePixels);
  std::vector<Pixel> shownPage = std::vector<Pixel>(kPagePixels);
  std::array<std::uint32_t, 256> palette{};
  std::array<std::uint32_t, 256> shownPalette{};
  bool stale = true;  // the window must be drawn whatever the page holds
  Clock::time_point lastPresent;
};
Window sdl;

// Close requests seen in one tick: the close control may come as both a window event and a
// quit event, and must queue one code.
struct CloseCount {
  int windowEvents = 0;
  int quitEvents = 0;
};

std::string programName(const char* path) {
  std::string name = path != nullptr ? path : "";
  if (const auto slash = name.find_last_of('/'); slash != std::string::npos) {
    name.erase(0, slash + 1);
  }
  if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) {
    name.erase(dot);
  }
  return name.empty() ? "grazer" : name;
}

void measure() {
  SDL_GetWindowSize(sdl.window, &sdl.windowWidth, &sdl.windowHeight);
  if (SDL_GetRendererOutputSize(sdl.renderer, &sdl.outputWidth, &sdl.outputHeight) != 0) {
    sdl.outputWidth = sdl.windowWidth;
    sdl.outputHeight = sdl.windowHeight;
  }
  sdl.area = scaling::fitArea(sdl.outputWidth, sdl.outputHeight);
  sdl.fullScreen = (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// The pointer over the drawing area, from the last window-relative position the window was
// told of, so a reading never costs a trip to the X server.
void refreshPointer() {
  const scaling::AreaPoint p =
      scaling::windowToArea(sdl.pointerX, sdl.pointerY, sdl.windowWidth, sdl.windowHeight,
                            sdl.outputWidth, sdl.outputHeight, sdl.area, sdl.fullScreen);
  const bool over = sdl.fullScreen || SDL_GetMouseFocus() == sdl.window;
  platformSetPointerPosition(sdl.active, sdl.active && over && p.inside, p.x, p.y);
}

// When the window moves or changes size under a resting pointer no motion event comes, and the
// last one is relative to the old geometry: ask where the pointer is.
void rereadPointer() {
  int globalX = 0;
  int globalY = 0;
  int left = 0;
  int top = 0;
  SDL_GetGlobalMouseState(&globalX, &globalY);
  SDL_GetWindowPosition(sdl.window, &left, &top);
  sdl.pointerX = globalX - left;
  sdl.pointerY = globalY - top;
}

void setActive(bool active) {
  if (sdl.active && !active) {
    platformClearKeys();
    platformClearButtons();
    sdl.held.fill(false);
    sdl.holders.fill(0);
  }
  sdl.active = active;
}

void toggleFullScreen() {
  const Uint32 mode = sdl.fullScreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(sdl.window, mode);
  measure();
  sdl.stale = true;
}

void onKey(const SDL_KeyboardEvent& event) {
  const SDL_Scancode key = event.keysym.scancode;
  if (key < 0 || key >= SDL_NUM_SCANCODES) return;
  const bool down = event.state == SDL_PRESSED;
  const int code = setOneScanCode(key);
  if (code != 0 && sdl.active && sdl.held[key] != down) {
    sdl.held[key] = down;
    auto& holders = sdl.holders[static_cast<std::size_t>(code)];
    holders = static_cast<std::uint8_t>(down ? holders + 1 : holders - 1);
    platformSetKey(code, holders > 0);
  }
  if (!down) return;

  const std::uint16_t modifiers = event.keysym.mod;
  if (key == SDL_SCANCODE_RETURN && (modifiers & KMOD_ALT) != 0 && event.repeat == 0) {
    toggleFullScreen();
  }
  const PressCode press = pressCode(key, event.keysym.sym, modifiers);
  sdl.dropText = press.kind != PressCode::Kind::kText;
  if (press.kind == PressCode::Kind::kCharacter) platformQueueKey(press.code);
  if (press.kind == PressCode::Kind::kExtended) platformQueueKey(kExtended | press.code);
}

void onText(const SDL_TextInputEvent& event) {
  if (std::exchange(sdl.dropText, false)) return;
  for (const char c : toCodePage437(event.text)) platformQueueKey(static_cast<unsigned char>(c));
}

void onWindowEvent(const SDL_WindowEvent& event, CloseCount& closes) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      ++closes.windowEvents;
      platformQueueKey(kExtended | kCloseRequestCode);  // in its place among the typed keys
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      setActive(true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      setActive(false);
      break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      measure();
      rereadPointer();
      sdl.stale = true;
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
      sdl.stale = true;
      break;
    default:
      break;
  }
  refreshPointer();
}

int buttonBit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

void handle(const SDL_Event& event, CloseCount& closes) {
  switch (event.type) {
    case SDL_QUIT:
      ++closes.quitEvents;
      break;
    case SDL_WINDOWEVENT:
      onWindowEvent(event.window, closes);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      onKey(event.key);
      break;
    case SDL_TEXTINPUT:
      onText(event.text);
      break;
    case SDL_MOUSEMOTION:
      sdl.pointerX = event.motion.x;
      sdl.pointerY = event.motion.y;
      refreshPointer();
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      sdl.pointerX = event.button.x;
      sdl.pointerY = event.button.y;
      platformSetButton(buttonBit(event.button.button), event.button.state == SDL_PRESSED);
      refreshPointer();
      break;
    case SDL_MOUSEWHEEL: {
      const int steps =
          event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      if (steps != 0) platformTurnWheel(steps);
      break;
    }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      sdl.stale = true;
      break;
    default:
      break;
  }
}

// A square wave, queued so the tick never waits for it. No audio device means silence.
void playTone(int hertz, int milliseconds) {
  if (hertz <= 0 || milliseconds <= 0) return;
  if (!sdl.audioTried) {
    sdl.audioTried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = kToneRate;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 1024;
      sdl.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &sdl.audioSpec, 0);
      if (sdl.audio != 0) SDL_PauseAudioDevice(sdl.audio, 0);
    }
  }
  if (sdl.audio == 0) return;
  const int rate = sdl.audioSpec.freq;
  // Beeps queue one after another, as on a PC, but a flood is not kept for minutes.
  if (SDL_GetQueuedAudioSize(sdl.audio) > static_cast<Uint32>(rate) * 2 * 4) return;
  const std::int64_t count = std::int64_t{rate} * std::min(milliseconds, 4000) / 1000;
  const std::int64_t halfWaves = std::min(hertz, rate / 2) * std::int64_t{2};
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    samples[static_cast<std::size_t>(i)] =
        (i * halfWaves / rate) % 2 == 0 ? kToneLevel : -kToneLevel;
  }
  SDL_QueueAudio(sdl.audio, samples.data(), static_cast<Uint32>(samples.size() * 2));
}

[[noreturn]] void finish(int status) {
  // No SDL teardown: the X server drops the window and its full screen, and the sound server
  // the audio, with the connections. Destroying the window first let a wake-up message that
  // SDL's second X connection still held reach the server after the window had gone, and
  // Xlib's default handler ended the program with status 1 on the BadWindow that came back.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

void carryOutRequests() {
  if (requests.end.load(std::memory_order_acquire)) {
    finish(requests.endStatus.load(std::memory_order_relaxed));
  }
  if (const int visibility = requests.visibility.exchange(-1); visibility >= 0) {
    SDL_ShowCursor(visibility > 0 ? SDL_ENABLE : SDL_DISABLE);
  }
  if (const std::uint64_t warp = requests.warp.exchange(0); warp & Requests::kWarpPending) {
    const int x = static_cast<int>(warp & 0xFFFF);
    const int y = static_cast<int>(warp >> 16 & 0xFFFF);
    const scaling::WindowPoint to = scaling::areaToWindow(
        x, y, sdl.windowWidth, sdl.windowHeight, sdl.outputWidth, sdl.outputHeight, sdl.area);
    SDL_WarpMouseInWindow(sdl.window, to.x, to.y);
    // The motion event of the warp comes later; the game should read the new place at once.
    sdl.pointerX = to.x;
    sdl.pointerY = to.y;
    refreshPointer();
  }
  std::vector<std::pair<int, int>> beeps;
  {
    std::lock_guard lock(requests.beepLock);
    beeps.swap(requests.beeps);
  }
  for (const auto& [hertz, milliseconds] : beeps) playTone(hertz, milliseconds);
}

void present() {
  {
    // Only the copy happens under the lock, so a page flip waits at most for a memcpy.
    std::lock_guard lock(pageLock());
    std::memcpy(sdl.page.data(), pagePixels(visiblePage()), sizeof(Pixel) * kPagePixels);
    if constexpr (kPaletteEdition) {
      std::memcpy(sdl.palette.data(), paletteArgb(), sizeof(std::uint32_t) * sdl.palette.size());
    }
  }
  const Clock::time_point now = Clock::now();
  if (!sdl.stale && now - sdl.lastPresent < kRefresh && sdl.page == sdl.shownPage &&
      sdl.palette == sdl.shownPalette) {
    return;
  }
  sdl.page.swap(sdl.shownPage);
  sdl.shownPalette = sdl.palette;
  sdl.stale = false;
  sdl.lastPresent = now;

  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(sdl.texture, nullptr, &pixels, &pitch) == 0) {
    const Pixel* from = sdl.shownPage.data();
    const std::uint32_t* palette = sdl.shownPalette.data();
    for (int y = 0; y < kScreenHeight; ++y, from += kScreenWidth) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                   static_cast<std::ptrdiff_t>(y) * pitch);
      if constexpr (kPaletteEdition) {
        for (int x = 0; x < kScreenWidth; ++x) row[x] = palette[from[x]];
      } else {
        std::memcpy(row, from, sizeof(Pixel) * kScreenWidth);
      }
    }
    SDL_UnlockTexture(sdl.texture);
  }
  if (sdl.area != scaling::Rect{0, 0, sdl.outputWidth, sdl.outputHeight}) {
    SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl.renderer);  // the bars
  }
  const SDL_Rect to{sdl.area.x, sdl.area.y, sdl.area.w, sdl.area.h};
  SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, &to);
  SDL_RenderPresent(sdl.renderer);
}

[[noreturn]] void runWindow() {
  for (;;) {
    const Clock::time_point tickEnd = Clock::now() + kTick;
    CloseCount closes;
    SDL_Event event;
    // Rest until the tick is due, but take events as they come so none waits a tick.
    for (Clock::time_point now = Clock::now(); now < tickEnd; now = Clock::now()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(tickEnd - now).count();
      if (SDL_WaitEventTimeout(&event, static_cast<int>(left)) != 0) handle(event, closes);
    }
    while (SDL_PollEvent(&event) != 0) handle(event, closes);
    // A quit without its window event (SIGINT aside, which ends the program) is a close too.
    for (int i = closes.quitEvents - closes.windowEvents; i > 0; --i) {
      platformQueueKey(kExtended | kCloseRequestCode);
    }
    measure();
    setActive((SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_INPUT_FOCUS) != 0);
    refreshPointer();
    carryOutRequests();
    present();
  }
}

}  // namespace

bool windowOpen(int) {
  return true;
}

void windowPoll() {}

std::uint64_t windowCounter() {
  return clockCount();
}

// Asked once, at the game clock's first reading (start-up, before the prompt): the counter's
// 20 ms calibration happens there.
std::uint64_t windowCounterFrequency() {
  startClock();
  return kClockFrequency;
}

std::uint64_t windowMilliseconds() {
  return clockCount() / (kClockFrequency / 1024) * 1000 / 1024;
}

void windowPause(double seconds) {
  if (!(seconds > 0)) return;  // also NaN
  std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 3600.0)));
}

void windowSetPointer(std::int32_t x, std::int32_t y, std::int32_t visibility) {
  if (x >= 0) {
    const auto px = static_cast<std::uint64_t>(std::min(x, kScreenWidth - 1));
    const auto py = static_cast<std::uint64_t>(std::clamp(y, 0, kScreenHeight - 1));
    requests.warp.store(Requests::kWarpPending | py << 16 | px);
  }
  if (visibility >= 0) requests.visibility.store(visibility > 0 ? 1 : 0);
}

void windowBeep(int hertz, int milliseconds) {
  std::lock_guard lock(requests.beepLock);
  if (requests.beeps.size() < 16) requests.beeps.emplace_back(hertz, milliseconds);
}

void windowEnd(int status) {
  requests.endStatus.store(status, std::memory_order_relaxed);
  requests.end.store(true, std::memory_order_release);
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

int main(int argc, char** argv) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  const std::string title = programName(argc > 0 ? argv[0] : nullptr);

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "%s: cannot start the video system: %s\n", title.c_str(), SDL_GetError());
    return 1;
  }
  // Without a display SDL falls back to drawing nowhere; a game nobody can see is an error.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if ((driver == "offscreen" || driver == "dummy") &&
      (asked == nullptr || std::strstr(asked, driver.c_str()) == nullptr)) {
    std::fprintf(stderr, "%s: no display to open the window on (is DISPLAY set?)\n", title.c_str());
    SDL_Quit();
    return 1;
  }
  int scale = 1;
  if (SDL_Rect usable; SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    scale = scaling::initialScale(usable.w, usable.h);
  }
  sdl.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kScreenWidth * scale, kScreenHeight * scale,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (sdl.window != nullptr) {
    // Flags 0 prefers an accelerated renderer and honours SDL_RENDER_DRIVER.
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
    if (sdl.renderer == nullptr) {
      sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
    }
  }
  if (sdl.renderer != nullptr) {
    // XRGB: the window's own format, so the software renderer copies instead of converting,
    // and a true-colour page goes in as it is (its top byte is not shown).
    sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB888,
                                    SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  }
  if (sdl.texture == nullptr) {
    std::fprintf(stderr, "%s: cannot open the %d x %d window: %s\n", title.c_str(), kScreenWidth,
                 kScreenHeight, SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_SetTextureScaleMode(sdl.texture, SDL_ScaleModeNearest);
  // The page is opaque; blending it would only cost time in the software renderer.
  SDL_SetTextureBlendMode(sdl.texture, SDL_BLENDMODE_NONE);

  platformReset();
  measure();
  sdl.active = (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
  rereadPointer();  // before any event tells where it is
  refreshPointer();
  present();

  std::thread(runGame).detach();
  runWindow();
}
