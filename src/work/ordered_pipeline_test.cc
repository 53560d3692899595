#include "work/ordered_pipeline.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace skyl::work {
namespace {

struct NumberJob {
  int In = -1;
  long long Out = -1;
  std::thread::id Ran;
};

void Square(NumberJob& job) {
  job.Out = static_cast<long long>(job.In) * job.In;
  job.Ran = std::this_thread::get_id();
}

// Submits n jobs numbered from 0, taking the oldest back whenever the window
// is full and the rest at the end. Returns the jobs' numbers and results in
// the order taken.
std::vector<std::pair<int, long long>> RunNumbers(OrderedPipeline<NumberJob>& pipeline, int n) {
  std::vector<std::pair<int, long long>> taken;
  auto take = [&] {
    const NumberJob& job = pipeline.Wait();
    taken.emplace_back(job.In, job.Out);
    pipeline.Pop();
  };
  for (int i = 0; i < n; ++i) {
    if (pipeline.full()) take();
    pipeline.Prepare().In = i;
    pipeline.Submit();
  }
  while (pipeline.size() != 0) take();
  return taken;
}

TEST(OrderedPipelineTest, JobsComeBackInTheOrderSubmittedWhateverOrderTheyEndIn) {
  for (int workers : {0, 1, 4}) {
    for (std::size_t window : {1, 3, 16}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, window " + std::to_string(window));
      WorkQueue queue(workers);
      // Steps of uneven length, so that later ones often end first.
      OrderedPipeline<NumberJob> pipeline(queue, window, [](NumberJob& job) {
        std::this_thread::sleep_for(std::chrono::microseconds((job.In * 7919) % 5 * 100));
        Square(job);
      });
      const auto taken = RunNumbers(pipeline, 200);
      ASSERT_EQ(taken.size(), 200u);
      for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(taken[i].first, i);
        EXPECT_EQ(taken[i].second, static_cast<long long>(i) * i);
      }
    }
  }
}

// Job 0's step cannot end before job 1's has: the owner still gets job 0
// first.
TEST(OrderedPipelineTest, AnOlderJobThatEndsLastIsStillTakenFirst) {
  for (int workers : {1, 3}) {
    WorkQueue queue(workers);
    std::promise<void> second_done;
    std::shared_future<void> second = second_done.get_future().share();
    std::vector<int> ended;
    std::mutex ended_mutex;
    OrderedPipeline<NumberJob> pipeline(queue, 2, [&](NumberJob& job) {
      if (job.In == 0) second.wait();
      Square(job);
      std::lock_guard lock(ended_mutex);
      ended.push_back(job.In);
      if (job.In == 1) second_done.set_value();
    });
    for (int i : {0, 1}) {
      pipeline.Prepare().In = i;
      pipeline.Submit();
    }
    EXPECT_EQ(pipeline.Wait().In, 0);
    EXPECT_EQ(pipeline.Wait().Out, 0);
    EXPECT_EQ(pipeline.Wait(1).In, 1);
    EXPECT_EQ(pipeline.Wait(1).Out, 1);
    pipeline.Pop();
    EXPECT_EQ(pipeline.Wait().In, 1);
    pipeline.Pop();
    std::lock_guard lock(ended_mutex);
    EXPECT_EQ(ended, (std::vector<int>{1, 0}));
  }
}

