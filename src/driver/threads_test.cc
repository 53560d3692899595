// Every command gives the same bytes, console and messages included, on one
// thread and on many, on datafiles large enough to be cut into many chunks
// and damaged so that records, warnings and long lines fall across the cuts.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/end_to_end_test_util.h"
#include "testing/process_runner.h"

namespace skyl::driver {
namespace {

// Records as the writer makes them, some duplicated, some damaged: missing
// and doubled end lines, lines of several pieces, carriage returns, NULs,
// positions outside their signs.
std::string DamagedDatafile(unsigned seed, int people) {
  std::mt19937 random(seed);
  const char* const planets[] = {"Sun", "Moon", "Mars", "Saturn", "Poseido"};
  const char* const signs[] = {"Ari", "Tau", "Leo", "Vir", "Sco", "Pis"};
  std::string text;
  for (int p = 0; p < people; ++p) {
    text += "Name=Person " + std::to_string(random() % (people / 2 + 1)) + "\n";
    for (int i = random() % 6; i > 0; --i) {
      text += std::string(planets[random() % 5]) + "=" + std::to_string(random() % 30) +
              signs[random() % 6] + std::to_string(10 + random() % 50) +
              (random() % 3 ? " \n" : " R\r\n");
    }
    switch (random() % 40) {
      case 0:
        break;  // no end line
      case 1:
        text += "End\nEnd\n";
        break;
      case 2:
        text += std::string(300 + random() % 300, 'x') + "\nEnd\n";
        break;
      case 3:
        text += std::string(
            "Sun=01Ari\0"
            "02 R\nEnd\n",
            19);
        break;
      case 4:
      case 5:
        text += "Mars=99Leo-5 \nMoon=30Pis60 R\nEnd\n";
        break;
      default:
        text += "End\n";
    }
  }
  return text;
}

class ThreadsTest : public SkylTest {};

TEST_F(ThreadsTest, EveryCommandGivesTheSameBytesOnAnyNumberOfThreads) {
  Put("a.dat", DamagedDatafile(1, 12000));  // about 1 MB: several chunks each
  Put("b.dat", DamagedDatafile(2, 6000));
  const std::vector<std::vector<std::string>> commands = {
      {"write", "?.dat", "report.txt"},
      {"count", "a.dat"},
      {"count", "--unique", "--format", "json", "a.dat", "--control", "b.dat"},
      {"export", "b.dat", "a.dat"},
      {"export", "--unique", "--format", "jsonl", "a.dat"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    std::string one_thread;
    for (const std::string threads : {"1", "2", "16"}) {
      std::remove(Path("report.txt").c_str());
      testing::RunOptions options;
      options.cwd = dir_.path().string();
      options.env = {"SKYL_THREADS=" + threads};
      const testing::Outcome run = testing::Run(SKYL_BINARY, command, options);
      ASSERT_EQ(run.status, 0) << run.err;
      const std::string all = run.out + "\n--- stderr\n" + run.err + "\n--- report\n" +
                              (Exists("report.txt") ? File("report.txt") : "");
      if (threads == "1") {
        one_thread = all;
        EXPECT_NE(run.out + run.err, "");
        continue;
      }
      EXPECT_TRUE(all == one_thread) << "SKYL_THREADS=" << threads << " differs";
    }
  }
}

}  // namespace
}  // namespace skyl::driver
