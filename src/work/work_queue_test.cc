#include "work/work_queue.h"

#include <stdlib.h>

#include <atomic>
#include <new>
#include <stdexcept>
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
