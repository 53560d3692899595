// End to end: how the peak memory of count and export --unique grows with the
// number of distinct records, whose digests these commands keep to the end.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/process_runner.h"
#include "testing/sanitizers.h"
#include "testing/test_util.h"

namespace skyl {
namespace {

constexpr long kKib = 1024;

// count distinct records, each a name and no position: as small as records
// come, so that the digests are nearly all that a run holds for them.
std::string DistinctRecords(long count) {
  std::string text;
  text.reserve(static_cast<std::size_t>(count) * 18);
  for (long i = 0; i < count; ++i) {
    text += "Name=P";
    text += std::to_string(i);
    text += "\nEnd\n";
  }
  return text;
}

struct Measured {
  const char* command;
  std::vector<std::string> args;
  const char* threads;  // SKYL_THREADS
};

// At most 16 bytes a distinct record beyond what a run of a thousand takes,
// and at four million, beyond a fixed 64 MiB.
TEST(MemoryGrowthTest, EachDistinctRecordTakesAtMostSixteenBytes) {
  if (testing::kUnderShadowingSanitizer) {
    GTEST_SKIP() << "a sanitizer's shadow memory would be measured too";
  }
  testing::TempDir dir;
  const long sizes[3] = {1'000, 1'000'000, 4'000'000};
  const Measured commands[] = {
      // Several threads share count's digests.
      {"count", {"count", "many.dat"}, "SKYL_THREADS=4"},
      // One thread: on workers, the exporter holds a few chunks' records,
      // which for records this small would hide the digests.
      {"export --unique", {"export", "--unique", "-o", "/dev/null", "many.dat"}, "SKYL_THREADS=1"},
  };
  long peak_kib[3][2] = {};
  for (int s = 0; s < 3; ++s) {
    testing::WriteFile(dir / "many.dat", DistinctRecords(sizes[s]));
    for (int c = 0; c < 2; ++c) {
      testing::RunOptions options{.cwd = dir.path().string(), .measure_memory = true};
      options.env = {commands[c].threads};
      const testing::Outcome run = testing::Run(SKYL_BINARY, commands[c].args, options);
      ASSERT_EQ(run.status, 0) << commands[c].command << ": " << run.err;
      EXPECT_EQ(run.err, "") << commands[c].command;
      ASSERT_GT(run.peak_rss_kib, 0) << commands[c].command << ": not measured";
      peak_kib[s][c] = run.peak_rss_kib;
      if (c == 0) {
        // None taken for a duplicate of another.
        const std::string tally =
            " " + std::to_string(sizes[s]) + " records in 1 file; 0 duplicates\n";
        EXPECT_NE(run.out.find(tally), std::string::npos) << run.out.substr(0, 200);
      }
    }
  }
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(commands[c].command);
    // From a million records on, the readers' window of batches is full: what
    // grows beyond it is the digests alone.
    EXPECT_LE((peak_kib[2][c] - peak_kib[1][c]) * kKib, 16 * (sizes[2] - sizes[1]))
        << peak_kib[1][c] << " KiB at " << sizes[1] << " records, " << peak_kib[2][c] << " KiB at "
        << sizes[2];
    for (int s = 0; s < 3; ++s) {
      EXPECT_LE(peak_kib[s][c] * kKib, 64 * kKib * kKib + 16 * sizes[s])
          << peak_kib[s][c] << " KiB at " << sizes[s] << " records";
    }
  }
}

}  // namespace
}  // namespace skyl
