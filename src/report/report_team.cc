/*
 * Shares conversions and pieces between the workers and the caller under one mutex, which is
 * dropped while a task runs. Workers loop in Work, and the caller's waiting methods run tasks
 * through the same RunOne, so the work gets done even with no workers. Slots go round from free_
 * to the caller, to posted_, and back to free_ once converted.
 */
#include "report/report_team.h"

#include <new>
#include <utility>

namespace skyl::report {

// The flag is set under the lock so that a worker about to wait cannot miss it. Waiting on the
// futures keeps the members alive until the workers have left them.
ReportTeam::~ReportTeam() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::future<void>& worker : workers_) worker.wait();
}

void ReportTeam::Start(work::WorkQueue& queue, std::size_t slots, std::size_t planets) {
  free_.reserve(slots);
  posted_.reserve(slots);
  // Pushed in falling order, so that slot 0 is taken first from the back.
  for (std::size_t s = slots; s > 0; --s) free_.push_back(s - 1);
  pieces_done_.assign(planets, 0);
  workers_.reserve(static_cast<std::size_t>(queue.workers()));
  for (int w = 0; w < queue.workers(); ++w) workers_.push_back(queue.Submit([this] { Work(); }));
}

bool ReportTeam::RunOne(std::unique_lock<std::mutex>& lock) {
  if (!posted_.empty()) {
    const std::size_t slot = posted_.back();
    posted_.pop_back();
    lock.unlock();
    bool converted = true;
    try {
      convert_(slot);
    } catch (const std::bad_alloc&) {
      converted = false;
    }
    lock.lock();
    if (!converted) failed_ = true;
    // The slot is freed even after a failure; otherwise the caller could wait for it forever.
    free_.push_back(slot);
    --converting_;
    progress_.notify_one();
    return true;
  }
  // With 4 pieces per planet and 2 planets released, numbers below 8 may run; number 6 is piece 2
  // of planet 1.
  if (next_piece_ < released_ * pieces_per_planet_) {
    const std::size_t planet = next_piece_ / pieces_per_planet_;
    const std::size_t piece = next_piece_ % pieces_per_planet_;
    ++next_piece_;
    lock.unlock();
    piece_(planet, piece);
    lock.lock();
    if (++pieces_done_[planet] == pieces_per_planet_) progress_.notify_one();
    return true;
  }
  return false;
}

void ReportTeam::Work() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!RunOne(lock)) work_.wait(lock);
  }
}

// The caller must post the slots it takes: if it held them all, nothing could end this wait.
std::size_t ReportTeam::TakeFreeSlot() {
  std::unique_lock lock(mutex_);
  while (free_.empty()) {
    if (!RunOne(lock)) progress_.wait(lock);
  }
  const std::size_t slot = free_.back();
  free_.pop_back();
  return slot;
}

void ReportTeam::PostSlot(std::size_t slot) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(slot);
    ++converting_;
  }
  work_.notify_one();
}

bool ReportTeam::ConversionFailed() {
  std::lock_guard lock(mutex_);
  return failed_;
}

bool ReportTeam::FinishConversions() {
  std::unique_lock lock(mutex_);
  while (converting_ != 0) {
    if (!RunOne(lock)) progress_.wait(lock);
  }
  return !failed_;
}

void ReportTeam::SetPiecesPerPlanet(std::size_t pieces) {
  std::lock_guard lock(mutex_);
  pieces_per_planet_ = pieces;
}

void ReportTeam::ReleasePlanet() {
  {
    std::lock_guard lock(mutex_);
    ++released_;
  }
  work_.notify_all();
}

// The planet must have been released already, or its pieces can never finish.
void ReportTeam::WaitPlanet(std::size_t planet) {
  std::unique_lock lock(mutex_);
  while (pieces_done_[planet] < pieces_per_planet_) {
    // Only pieces of this planet or earlier ones: later ones can wait.
    if (next_piece_ >= (planet + 1) * pieces_per_planet_ || !RunOne(lock)) progress_.wait(lock);
  }
}

}  // namespace skyl::report
