/*
 * Checks how the worker count and the reserve-ahead flag are derived, first from given settings,
 * core counts and limits, then from the running process. The first two tests pass plain arguments
 * to MakeRunPolicy, so neither the environment nor the machine's cores enter their inputs. The
 * last test changes the process's own limits and SKYL_THREADS, and compares the cores found with a
 * count read separately from /proc.
 */
#include "driver/run_policy.h"

#include <stdlib.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace skyl::driver {
namespace {

TEST(RunPolicyTest, WorkersFromTheSettingOrTheCoresAndNoneUnderALimit) {
  const struct {
    const char* setting;  // SKYL_THREADS, or null when unset
    int cores;
    bool unlimited;
    // The run's own thread is not counted: "7" gives 6, while "3x" is refused and 8 cores give 7.
    int workers;
  } cases[] = {
      {"1", 8, true, 0},     {"7", 8, true, 6},           {"1024", 8, true, 1023},
      {"16", 2, true, 15},   {nullptr, 8, true, 7},       {nullptr, 1, true, 0},
      {"0", 8, true, 7},     {"-2", 8, true, 7},          {"3x", 8, true, 7},
      {"", 8, true, 7},      {"1025", 8, true, 7},        {" 4", 8, true, 7},
      {"+4", 8, true, 7},    {"99999999999", 3, true, 2}, {nullptr, 0, true, 0},
      {"junk", -1, true, 0},  // cores unknown: one thread
      {"7", 8, false, 0},    {nullptr, 8, false, 0},      {"1", 1, false, 0},
  };
  for (const auto& c : cases) {
    const std::string where = std::string(c.setting ? c.setting : "unset") + ", " +
                              std::to_string(c.cores) + " cores" + (c.unlimited ? "" : ", limited");
    const work::RunPolicy policy = MakeRunPolicy(c.setting, c.cores, c.unlimited);
    EXPECT_EQ(policy.Workers, c.workers) << where;
    EXPECT_EQ(policy.ReserveAhead, c.unlimited) << where;
  }
}

TEST(RunPolicyTest, TheTuningNumbersAreTheMeasuredOnes) {
  const work::Tuning tune = MakeRunPolicy(nullptr, 4, true).Tune;
  EXPECT_EQ(tune.ChunkBytes, 131072u);
  EXPECT_EQ(tune.ChunkWindow, 64u);
  EXPECT_EQ(tune.ChunkWindowPerWorker, 4u);
  EXPECT_EQ(tune.CopyChunkBytes, 262144u);
  EXPECT_EQ(tune.CopyChunkWindow, 28u);
  EXPECT_EQ(tune.ExportPieces, 32u);
  EXPECT_EQ(tune.CountBatch, 1024u);
  EXPECT_EQ(tune.ReportChunkPeople, 1024u);
  EXPECT_EQ(tune.ReportChunkWindow, 64u);
  EXPECT_EQ(tune.ReportPieceChunks, 16u);
  EXPECT_EQ(tune.ReportPlanetsInFlight, 2u);
}

// The cores in /proc/self/status, as the kernel lists them: "0-3,8,10-11".
int CoresAllowed() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Cpus_allowed_list:", 0) != 0) continue;
    // The blank after the colon stays in the first range; std::stoi skips it.
    std::istringstream list(line.substr(line.find(':') + 1));
    int count = 0;
    std::string range;
    while (std::getline(list, range, ',')) {
      const std::size_t dash = range.find('-');
      // Both ends of a range count: "0-3,8,10-11" gives 4 + 1 + 2 = 7.
      count += dash == std::string::npos
                   ? 1
                   : std::stoi(range.substr(dash + 1)) - std::stoi(range.substr(0, dash)) + 1;
    }
    return count;
  }
  // No such line was found; the caller's ASSERT_GE then ends the test before any comparison.
  return -1;
}

TEST(RunPolicyTest, ThisProcessesCoresLimitsAndSetting) {
  const int cores = CoresAllowed();
  ASSERT_GE(cores, 1);
  EXPECT_EQ(AffinityCores(), cores);

  // A soft limit, however high, is a limit; taken back after.
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit saved;
    ASSERT_EQ(::getrlimit(resource, &saved), 0);
    // A limit inherited from the environment already settles the answer, so none is set here.
    if (saved.rlim_cur != RLIM_INFINITY) {
      EXPECT_FALSE(AddressSpaceUnlimited());
      continue;
    }
    rlimit high = saved;
    // Finite, yet far above what the test uses. Only the soft limit changes, so the saved value
    // can be set again without privilege.
    high.rlim_cur = rlim_t{1} << 60;
    ASSERT_EQ(::setrlimit(resource, &high), 0);
    EXPECT_FALSE(AddressSpaceUnlimited()) << resource;
    EXPECT_EQ(ProcessRunPolicy().Workers, 0) << resource;
    EXPECT_FALSE(ProcessRunPolicy().ReserveAhead) << resource;
    // Without this, the address-space limit would still hold in the RLIMIT_DATA round and hide a
    // data limit that went unnoticed.
    ASSERT_EQ(::setrlimit(resource, &saved), 0);
  }
  const bool unlimited = AddressSpaceUnlimited();

  // The one place that reads the environment.
  ::setenv("SKYL_THREADS", "5", 1);
  EXPECT_EQ(ProcessRunPolicy().Workers, unlimited ? 4 : 0);
  ::setenv("SKYL_THREADS", "none", 1);
  // Not a number, so the cores decide, just as when the variable is unset below.
  EXPECT_EQ(ProcessRunPolicy().Workers, unlimited ? cores - 1 : 0);
  ::unsetenv("SKYL_THREADS");
  EXPECT_EQ(ProcessRunPolicy().Workers, unlimited ? cores - 1 : 0);
  EXPECT_EQ(ProcessRunPolicy().ReserveAhead, unlimited);
}

}  // namespace
}  // namespace skyl::driver
