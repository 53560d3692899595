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
  Task queued;
  queued.Submitted = std::packaged_task<void()>(std::move(task));
  std::future<void> done = queued.Submitted.get_future();
  if (threads_.empty()) {
    queued.Run();
  } else {
    Queue(std::move(queued));
  }
  return done;
}

void WorkQueue::Post(std::function<void()> task) {
  if (threads_.empty()) {
    task();
    return;
  }
  Task queued;
  queued.Posted = std::move(task);
  Queue(std::move(queued));
}

void WorkQueue::Queue(Task task) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    // A busy worker takes the task once it is done: only an idle one needs
    // waking, which costs a system call. The tasks queued before this one
    // have woken as many idle workers as there are of them.
    wake = idle_ >= tasks_.size();
  }
  if (wake) ready_.notify_one();
}

bool WorkQueue::RunOne() {
  Task task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  task.Run();
  return true;
}

void WorkQueue::Wait(const std::future<void>& done) {
  while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready && RunOne()) {
  }
  done.wait();
}

void WorkQueue::Work() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      --idle_;
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task.Run();
  }
}

}  // namespace skyl::work
