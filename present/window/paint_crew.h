// Helper threads that paint the bands of a large picture beside the window thread, so a whole
// picture at full screen costs a fraction of one thread's time. Used by sdl_present.cpp.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class PaintCrew {
 public:
  // One piece of the work, and the scratch rows of the thread that paints it.
  using Job = std::function<void(int piece, std::vector<std::uint32_t>& scratch)>;

  explicit PaintCrew(int helpers);
  ~PaintCrew();
  PaintCrew(const PaintCrew&) = delete;
  PaintCrew& operator=(const PaintCrew&) = delete;

  // The helpers and the calling thread.
  int threads() const { return static_cast<int>(helpers_.size()) + 1; }

  // Runs `job` once for each of pieces 0..count-1, on the helpers and on the calling thread
  // (with `own` as its scratch), and returns when every piece is done.
  void run(int count, const Job& job, std::vector<std::uint32_t>& own);

 private:
  void help(std::size_t index);
  // Does pieces of the round while any are left; called and returns with the lock held.
  void doPieces(std::unique_lock<std::mutex>& lock, std::vector<std::uint32_t>& scratch);

  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const Job* job_ = nullptr;
  int count_ = 0;
  int next_ = 0;
  int unfinished_ = 0;
  std::uint64_t round_ = 0;
  bool stopping_ = false;
  std::vector<std::vector<std::uint32_t>> scratch_;
  std::vector<std::thread> helpers_;
};

// The helpers a crew gets on this machine: up to three, and none on a single core.
int paintCrewHelpers();
