// A trace of what the window thread does, for the latency bench and by hand: preloaded into a
// program (LD_PRELOAD), it logs each SDL_RenderPresent (or, on the window surface, each
// SDL_UpdateWindowSurfaceRects: the sending, not the painting before it) with its duration and
// each key, button and motion event SDL hands the program, one line each, into the file
// $GRAZER_TRACE.
//   <ns> P <duration ns> <cpu ns>   a present, and the CPU time of all the program's threads
//                                  meanwhile (Mesa's rasteriser draws on threads of its own)
//   <ns> K <scancode> <0|1>  a key event handed over, released or pressed
//   <ns> B <button> <0|1>    a button event
//   <ns> M <x> <y>           a motion event
//   <ns> W <event> <data1>   a window event (SDL_WindowEventID), e.g. 6 size changed, 12 focus
//                            gained, 13 focus lost
// The times are CLOCK_MONOTONIC nanoseconds, comparable with time.monotonic_ns() in Python.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

long long now(clockid_t clock = CLOCK_MONOTONIC) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

int traceFile() {
  static const int fd = [] {
    const char* path = std::getenv("GRAZER_TRACE");
    return path != nullptr ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  return fd;
}

void line(long long t, char kind, long long a, long long b = -1) {
  const int fd = traceFile();
  if (fd < 0) return;
  char text[96];
  const int n = b < 0 ? std::snprintf(text, sizeof text, "%lld %c %lld\n", t, kind, a)
                      : std::snprintf(text, sizeof text, "%lld %c %lld %lld\n", t, kind, a, b);
  if (n > 0) (void)!write(fd, text, static_cast<size_t>(n));
}

void logEvent(const SDL_Event* event) {
  if (event == nullptr) return;
  const long long t = now();
  switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      line(t, 'K', event->key.keysym.scancode, event->type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      line(t, 'B', event->button.button, event->type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_WINDOWEVENT:
      line(t, 'W', event->window.event, std::max(event->window.data1, 0));
      break;
    case SDL_MOUSEMOTION:
      line(t, 'M', event->motion.x, std::max(event->motion.y, 0));
      break;
    default:
      break;
  }
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto real = next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  const long long cpu = now(CLOCK_PROCESS_CPUTIME_ID);
  const long long start = now();
  real(renderer);
  const long long end = now();
  line(start, 'P', end - start, now(CLOCK_PROCESS_CPUTIME_ID) - cpu);
}

// The window surface's present (X11 without a GPU): the changed rectangles sent.
int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static const auto real =
      next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  const long long cpu = now(CLOCK_PROCESS_CPUTIME_ID);
  const long long start = now();
  const int status = real(window, rects, count);
  const long long end = now();
  line(start, 'P', end - start, now(CLOCK_PROCESS_CPUTIME_ID) - cpu);
  return status;
}

int SDL_PollEvent(SDL_Event* event) {
  static const auto real = next<int (*)(SDL_Event*)>("SDL_PollEvent");
  const int got = real(event);
  if (got != 0) logEvent(event);
  return got;
}

int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
  static const auto real = next<int (*)(SDL_Event*, int)>("SDL_WaitEventTimeout");
  const int got = real(event, timeout);
  if (got != 0) logEvent(event);
  return got;
}

}  // extern "C"
