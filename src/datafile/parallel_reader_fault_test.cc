// A read that fails part-way through a datafile: the parallel road takes
// exactly the records and warnings that one pass takes before it stops.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "datafile/parallel_reader.h"
#include "datafile/record_test_util.h"
#include "testing/failing_reads.h"
#include "testing/test_util.h"

namespace skyl::datafile {
namespace {

Recording FailingAfter(const std::string& path, long long bytes, work::WorkQueue* queue,
                       std::size_t chunk_bytes) {
  EXPECT_TRUE(testing::FailReadsOf(path, bytes));
  const Recording recording = RecordFile(path, queue, 0, false, ChunksOf(chunk_bytes));
  testing::StopFailingReads();
  return recording;
}

TEST(ParallelReaderFaultTest, AFailedReadStopsWhereOnePassStops) {
  testing::TempDir dir;
  const std::string path = dir / "people.dat";
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    text += "Name=Person " + std::to_string(i) + "\nSun=12Leo34 R\n";
    // Damage, so that warnings show where reading stopped.
    text += i % 3 == 0 ? "End\nEnd\n" : (i % 3 == 1 ? "Moon=01Ari02 \n" : "End\n");
    if (i % 50 == 0) text += std::string(500, 'y') + "\n";  // a line of several pieces
  }
  testing::WriteFile(path, text);
  work::WorkQueue queue(3);
  for (const long long bytes : {0LL, 150LL, 201LL, 5000LL, 65536LL, 65600LL, 100000LL}) {
    SCOPED_TRACE(bytes);
    const Recording one = FailingAfter(path, bytes, nullptr, work::Tuning{}.ChunkBytes);
    ASSERT_EQ(one.Status, ReadStatus::kReadError);
    EXPECT_EQ(one.Error, EIO);
    for (const std::size_t chunk :
         {work::Tuning{}.ChunkBytes, std::size_t{1000}, std::size_t{64}}) {
      const Recording parallel = FailingAfter(path, bytes, &queue, chunk);
      EXPECT_EQ(parallel.Status, ReadStatus::kReadError);
      EXPECT_EQ(parallel.Error, EIO);
      EXPECT_EQ(parallel.Events, one.Events) << chunk;
      EXPECT_EQ(parallel.Warned, one.Warned) << chunk;
    }
  }
}

}  // namespace
}  // namespace skyl::datafile