// No more than the window's jobs are under way: with every step held, the
// steps that have started are the window's, and the pipeline is full.
TEST(OrderedPipelineTest, AtMostTheWindowIsUnderWay) {
  WorkQueue queue(8);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> started{0};
  std::atomic<int> running{0};
  std::atomic<int> most_running{0};
  OrderedPipeline<NumberJob> pipeline(queue, 3, [&](NumberJob& job) {
    ++started;
    const int now = ++running;
    for (int seen = most_running; now > seen && !most_running.compare_exchange_weak(seen, now);) {
    }
    if (job.In < 3) released.wait();
    Square(job);
    --running;
  });
  EXPECT_EQ(pipeline.window(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(pipeline.full());
    EXPECT_EQ(pipeline.size(), static_cast<std::size_t>(i));
    pipeline.Prepare().In = i;
    pipeline.Submit();
  }
  EXPECT_TRUE(pipeline.full());
  EXPECT_EQ(pipeline.size(), 3u);
  while (started < 3) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(started.load(), 3);
  release.set_value();
  const auto taken = RunNumbers(pipeline, 0);
  ASSERT_EQ(taken.size(), 3u);
  // More jobs after those: never more than three at once.
  std::vector<std::pair<int, long long>> more = RunNumbers(pipeline, 50);
  EXPECT_EQ(more.size(), 50u);
  EXPECT_LE(most_running.load(), 3);
  EXPECT_EQ(pipeline.size(), 0u);
  EXPECT_FALSE(pipeline.full());
  EXPECT_EQ(OrderedPipeline<NumberJob>(queue, 0, Square).window(), 1u);
}

struct BufferJob {
  int Number = 0;
  std::vector<char> Buffer;
  int Uses = 0;
};

TEST(OrderedPipelineTest, JobObjectsAreReusedWithTheirBuffers) {
  for (int workers : {0, 3}) {
    WorkQueue queue(workers);
    OrderedPipeline<BufferJob> pipeline(queue, 4, [](BufferJob& job) {
      ++job.Uses;
      job.Buffer.assign(1000 + job.Number % 7, static_cast<char>('a' + job.Number % 26));
    });
    std::set<const BufferJob*> objects;
    for (int i = 0; i < 100; ++i) {
      if (pipeline.full()) {
        EXPECT_EQ(pipeline.Wait().Number, i - 4);
        pipeline.Pop();
      }
      BufferJob& job = pipeline.Prepare();
      // A job as its last step left it: contents and room.
      if (i >= 4) {
        EXPECT_GE(job.Uses, 1) << i;
        EXPECT_GE(job.Buffer.capacity(), 1000u) << i;
        EXPECT_EQ(job.Buffer.size(), 1000u + (job.Number % 7)) << i;
      }
      EXPECT_EQ(&pipeline.Prepare(), &job) << "prepared twice";
      objects.insert(&job);
      job.Number = i;
      pipeline.Submit();
    }
    pipeline.Clear();
    EXPECT_EQ(objects.size(), 4u) << workers << " workers";
  }
}

TEST(OrderedPipelineTest, MadeJobsAreTheOnesPrepared) {
  WorkQueue queue(0);
  OrderedPipeline<NumberJob> pipeline(queue, 3, Square);
  NumberJob& held = pipeline.Prepare();
  pipeline.MakeJobs();
  std::set<const NumberJob*> objects = {&held};
  for (int i = 0; i < 3; ++i) {
    objects.insert(&pipeline.Prepare());
    pipeline.Submit();
  }
  EXPECT_EQ(objects.size(), 3u);
  EXPECT_TRUE(pipeline.full());
  // The window is full, and all three objects are in it: a fourth is new.
  EXPECT_EQ(objects.count(&pipeline.Prepare()), 0u);
}

// A step that throws: Wait for its job rethrows, every time; the jobs before
// and after it are as if it had not thrown.
TEST(OrderedPipelineTest, AStepsExceptionComesBackAtTheWaitForItsJob) {
  for (int workers : {0, 1, 4}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    WorkQueue queue(workers);
    OrderedPipeline<NumberJob> pipeline(queue, 8, [](NumberJob& job) {
      if (job.In == 3) throw std::runtime_error("job 3 failed");
      if (job.In == 5) throw std::bad_alloc();
      Square(job);
    });
    for (int i = 0; i < 8; ++i) {
      pipeline.Prepare().In = i;
      pipeline.Submit();
    }
    for (int i = 0; i < 8; ++i) {
      if (i == 3) {
        for (int again = 0; again < 2; ++again) {
          try {
            pipeline.Wait();
            ADD_FAILURE() << "no exception";
          } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "job 3 failed");
          }
        }
      } else if (i == 5) {
        EXPECT_THROW(pipeline.Wait(), std::bad_alloc);
      } else {
        EXPECT_EQ(pipeline.Wait().Out, static_cast<long long>(i) * i) << i;
      }
      pipeline.Pop();
    }
    EXPECT_EQ(pipeline.size(), 0u);
    // The job objects of the failed steps are reused like the others.
    pipeline.Prepare().In = 9;
    pipeline.Submit();
    EXPECT_EQ(pipeline.Wait().Out, 81);
  }
}

