// A read that fails part-way through a datafile: the parallel road takes
// exactly the records and warnings that one pass takes before it stops.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "datafile/parallel_reader.h"
#include "testing/test_util.h"

namespace {

// The descriptor whose reads fail at and after offset g_fail_at, as they
// would at a bad block there: a read that reaches it stops short of it.
int g_fail_fd = -1;
long long g_fail_at = 0;

template <typename Real>
ssize_t FailingRead(Real real, void* buffer, size_t size, off_t offset) {
  if (offset >= g_fail_at) {
    errno = EIO;
    return -1;
  }
  if (static_cast<long long>(size) > g_fail_at - offset) {
    size = static_cast<size_t>(g_fail_at - offset);
  }
  return real(buffer, size);
}

}  // namespace

// Stand in for the C library's read and pread for the whole test program;
// every descriptor but g_fail_fd reads as ever.
extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  using Read = ssize_t (*)(int, void*, size_t);
  static const Read real = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "read"));
  if (fd != g_fail_fd) return real(fd, buffer, size);
  return FailingRead([fd](void* b, size_t n) { return real(fd, b, n); }, buffer, size,
                     ::lseek(fd, 0, SEEK_CUR));
}

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  using Pread = ssize_t (*)(int, void*, size_t, off_t);
  static const Pread real = reinterpret_cast<Pread>(::dlsym(RTLD_NEXT, "pread"));
  if (fd != g_fail_fd) return real(fd, buffer, size, offset);
  return FailingRead([fd, offset](void* b, size_t n) { return real(fd, b, n, offset); }, buffer,
                     size, offset);
}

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
  g_fail_fd = fd;
  g_fail_at = bytes;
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
  g_fail_fd = -1;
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
