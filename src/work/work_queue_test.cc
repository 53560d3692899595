#include "work/work_queue.h"

#include <atomic>
#include <chrono>
#include <future>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace skyl::work {
namespace {

TEST(WorkQueueTest, StartsTheWorkersItIsGiven) {
  // A negative count is treated like zero: asking for -3 gives 0 workers.
  const struct {
    int asked;
    int started;
  } cases[] = {{0, 0}, {1, 1}, {5, 5}, {-3, 0}};
  for (const auto& c : cases) EXPECT_EQ(WorkQueue(c.asked).workers(), c.started) << c.asked;
}

TEST(WorkQueueTest, RunsEveryTaskAndHandsBackExceptions) {
  for (int workers : {0, 1, 4}) {
    WorkQueue queue(workers);
    // Sized up front so that each task writes its own element without a lock; get() on its future
    // makes that write visible here.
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
        // The exception keeps its type through the future, and the tasks after number 42 still
        // run.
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
  // The worker must already hold the blocking task. Otherwise Wait below could pick it up on this
  // thread and block before reaching release.
  started.get_future().wait();
  std::vector<std::thread::id> ran_on(5);
  std::vector<std::future<void>> done;
  for (std::size_t i = 0; i < ran_on.size(); ++i) {
    done.push_back(queue.Submit([&ran_on, i] { ran_on[i] = std::this_thread::get_id(); }));
  }
  // Waiting for the fifth task also runs the four queued ahead of it.
  queue.Wait(done.back());
  for (std::size_t i = 0; i < ran_on.size(); ++i) {
    EXPECT_TRUE(done[i].wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    EXPECT_EQ(ran_on[i], std::this_thread::get_id()) << i;
  }
  // Must precede Wait(held), since the worker cannot finish that task until the promise is set.
  release.set_value();
  queue.Wait(held);
  held.get();
}

// Posted tasks have no future: they run on the workers, or at once on the
// caller with none, and the caller can run a queued one itself.
TEST(WorkQueueTest, PostedTasksRunOnTheWorkersOrAtOnce) {
  for (int workers : {0, 1, 4}) {
    WorkQueue queue(workers);
    std::vector<std::atomic<int>> ran(50);
    for (std::size_t i = 0; i < ran.size(); ++i) {
      queue.Post([&ran, i] { ++ran[i]; });
      if (workers == 0) {
        EXPECT_EQ(ran[i].load(), 1) << i;
      }
    }
    // Whatever is left: here, or on the workers.
    while (queue.RunOne()) {
    }
    // An empty queue does not mean finished tasks: a worker may still be running one it took, so
    // spin until every counter moves.
    for (std::size_t i = 0; i < ran.size(); ++i) {
      while (ran[i].load() == 0) std::this_thread::yield();
    }
    // Each once.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (std::size_t i = 0; i < ran.size(); ++i) {
      EXPECT_EQ(ran[i].load(), 1) << workers << " workers, task " << i;
    }
  }
}

// One task at a time wakes the worker that went idle last, again and again:
// the pool's other workers stay asleep. (A worker slow to go back to sleep
// lets one other in; waking them in turn would use all four.)
TEST(WorkQueueTest, TasksOneAtATimeWakeTheWorkerThatWentIdleLast) {
  WorkQueue queue(4);
  std::set<std::thread::id> ran_on;
  for (int i = 0; i < 12; ++i) {
    // Time for every idle worker to be asleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::thread::id id;
    std::future<void> done = queue.Submit([&id] { id = std::this_thread::get_id(); });
    done.wait();  // not queue.Wait, which would run it here
    ran_on.insert(id);
  }
  EXPECT_LE(ran_on.size(), 2u);
  EXPECT_EQ(ran_on.count(std::this_thread::get_id()), 0u);
}

TEST(WorkQueueTest, RunOneRunsTheOldestQueuedTaskHere) {
  WorkQueue queue(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  queue.Post([&started, released] {
    started.set_value();
    released.wait();
  });
  started.get_future().wait();
  // The blocking task has already been taken, so nothing is queued.
  EXPECT_FALSE(queue.RunOne());
  // Needs no lock, because both tasks that touch it run on this thread.
  std::vector<int> order;
  std::thread::id ran_on;
  queue.Post([&order] { order.push_back(1); });
  std::future<void> second = queue.Submit([&order, &ran_on] {
    order.push_back(2);
    ran_on = std::this_thread::get_id();
  });
  EXPECT_TRUE(queue.RunOne());
  EXPECT_EQ(order, std::vector<int>{1});
  EXPECT_TRUE(queue.RunOne());
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_TRUE(second.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
  EXPECT_FALSE(queue.RunOne());
  release.set_value();
}

}  // namespace
}  // namespace skyl::work
