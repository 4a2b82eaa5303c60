// The painting helpers (paint_crew.h).
#include "paint_crew.h"

#include <pthread.h>

#include <algorithm>

// Shares a round's pieces between the helpers and the thread calling run. Each thread claims piece
// numbers under one lock and releases it while painting. run returns once no piece is unfinished,
// so the borrowed job need only live until then.
PaintCrew::PaintCrew(int helpers) : scratch_(static_cast<std::size_t>(std::max(helpers, 0))) {
  for (std::size_t i = 0; i < scratch_.size(); ++i) {
    helpers_.emplace_back([this, i] { help(i); });
    // Named, so a look at the program's threads tells them from the rest.
    pthread_setname_np(helpers_.back().native_handle(), "paint");
  }
}

PaintCrew::~PaintCrew() {
  {
    std::lock_guard lock(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void PaintCrew::doPieces(std::unique_lock<std::mutex>& lock, std::vector<std::uint32_t>& scratch) {
  while (next_ < count_) {
    const int piece = next_++;
    const Job& job = *job_;
    lock.unlock();
    job(piece, scratch);
    lock.lock();
    // Counts pieces finished, not claimed: the last may still be painting when next_ reaches
    // count_.
    if (--unfinished_ == 0) done_.notify_all();
  }
}

void PaintCrew::help(std::size_t index) {
  std::uint64_t seen = 0;
  std::unique_lock lock(lock_);
  for (;;) {
    // Comparing round numbers lets a helper that missed the notify still join the round.
    wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
    if (stopping_) return;
    seen = round_;
    doPieces(lock, scratch_[index]);
  }
}

void PaintCrew::run(int count, const Job& job, std::vector<std::uint32_t>& own) {
  if (count <= 0) return;
  std::unique_lock lock(lock_);
  job_ = &job;
  count_ = count;
  next_ = 0;
  unfinished_ = count;
  ++round_;
  if (count > 1) wake_.notify_all();
  doPieces(lock, own);
  done_.wait(lock, [&] { return unfinished_ == 0; });
  job_ = nullptr;
  // A helper waking late finds 0 < 0 false and never reads the null job_.
  count_ = next_ = 0;
}

int paintCrewHelpers() {
  const auto cores = static_cast<int>(std::thread::hardware_concurrency());
  // An unknown core count reads as 0, and -1 clamps to 0; 8 cores give 3.
  return std::clamp(cores - 1, 0, 3);
}