// A job's exception leaves the jobs behind it running; they are waited for
// before the owner goes on, by Clear or by the pipeline's end, and their
// objects are not freed while their steps run.
TEST(OrderedPipelineTest, AfterAFailureTheOtherJobsAreStillWaitedFor) {
  for (bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "Clear" : "destruction");
    WorkQueue queue(4);
    std::atomic<int> started{0};
    std::atomic<int> ended{0};
    {
      OrderedPipeline<NumberJob> pipeline(queue, 6, [&](NumberJob& job) {
        ++started;
        if (job.In == 0) throw std::runtime_error("first");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Square(job);
        ++ended;
      });
      for (int i = 0; i < 6; ++i) {
        pipeline.Prepare().In = i;
        pipeline.Submit();
      }
      EXPECT_THROW(pipeline.Wait(), std::runtime_error);
      if (clear) {
        pipeline.Clear();
        EXPECT_EQ(pipeline.size(), 0u);
        EXPECT_EQ(started.load(), 6);
        EXPECT_EQ(ended.load(), 5);
      }
    }
    EXPECT_EQ(started.load(), 6);
    EXPECT_EQ(ended.load(), 5);
  }
}

// The pipeline's end waits for steps still running on the workers, which
// write into job objects that go with it.
TEST(OrderedPipelineTest, DestructionWaitsForRunningJobs) {
  WorkQueue queue(3);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> started{0};
  std::atomic<int> ended{0};
  std::atomic<bool> destroyed{false};
  std::thread releaser;
  {
    OrderedPipeline<BufferJob> pipeline(queue, 5, [&](BufferJob& job) {
      ++started;
      released.wait();
      job.Buffer.assign(100000, 'x');
      ++ended;
    });
    for (int i = 0; i < 5; ++i) {
      pipeline.Prepare().Number = i;
      pipeline.Submit();
    }
    while (started < 3) std::this_thread::yield();
    releaser = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_FALSE(destroyed.load());
      release.set_value();
    });
  }
  destroyed = true;
  EXPECT_EQ(ended.load(), 5);
  releaser.join();
}

TEST(OrderedPipelineTest, WithoutWorkersTheStepRunsOnTheCallerInSubmit) {
  WorkQueue queue(0);
  int steps = 0;
  OrderedPipeline<NumberJob> pipeline(queue, 2, [&](NumberJob& job) {
    ++steps;
    if (job.In == 1) throw std::runtime_error("one");
    Square(job);
  });
  for (int i = 0; i < 2; ++i) {
    NumberJob& job = pipeline.Prepare();
    job.In = i + 6;
    pipeline.Submit();
    // Done before Submit returns, on this thread.
    EXPECT_EQ(steps, i + 1);
    EXPECT_EQ(job.Ran, std::this_thread::get_id());
    EXPECT_EQ(job.Out, (i + 6) * (i + 6));
  }
  pipeline.Pop();
  pipeline.Prepare().In = 1;
  pipeline.Submit();  // its exception waits for the Wait
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(pipeline.Wait().Out, 49);
  pipeline.Pop();
  EXPECT_THROW(pipeline.Wait(), std::runtime_error);
}

TEST(OrderedPipelineTest, WithWorkersTheStepsRunOffTheCallerToo) {
  WorkQueue queue(2);
  std::promise<void> start;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  OrderedPipeline<NumberJob> pipeline(queue, 2, [&](NumberJob& job) {
    start.set_value();
    released.wait();
    Square(job);
  });
  pipeline.Prepare().In = 2;
  pipeline.Submit();
  // Submit returned, and the step has started on a worker and waits there.
  start.get_future().wait();
  release.set_value();
  EXPECT_EQ(pipeline.Wait().Out, 4);
  EXPECT_NE(pipeline.Wait().Ran, std::this_thread::get_id());
}

}  // namespace
}  // namespace skyl::work
