/*
 * Reads temporary files through a ChunkSource and checks that the chunks, put together, give back
 * the file's bytes in order. TakeAll is the consumer that the file tests share: it takes the front
 * chunk, checks it, pops it, and stops at the file's end or at a failed read. PlanChunks is also
 * tested by itself, with no file, on its arithmetic alone.
 */
#include "datafile/chunk_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "testing/failing_reads.h"
#include "testing/test_util.h"

namespace skyl::datafile {
namespace {

struct Seen {
  std::size_t Examined = 0;  // bytes the worker's step saw
};

struct Taken {
  std::string Bytes;
  int Chunks = 0;
  int Error = 0;
  bool AtEnd = false;
};

// Takes every chunk of the file at path in order, up to its end or a failed
// read.
Taken TakeAll(const std::string& path, std::size_t chunk_bytes, int workers) {
  work::WorkQueue queue(workers);
  work::Tuning tune;
  tune.ChunkBytes = chunk_bytes;
  const int fd = ::open(path.c_str(), O_RDONLY);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  const ChunkPlan plan = PlanChunks(tune, queue.workers(), size, 0);
  // The examine step notes on the worker how many bytes were held; the loop compares that with the
  // chunk it is given, so a step run before its read had ended would show.
  ChunkSource<Seen> source(
      fd, 0, size, plan, queue, [](auto& chunk) { chunk.Found.Examined = chunk.Bytes.Held; },
      [](auto&) {});
  Taken taken;
  off_t next = 0;
  for (;;) {
    const auto& chunk = source.Ahead(0);
    EXPECT_EQ(chunk.Bytes.Start, next);
    EXPECT_EQ(chunk.Found.Examined, chunk.Bytes.Held);
    taken.Bytes.append(chunk.Bytes.Text, chunk.Bytes.Held);
    next = chunk.Bytes.End();
    ++taken.Chunks;
    taken.Error = chunk.Bytes.Error;
    taken.AtEnd = chunk.Bytes.AtEnd;
    // Leaves before Pop: after a failure the chunks behind the front one may hold later bytes,
    // which must not be appended.
    if (taken.Error != 0 || taken.AtEnd) break;
    EXPECT_EQ(chunk.Bytes.Held, chunk.Bytes.Range);
    source.Pop();
  }
  // Reads ahead may still be running on fd, and source's destructor runs only after the close
  // below, so they are waited for here.
  source.Stop();
  ::close(fd);
  return taken;
}

TEST(ChunkSourceTest, GivesTheFileInOrderAndSeesItsEnd) {
  testing::TempDir dir;
  const std::string path = dir / "data";
  std::string text;
  for (int i = 0; i < 5000; ++i) text += static_cast<char>('a' + i % 26);
  testing::WriteFile(path, text);
  const struct {
    std::size_t chunk;
    // The chunk in which the end falls reads a byte more, so as to see it;
    // a file that ends where a chunk does needs one more chunk.
    int chunks;
  } cases[] = {{1, 5001}, {7, 715}, {1000, 6}, {5000, 2}, {5001, 1}, {1 << 20, 1}};
  // With chunks of 7, 714 of them cover 4998 bytes; the next asks for the 2 left and one more, and
  // sees the end: 715. With 1000, five chunks use up the file and a sixth of one byte finds the
  // end.
  for (const auto& c : cases) {
    for (const int workers : {0, 3}) {
      SCOPED_TRACE(std::to_string(c.chunk) + " " + std::to_string(workers));
      const Taken taken = TakeAll(path, c.chunk, workers);
      EXPECT_TRUE(taken.Bytes == text);
      EXPECT_TRUE(taken.AtEnd);
      EXPECT_EQ(taken.Error, 0);
      EXPECT_EQ(taken.Chunks, c.chunks);
    }
  }
}

TEST(ChunkSourceTest, AFailedReadEndsItsChunkWithTheBytesBefore) {
  testing::TempDir dir;
  const std::string path = dir / "data";
  testing::WriteFile(path, std::string(3000, 'x'));
  // At 999 the first chunk keeps 999 bytes and the error; at 1000 it comes whole, and the second
  // holds nothing but the error.
  for (const long long at : {0LL, 999LL, 1000LL, 2500LL}) {
    SCOPED_TRACE(at);
    ASSERT_TRUE(testing::FailReadsOf(path, at));
    const Taken taken = TakeAll(path, 1000, 2);
    testing::StopFailingReads();
    EXPECT_EQ(taken.Bytes.size(), static_cast<std::size_t>(at));
    EXPECT_EQ(taken.Error, EIO);
    EXPECT_EQ(taken.Chunks, static_cast<int>(at / 1000) + 1);
  }
}

TEST(ChunkSourceTest, PlansEnoughLookAheadForSmallChunks) {
  work::Tuning tune;
  const struct {
    std::size_t chunk;
    int workers;
    std::size_t under_way, window;
  } cases[] = {
      {128 << 10, 1, 4, 4}, {128 << 10, 15, 60, 60}, {128 << 10, 64, 64, 64},
      {1, 3, 12, 203},      {0, 3, 12, 203},         {100, 1, 4, 4},
  };
  for (const auto& c : cases) {
    tune.ChunkBytes = c.chunk;
    // Window is the larger of UnderWay and 201 / chunk + 2: 203 for chunks of one byte, to which a
    // size of 0 is raised.
    const ChunkPlan plan = PlanChunks(tune, c.workers, 1 << 30, 201);
    EXPECT_EQ(plan.UnderWay, c.under_way) << c.chunk << " " << c.workers;
    EXPECT_EQ(plan.Window, c.window) << c.chunk << " " << c.workers;
  }
}

}  // namespace
}  // namespace skyl::datafile
