// An ordered pipeline on a work queue: the owner fills jobs and submits them
// in order, a step runs on each job on the queue's workers, and the owner
// takes the jobs back in the order it submitted them, whatever order their
// steps end in. At most `window` jobs are under way, and job objects taken
// back are handed out again by Prepare with what they hold (their buffers
// keep their room).
//
// Threading: only the owner (the thread that owns the queue) calls the
// methods; the step runs on the workers, and on the owner while it waits. A
// job is the step's from Submit until the owner's Wait for it returns, and
// the owner's otherwise. With no workers the step runs at once in Submit.
#ifndef SKYL_WORK_ORDERED_PIPELINE_H_
#define SKYL_WORK_ORDERED_PIPELINE_H_

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "work/work_queue.h"

namespace skyl::work {

// Job must be default-constructible; the step may throw (std::bad_alloc
// among others), and its exception comes back from Wait for that job.
template <class Job>
class OrderedPipeline {
 public:
  // A window of 0 is taken as 1. Throws std::bad_alloc.
  OrderedPipeline(WorkQueue& queue, std::size_t window, std::function<void(Job&)> step)
      : queue_(queue), step_(std::move(step)), slots_(std::max<std::size_t>(window, 1)) {
    // Room for every job object there can be, so that Pop never allocates.
    free_.reserve(slots_.size() + 1);
  }
  // Waits for every job still under way; never throws.
  ~OrderedPipeline() {
    Clear();
    // The last workers to end a step let go of the lock.
    std::lock_guard lock(mutex_);
  }
  OrderedPipeline(const OrderedPipeline&) = delete;
  OrderedPipeline& operator=(const OrderedPipeline&) = delete;

  // Jobs submitted and not yet popped.
  std::size_t size() const { return count_; }
  std::size_t window() const { return slots_.size(); }
  bool full() const { return count_ == slots_.size(); }

  // Makes job objects now until there are window() of them, so that the
  // Prepare calls of a run that never prepares a job while the window is full
  // allocate nothing. Throws std::bad_alloc.
  void MakeJobs() {
    while (free_.size() + count_ + (prepared_ != nullptr ? 1 : 0) < slots_.size()) {
      free_.push_back(std::make_unique<Job>());
    }
  }

  // The job to fill before Submit: the one prepared before and not yet
  // submitted, else a popped one, as it was left, else a new one. May be
  // called while the window is full. Throws std::bad_alloc (for a new one).
  Job& Prepare() {
    if (prepared_ == nullptr) {
      if (!free_.empty()) {
        prepared_ = std::move(free_.back());
        free_.pop_back();
      } else {
        prepared_ = std::make_unique<Job>();
      }
    }
    return *prepared_;
  }

  // Runs the step on the prepared job, on a worker, or at once here when the
  // queue has none. Never throws: where there is no memory to queue the step
  // it runs here too. Only when a job is prepared and the window is not full.
  void Submit() {
    assert(prepared_ != nullptr && !full());
    Slot* const slot = &slots_[(head_ + count_) % slots_.size()];
    slot->job = std::move(prepared_);
    slot->error = nullptr;
    slot->done.store(false, std::memory_order_relaxed);  // the queue hands it over
    try {
      queue_.Post([this, slot] { Run(*slot); });
    } catch (const std::bad_alloc&) {
      Run(*slot);
    }
    ++count_;
  }

  // The i-th oldest job (0 the oldest) once its step has run, running queued
  // tasks here meanwhile. Rethrows the exception that the step threw, at every
  // Wait for that job; the job stays in the pipeline until popped.
  Job& Wait(std::size_t i = 0) {
    assert(i < count_);
    Slot& slot = slots_[(head_ + i) % slots_.size()];
    Settle(slot);
    if (slot.error != nullptr) std::rethrow_exception(slot.error);
    return *slot.job;
  }

  // Takes the oldest job out, after its step has run, and keeps its object
  // for Prepare. An exception of its step not taken by Wait is dropped.
  void Pop() {
    assert(count_ != 0);
    Slot& slot = slots_[head_];
    Settle(slot);
    slot.error = nullptr;
    free_.push_back(std::move(slot.job));
    head_ = (head_ + 1) % slots_.size();
    --count_;
  }

  // Waits for every job under way and takes them all out, their exceptions
  // dropped: for a run that stops early. Never throws.
  void Clear() {
    while (count_ != 0) Pop();
  }

 private:
  struct Slot {
    std::unique_ptr<Job> job;
    std::exception_ptr error;  // the step's, set before done
    std::atomic<bool> done{true};
  };

  // Runs the step of slot's job, on whichever thread, and tells its end.
  void Run(Slot& slot) noexcept {
    try {
      step_(*slot.job);
    } catch (...) {
      slot.error = std::current_exception();
    }
    // Under the lock, which the owner takes before the pipeline goes: a
    // worker may touch the pipeline after done only until it lets go of it.
    std::lock_guard lock(mutex_);
    slot.done.store(true, std::memory_order_release);
    if (waiting_) ended_.notify_one();
  }

  // Waits for the step of slot to end, running queued tasks meanwhile. With
  // none queued, every step still to end runs on a worker.
  void Settle(const Slot& slot) {
    while (!slot.done.load(std::memory_order_acquire)) {
      if (queue_.RunOne()) continue;
      std::unique_lock lock(mutex_);
      waiting_ = true;
      ended_.wait(lock, [&slot] { return slot.done.load(std::memory_order_relaxed); });
      waiting_ = false;
    }
  }

  WorkQueue& queue_;
  const std::function<void(Job&)> step_;
  std::mutex mutex_;
  std::condition_variable ended_;  // a step ended while the owner waits
  bool waiting_ = false;           // guarded by mutex_
  std::vector<Slot> slots_;        // a ring: count_ jobs from head_
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::unique_ptr<Job> prepared_;
  std::vector<std::unique_ptr<Job>> free_;  // popped or made ahead, for Prepare
};

}  // namespace skyl::work

#endif  // SKYL_WORK_ORDERED_PIPELINE_H_
