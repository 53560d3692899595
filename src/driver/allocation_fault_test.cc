// Lack of memory at every allocation of count, export, select and shuffle,
// as SQLite tests its own: the k-th allocation of a run made to fail for k = 1, 2, ... until
// a run makes fewer than k, once with only that one failing (transient) and
// once with every one from it on (persistent), on one thread and on
// several, so that the workers' roads meet a failed allocation too. Every
// run ends with the output of a run without failures, or with "skyl: out of
// memory" and status 1, an -o file left as it was and no temporary file
// beside it; a crash, a hang or (under AddressSanitizer) a leak fails the
// test program.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/count_command.h"
#include "driver/export_command.h"
#include "driver/in_process_test_util.h"
#include "driver/memory_reserve.h"
#include "driver/select_command.h"
#include "driver/shuffle_command.h"
#include "testing/failing_allocations.h"
#include "testing/test_util.h"

namespace skyl::driver {
namespace {

// A record with all 19 planets, spread over the signs and degrees.
std::string FullRecord(int i) {
  return testing::FullRecord("Person " + std::to_string(i), i);
}

// The names in a directory, sorted: a temporary file left behind shows.
std::vector<std::string> Listing(const testing::TempDir& dir) {
  return testing::DirectoryNames(dir.path());
}

struct Road {
  const char* what;
  DataCommand command;
  std::vector<std::string> args;
  std::string output;  // the -o file among args, or empty for standard output
  std::string err;     // what a run that does not fail prints on standard error
};

struct Tally {
  long runs = 0;
  long failed = 0;  // runs that ended for lack of memory
};

constexpr long kMostAllocations = 20000;

TEST(AllocationFaultTest, CountAndExportEndWholeOrOutOfMemoryAtEveryAllocation) {
  if (!testing::kAllocationsCanFail) GTEST_SKIP() << "allocations cannot be made to fail here";
  // As main does: room for the news of lack of memory.
  ASSERT_TRUE(KeepMemoryReserve());
  testing::TempDir dir;
  // Three chunks of the parallel reader, and some exact duplicates.
  std::string group;
  int records = 0;
  for (; group.size() < 300 * 1024; ++records) {
    group += FullRecord(records % 700 == 699 ? 3 : records);
  }
  testing::WriteFile(dir / "group.dat", group);
  std::string control;
  for (int i = 0; i < 40; ++i) control += FullRecord(i * 3);
  testing::WriteFile(dir / "control.dat", control);
  // A group with birth data, for shuffle.
  std::string births;
  for (int i = 0; i < 100; ++i) {
    std::string record = FullRecord(i);
    record.insert(record.size() - 4, "+birth 19" + std::to_string(10 + i % 90) + "-0" +
                                         std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) +
                                         " 1" + std::to_string(i % 10) + ":3" +
                                         std::to_string(i % 10) + (i % 4 ? " ST" : " DT") +
                                         " +01:00 13:24E 52:31N Berlin\n");
    births += record;
  }
  testing::WriteFile(dir / "births.dat", births);
  const std::string earlier = "EARLIER\n";
  const std::string stdout_path = dir / "stdout";

  const Road roads[] = {
      {"count with a control",
       CountCommand,
       {"--unique", "--control", dir / "control.dat", "-o", dir / "out.txt", dir / "group.dat"},
       dir / "out.txt",
       ""},
      {"export as CSV",
       ExportCommand,
       {"--unique", "-o", dir / "out.csv", dir / "group.dat"},
       dir / "out.csv",
       ""},
      {"export as JSON Lines to standard output",
       ExportCommand,
       {"--format", "jsonl", dir / "group.dat"},
       "",
       ""},
      // Every record holds: the duplicates are what --unique leaves out.
      {"select",
       SelectCommand,
       {"--unique", "--where", "Sun known", "-o", dir / "out.dat", dir / "group.dat"},
       dir / "out.dat",
       "skyl: selected " + std::to_string(records - records / 700) + " of " +
           std::to_string(records) + " records\n"},
      {"shuffle",
       ShuffleCommand,
       {"--copies", "3", "--recouple", "all", "-o", dir / "out.as", dir / "births.dat"},
       dir / "out.as",
       ""},
  };
  for (const Road& road : roads) {
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(std::string(road.what) + " on " + std::to_string(threads) + " threads");
      if (!road.output.empty()) testing::WriteFile(road.output, earlier);
      const InProcessRun free_run = RunInProcess(road.command, road.args, stdout_path, threads);
      ASSERT_EQ(free_run.status, 0) << free_run.err;
      ASSERT_EQ(free_run.err, road.err);
      const std::string complete =
          road.output.empty() ? free_run.out : testing::ReadFile(road.output);
      ASSERT_GT(complete.size(), 1000u);
      const std::vector<std::string> files = Listing(dir);
      for (const bool persistent : {false, true}) {
        Tally tally;
        bool reached = true;
        for (long k = 1; reached; ++k) {
          // A few hundred allocations a run today: far fewer than this.
          ASSERT_LT(k, kMostAllocations) << "the loop does not end";
          if (!road.output.empty()) testing::WriteFile(road.output, earlier);
          const InProcessRun run = RunInProcess(
              road.command, road.args, stdout_path, threads,
              [&] { testing::FailAllocations({.Nth = k, .Persistent = persistent}); },
              [&] {
                testing::StopFailingAllocations();
                reached = testing::AllocationFailureReached();
              });
          ++tally.runs;
          const std::string where =
              "allocation " + std::to_string(k) + (persistent ? " and on" : " alone");
          const std::string left = road.output.empty() ? run.out : testing::ReadFile(road.output);
          if (run.status == 0) {
            EXPECT_EQ(run.err, road.err) << where;
            EXPECT_TRUE(left == complete) << where;
          } else {
            ++tally.failed;
            EXPECT_TRUE(reached) << where;
            EXPECT_EQ(run.status, 1) << where;
            EXPECT_EQ(run.err, "skyl: out of memory\n") << where;
            if (road.output.empty()) {
              // Standard output holds what was written before the failure.
              EXPECT_EQ(complete.compare(0, left.size(), left), 0) << where;
            } else {
              EXPECT_EQ(left, earlier) << where;
            }
          }
          EXPECT_EQ(Listing(dir), files) << where;
          // One finding is enough to look into; the same one at every k
          // after it is not.
          if (::testing::Test::HasFailure()) return;
        }
        // The runs did meet failures, most of which stop them; those that
        // did not (a speed-up done without) showed their whole output.
        EXPECT_GT(tally.failed, tally.runs / 2);
      }
    }
  }
}

}  // namespace
}  // namespace skyl::driver
