#include "work/work_queue.h"

#include <chrono>
#include <new>
#include <utility>

namespace skyl::work {

WorkQueue::WorkQueue(int workers) {
  // Threads or the memory for them that the system will not give are done
  // without: fewer threads are slower, but give the same result. Nothing may
  // leave the constructor while threads run, or they would never be joined.
  const std::size_t wanted = static_cast<std::size_t>(workers > 0 ? workers : 0);
  try {
    threads_.reserve(wanted);
    sleepers_.reserve(wanted);
    sleeping_.reserve(wanted);
  } catch (...) {
    return;
  }
  for (std::size_t i = 0; i < wanted; ++i) {
    try {
      sleepers_.push_back(std::make_unique<Sleeper>());
      Sleeper& sleeper = *sleepers_.back();
      threads_.emplace_back([this, &sleeper] { Work(sleeper); });
    } catch (...) {
      break;
    }
  }
}

WorkQueue::~WorkQueue() {
  std::vector<Sleeper*> woken;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (Sleeper* sleeper : sleeping_) sleeper->Woken = true;
    waking_ += sleeping_.size();
    woken.swap(sleeping_);
  }
  for (Sleeper* sleeper : woken) sleeper->Ready.notify_one();
  for (std::thread& thread : threads_) thread.join();
}

std::future<void> WorkQueue::Submit(std::function<void()> task) {
  Task queued;
  queued.Submitted = std::packaged_task<void()>(std::move(task));
  std::future<void> done = queued.Submitted.get_future();
  if (threads_.empty()) {
    queued.Run();
    return done;
  }
  try {
    Queue(queued);
  } catch (const std::bad_alloc&) {
    // No room to queue it: run here. A packaged task given up unrun would
    // break its promise, which allocates, and so could end the process.
    queued.Run();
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
  Queue(queued);
}

void WorkQueue::Queue(Task& task) {
  Sleeper* wake = nullptr;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    // A busy worker takes the task once it is done: only an idle one needs
    // waking, which costs a system call, and only while fewer have been
    // woken than there are tasks waiting. The one that went idle last is
    // woken: its caches are the warmest, and a pool larger than the work
    // keeps its other threads asleep rather than taking turns on the cores.
    if (waking_ < tasks_.size() && !sleeping_.empty()) {
      wake = sleeping_.back();
      sleeping_.pop_back();
      wake->Woken = true;
      ++waking_;
    }
  }
  if (wake != nullptr) wake->Ready.notify_one();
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

void WorkQueue::Work(Sleeper& me) {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      while (tasks_.empty() && !stopping_) {
        me.Woken = false;
        sleeping_.push_back(&me);
        me.Ready.wait(lock, [&me] { return me.Woken; });
        --waking_;
      }
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task.Run();
  }
}

}  // namespace skyl::work
