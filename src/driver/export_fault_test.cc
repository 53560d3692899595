// A datafile whose reading fails part-way: the export stops with the read
// error, and standard output holds every record read before it, the same on
// one thread and on many.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "driver/export_command.h"
#include "driver/in_process_test_util.h"
#include "testing/failing_reads.h"
#include "testing/test_util.h"

namespace skyl::driver {
namespace {

TEST(ExportFaultTest, StandardOutputHoldsEveryRecordReadBeforeTheFailure) {
  testing::TempDir dir;
  const std::string path = dir / "people.dat";
  // Records of 29 bytes each, in many chunks: record i's end line is the 4
  // bytes from 29 i + 25, and the record is handed on with that line.
  constexpr int kRecords = 20000;
  std::string text;
  for (int i = 0; i < kRecords; ++i) {
    char record[64];
    std::snprintf(record, sizeof record, "Name=P%05d\nSun=21Ari14 \nEnd\n", i);
    text += record;
  }
  ASSERT_EQ(text.size(), 29u * kRecords);
  testing::WriteFile(path, text);
  for (const long long fail_at : {0LL, 5000LL, 300000LL, 579000LL}) {
    SCOPED_TRACE(fail_at);
    // One pass takes a line only when the 201 bytes from its start are read.
    std::string expected =
        "record,name,file,line,planet,sign,degree,minute,retrograde,longitude,house,sector\n";
    for (int i = 0; 29LL * i + 25 + 201 <= fail_at; ++i) {
      char row[128];
      std::snprintf(row, sizeof row, "%d,P%05d,%s,%d,Sun,Aries,21,14,FALSE,21.2333,,\n", i + 1, i,
                    path.c_str(), 3 * i + 1);
      expected += row;
    }
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(threads);
      ASSERT_TRUE(testing::FailReadsOf(path, fail_at));
      const InProcessRun run = RunInProcess(ExportCommand, {path}, dir / "out.csv", threads);
      testing::StopFailingReads();
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "skyl: " + path + ": read error: Input/output error\n");
      EXPECT_TRUE(run.out == expected) << run.out.size() << " bytes, not " << expected.size();
    }
  }
}

}  // namespace
}  // namespace skyl::driver
