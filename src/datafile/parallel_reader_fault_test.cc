// A read that fails part-way through a datafile: the parallel road takes
// exactly the records and warnings that one pass takes before it stops.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "datafile/parallel_reader.h"
#include "testing/failing_reads.h"
#include "testing/test_util.h"

namespace skyl::datafile {
namespace {

class Transcript final : public RecordConsumer {
 public:
  bool Record(const chart::PersonRecord& person, const RecordPlace& place) override {
    text += "R" + std::to_string(place.Line) + ":" + person.PersonName + "\n";
    return true;
  }
  void Warn(Warning warning, const RecordPlace& place) override {
    text += "W" + std::to_string(place.Line) + ":" + std::string(WarningText(warning)) + "\n";
  }
  std::string text;
};

struct Read {
  ReadStatus status;
  int error;
  std::string transcript;
};

Read FailingAfter(const std::string& path, long long bytes, work::WorkQueue* queue,
                  const ChunkSizes& sizes) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_TRUE(testing::FailReadsOf(path, bytes));
  Transcript transcript;
  Read result{};
  if (queue == nullptr) {
    text::LineReader reader;
    text::OpenFileLines(reader, fd);
    result.status = ReadRecords(reader, path, transcript);
    result.error = reader.Error;
  } else {
    result.status = ReadRecordsInParallel(fd, path, transcript, *queue, result.error, sizes);
  }
  testing::StopFailingReads();
  ::close(fd);
  result.transcript = transcript.text;
  return result;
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
    const Read one = FailingAfter(path, bytes, nullptr, {});
    ASSERT_EQ(one.status, ReadStatus::kReadError);
    EXPECT_EQ(one.error, EIO);
    for (const ChunkSizes& sizes : {ChunkSizes{}, ChunkSizes{1000}, ChunkSizes{64}}) {
      const Read parallel = FailingAfter(path, bytes, &queue, sizes);
      EXPECT_EQ(parallel.status, ReadStatus::kReadError);
      EXPECT_EQ(parallel.error, EIO);
      EXPECT_EQ(parallel.transcript, one.transcript) << sizes.Target;
    }
  }
}

}  // namespace
}  // namespace skyl::datafile
