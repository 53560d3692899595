#include "work/work_queue.h"

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace skyl::work {
namespace {

TEST(WorkQueueTest, RunsEveryTaskAndHandsBackExceptions) {
  for (int workers : {0, 1, 4}) {
    WorkQueue queue(workers);
    std::vector<int> results(100, 0);
    std::vector<std::future<void>> done;
    for (int i = 0; i < 100; ++i) {
      done.push_back(queue.Submit([&results, i] {
        if (i == 42) throw std::bad_alloc();
        results[i] = i * i;
      }));
    }
    for (int i = 0; i < 100; ++i) {
      if (i == 42) {
        EXPECT_THROW(done[i].get(), std::bad_alloc);
      } else {
        done[i].get();
        EXPECT_EQ(results[i], i * i);
      }
    }
  }
}

// While the only worker is held up, the owner runs the queued tasks itself
// as it waits for the last of them.
TEST(WorkQueueTest, TheOwnerRunsQueuedTasksWhileItWaits) {
  WorkQueue queue(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  std::future<void> held = queue.Submit([&started, released] {
    started.set_value();
    released.wait();
  });
  started.get_future().wait();
  std::vector<std::thread::id> ran_on(5);
  std::vector<std::future<void>> done;
  for (std::size_t i = 0; i < ran_on.size(); ++i) {
    done.push_back(queue.Submit([&ran_on, i] { ran_on[i] = std::this_thread::get_id(); }));
  }
  queue.Wait(done.back());
  for (std::size_t i = 0; i < ran_on.size(); ++i) {
    EXPECT_TRUE(done[i].wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    EXPECT_EQ(ran_on[i], std::this_thread::get_id()) << i;
  }
  release.set_value();
  queue.Wait(held);
  held.get();
}

TEST(WorkQueueTest, ThreadCountFromTheEnvironmentOrTheCores) {
  const struct {
    const char* setting;
    bool taken;
  } cases[] = {{"1", true},   {"7", true},   {"1024", true}, {"0", false},
               {"-2", false}, {"3x", false}, {"", false},    {"1025", false}};
  ::unsetenv("SKYL_THREADS");
  const int cores = ThreadCount();
  EXPECT_GE(cores, 1);
  for (const auto& c : cases) {
    ::setenv("SKYL_THREADS", c.setting, 1);
    EXPECT_EQ(ThreadCount(), c.taken ? std::atoi(c.setting) : cores) << c.setting;
  }
  ::unsetenv("SKYL_THREADS");
}

}  // namespace
}  // namespace skyl::work
