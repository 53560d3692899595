#include "work/work_queue.h"

#include <chrono>
#include <utility>

namespace skyl::work {

WorkQueue::WorkQueue(int workers) {
  // Threads or the memory for them that the system will not give are done
  // without: fewer threads are slower, but give the same result. Nothing may
  // leave the constructor while threads run, or they would never be joined.
  try {
    threads_.reserve(static_cast<std::size_t>(workers > 0 ? workers : 0));
  } catch (...) {
    return;
  }
  for (int i = 0; i < workers; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (...) {
      break;
    }
  }
}

WorkQueue::~WorkQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

std::future<void> WorkQueue::Submit(std::function<void()> task) {
  std::packaged_task<void()> packaged(std::move(task));
  std::future<void> done = packaged.get_future();
  if (threads_.empty()) {
    packaged();
    return done;
  }
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(packaged));
  }
  ready_.notify_one();
  return done;
}

void WorkQueue::Wait(const std::future<void>& done) {
  while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    std::packaged_task<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) break;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
  done.wait();
}

void WorkQueue::Work() {
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace skyl::work
