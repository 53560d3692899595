#include "work/work_queue.h"

#include <sched.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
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

int ThreadCount() {
  if (const char* setting = std::getenv("SKYL_THREADS")) {
    int value = 0;
    const char* end = setting + std::strlen(setting);
    const auto [at, error] = std::from_chars(setting, end, value);
    if (error == std::errc() && at == end && value >= 1 && value <= 1024) return value;
  }
  cpu_set_t cores;
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0) {
    const int count = CPU_COUNT(&cores);
    if (count >= 1) return count;
  }
  return 1;
}

}  // namespace skyl::work
