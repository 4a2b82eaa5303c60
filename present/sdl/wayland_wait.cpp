// SDL 2.26's SDL_WaitEventTimeout on Wayland wakes itself for each event that arrives while it
// waits (a motion of the pointer, a push from another thread) with a wl_display.sync whose
// wl_callback it never destroys: about 90 bytes of the main thread's heap kept for each, and
// libwayland's table of object ids one entry longer, for the program's life (later SDL
// releases destroy it).
// So on Wayland the window waits on the display's socket itself, and only polls SDL, which then
// sends no such wake-up.
#include "wayland_wait.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client.h>
#endif

namespace {

struct wl_display* display = nullptr;
int displayFd = -1;
std::atomic<int> wakeFd{-1};

}  // namespace

bool waylandWaitOpen(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) return false;
  display = info.info.wl.display;
  displayFd = wl_display_get_fd(display);
  wakeFd.store(wake);
  return true;
#else
  (void)window;
  return false;
#endif
}

bool waylandWaitInUse() {
  return wakeFd.load(std::memory_order_relaxed) >= 0;
}

void waylandWaitFor(std::chrono::nanoseconds wait) {
  const int wake = wakeFd.load(std::memory_order_relaxed);
  if (wake < 0) return;
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  // SDL flushes only as it reads: a cursor shown or a switch asked for since would wait with us.
  wl_display_flush(display);
#endif
  pollfd fds[2] = {{displayFd, POLLIN, 0}, {wake, POLLIN, 0}};
  const auto s = std::chrono::floor<std::chrono::seconds>(wait);
  const timespec limit{static_cast<std::time_t>(s.count()), static_cast<long>((wait - s).count())};
  if (ppoll(fds, 2, &limit, nullptr) <= 0) return;  // the time, or a signal for SDL to see
  if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    // A broken connection would end every wait at once: SDL's own wait takes over, and its
    // quit tells the program.
    wakeFd.store(-1);
    return;
  }
  if ((fds[1].revents & POLLIN) != 0) {
    std::uint64_t count = 0;
    while (read(wake, &count, sizeof count) < 0 && errno == EINTR) {
    }
  }
}

bool waylandWake() {
  const int wake = wakeFd.load();
  if (wake < 0) return false;
  const std::uint64_t one = 1;
  while (write(wake, &one, sizeof one) < 0 && errno == EINTR) {
  }
  return true;
}
