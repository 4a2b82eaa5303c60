// The heap in use, for the pointer soak (tools/soak pointer): preloaded into a program
// (LD_PRELOAD), a thread of its own writes every half second the bytes glibc's malloc has handed
// out and not had back (mallinfo2: the arenas' chunks in use and the mapped ones), in KiB, over
// the one line of the file $GRAZER_HEAP_PROBE. The resident memory hides a leak for as long as
// the leak fills free space the heap already holds; this figure shows it from the first byte.
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void* watch(void* file) {
  const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(file));
  for (;;) {
    const struct mallinfo2 m = mallinfo2();
    char line[32];
    // Fixed width: each write covers the last one whole.
    const int n = std::snprintf(line, sizeof line, "%20zu\n", (m.uordblks + m.hblkhd) / 1024);
    if (n > 0 && pwrite(fd, line, static_cast<std::size_t>(n), 0) < 0) return nullptr;
    const timespec half{0, 500'000'000};
    nanosleep(&half, nullptr);
  }
}

__attribute__((constructor)) void start() {
  const char* path = std::getenv("GRAZER_HEAP_PROBE");
  if (path == nullptr) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  if (pthread_create(&thread, &attr, watch, reinterpret_cast<void*>(std::intptr_t{fd})) != 0) {
    close(fd);
  }
  pthread_attr_destroy(&attr);
}

}  // namespace
